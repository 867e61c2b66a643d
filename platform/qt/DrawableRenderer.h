#pragma once
// Draws an engine texture (premultiplied colour, row 0 at the top) in the current Qt GL
// context, source-over whatever the window already shows.
#include <QMatrix4x4>

namespace gpu { class Drawable; }

namespace platform::qt {

class DrawableRenderer {
public:
    ~DrawableRenderer();
    // `transform` maps the texture's unit square ((0, 0) top-left, (1, 1) bottom-right) to
    // clip space. Waits on the GPU for the work that presented the drawable.
    void paint(const gpu::Drawable& drawable, const QMatrix4x4& transform);
    // The unit square stretched over the whole viewport.
    static QMatrix4x4 fullViewport();
    // Frees the GL objects; call with the context that painted current.
    void release();

private:
    unsigned program_ = 0;
    unsigned vertexArray_ = 0;
    int transformLocation_ = -1;
};

}  // namespace platform::qt
