#pragma once
// Draws an engine texture (premultiplied colour, row 0 at the top) in the current Qt GL
// context, source-over whatever the window already shows, or over a paper colour of its own
// in one opaque pass.
#include <QColor>
#include <QMatrix4x4>

#include <optional>

namespace gpu { class Drawable; }

namespace platform::qt {

class DrawableRenderer {
public:
    ~DrawableRenderer();
    // `transform` maps the texture's unit square ((0, 0) top-left, (1, 1) bottom-right) to
    // clip space. Waits on the GPU for the work that presented the drawable. With `paper`
    // the texture is laid over that opaque colour in the same pass and what lies under the
    // quad is replaced, not blended: the same pixels as filling the quad with the paper
    // first, for one pass instead of two.
    //
    // `pixelsPerTexel` is how large one texel shows on the screen (device pixels a side). Shown
    // smaller than half a pixel, each pixel averages the texels it covers (bilinear samples two
    // texels apart, up to 8 × 8 of them), so a thin line stays a line on a paper zoomed far out;
    // shown at two pixels or more, texels are shown as the squares they are.
    void paint(const gpu::Drawable& drawable, const QMatrix4x4& transform, std::optional<QColor> paper = {},
               double pixelsPerTexel = 1);
    static constexpr int kMaxSamplesASide = 8;
    // How many samples a side a pixel averages when texels show `pixelsPerTexel` pixels large.
    static int samplesASide(double pixelsPerTexel);
    // The unit square stretched over the whole viewport.
    static QMatrix4x4 fullViewport();
    // Frees the GL objects; call with the context that painted current.
    void release();

private:
    struct Program {
        unsigned name = 0;
        int transform = -1, picture = -1, paper = -1, samples = -1;
    };
    Program programs_[2][2];  // [over the window, on paper][one fetch, averaged]
    unsigned vertexArray_ = 0;
    unsigned squares_ = 0;  // a sampler that magnifies texels as squares
};

}  // namespace platform::qt
