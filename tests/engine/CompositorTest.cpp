// The GPU composite of one layer onto its backdrop against the CPU reference: every pair of
// a table of colours and alphas, for each blend mode and a few opacities, within one step of
// rounding per channel; and only the rectangle asked for changes.
#include "CompositeReference.h"
#include "Compositor.h"
#include "EngineFixture.h"

#include <functional>

namespace {

using reference::Texel;

// Straight colours (the middle grey sits on overlay's switch from multiply to screen) and
// alphas; each texel premultiplied as a target would hold it.
const std::vector<std::array<int, 3>> kColours = {{255, 0, 0}, {0, 128, 255}, {200, 200, 40}, {30, 30, 30},
                                                  {255, 255, 255}, {128, 128, 128}, {0, 0, 0}};
// With alpha 1 a premultiplied channel can only be 0 or 1, so dividing by alpha again gives 0 or
// 1: 128 becomes lround(0.502) = 1 and reads back as full strength, 30 becomes 0. Alpha 0 turns
// each colour into the same transparent texel, which takes the reference's branch that avoids
// dividing by zero.
const std::vector<int> kAlphas = {0, 1, 64, 128, 200, 255};

// The alphas vary fastest, so an index in a failure message splits by the six alphas: 9 is colour
// 1, alpha 3, which is {0, 128, 255} at alpha 128.
std::vector<Texel> texels() {
    std::vector<Texel> all;
    for (auto colour : kColours)
        for (int alpha : kAlphas) {
            Texel t{};
            // A colour of at most 255 keeps the product at or below alpha, as premultiplied pixels
            // need. At alpha 128, {0, 128, 255} becomes {0, 64, 128}.
            for (int c = 0; c < 3; ++c) t[c] = uint8_t(std::lround(colour[c] * alpha / 255.0));
            t[3] = uint8_t(alpha);
            all.push_back(t);
        }
    return all;
}

class CompositorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        device_ = sharedDevice();
        compositor_ = std::make_unique<Compositor>(device_);
        // A fatal failure here leaves SetUp and makes googletest skip the test body, so no test
        // runs with a null queue_.
        ASSERT_TRUE(compositor_->ready());
        queue_ = device_->newCommandQueue();
    }

    // One helper makes both sources and targets, hence the two usages. The bytes must be width ×
    // height × 4, rows packed without padding.
    std::shared_ptr<gpu::Texture> texture(int width, int height, const std::vector<uint8_t>& bytes) {
        auto descriptor = gpu::TextureDescriptor::texture2D(gpu::PixelFormat::rgba8Unorm, width, height, false);
        descriptor.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
        auto made = device_->newTexture(descriptor);
        made->replaceRegion({0, 0, width, height}, 0, bytes.data(), size_t(width) * 4);
        return made;
    }

    // encode runs to its end before the commit, so a lambda may capture the caller's locals by
    // reference. Nothing waits here: the tests read the target with getBytes straight afterwards.
    template <class Encode>
    void run(Encode encode) {
        auto commands = queue_->makeCommandBuffer();
        encode(*commands);
        commands->commit();
    }

    std::shared_ptr<gpu::Device> device_;
    std::unique_ptr<Compositor> compositor_;
    std::shared_ptr<gpu::CommandQueue> queue_;
};

struct ModeCase {
    Compositor::Mode gpu;
    reference::Mode cpu;
    const char* name;
};
// The pairs are spelled out so that the test doesn't depend on the two enums numbering their modes
// alike.
const ModeCase kModes[] = {{Compositor::Mode::normal, reference::Mode::normal, "normal"},
                           {Compositor::Mode::multiply, reference::Mode::multiply, "multiply"},
                           {Compositor::Mode::screen, reference::Mode::screen, "screen"},
                           {Compositor::Mode::overlay, reference::Mode::overlay, "overlay"}};

TEST_F(CompositorTest, EveryModeAndOpacityMatchesTheReferenceForATableOfColours) {
    // Texel (i, j): source i onto backdrop j.
    const auto table = texels();
    const int side = int(table.size());
    std::vector<uint8_t> source(size_t(side) * side * 4), backdrop(source.size());
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            // Column i repeats one source down all rows and row j one backdrop across all columns,
            // so a single draw of 42 × 42 texels covers each pair.
            std::copy(table[i].begin(), table[i].end(), source.begin() + (size_t(j) * side + i) * 4);
            std::copy(table[j].begin(), table[j].end(), backdrop.begin() + (size_t(j) * side + i) * 4);
        }
    auto layer = texture(side, side, source), below = texture(side, side, backdrop);
    // The target is reused by all the passes below and holds the previous result when the next
    // begins. The reference never looks at it, so a composite that blended with the old contents
    // instead of replacing them would show.
    auto into = texture(side, side, std::vector<uint8_t>(source.size(), 7));

    struct Amounts { double opacity, backdropScale; };
    // At opacity 0 the source drops out and the scaled backdrop must come back. The last two
    // amounts scale the backdrop as well, the final one together with a partial opacity.
    for (const ModeCase& mode : kModes)
        for (Amounts amounts : {Amounts{1, 1}, Amounts{0.75, 1}, Amounts{0.5, 1}, Amounts{0.1, 1}, Amounts{0, 1},
                                Amounts{1, 0.5}, Amounts{0.6, 0.3}}) {
            run([&](gpu::CommandBuffer& commands) {
                compositor_->composite(commands, into, layer, below, {0, 0, side, side}, amounts.opacity, mode.gpu,
                                       amounts.backdropScale);
            });
            const auto got = into->getBytes();
            ASSERT_EQ(got.size(), source.size());
            int worst = 0;
            for (int j = 0; j < side; ++j)
                for (int i = 0; i < side; ++i) {
                    const Texel want =
                        reference::composite(table[i], table[j], amounts.opacity, mode.cpu, amounts.backdropScale);
                    const uint8_t* g = got.data() + (size_t(j) * side + i) * 4;
                    for (int c = 0; c < 4; ++c) {
                        const int difference = std::abs(int(g[c]) - int(want[c]));
                        worst = std::max(worst, difference);
                        // One step is allowed because exact halves occur: opaque red at opacity
                        // 0.5 on opaque white gives green 127.5, which the reference rounds to 128
                        // and a GPU may write as 127. The failure isn't fatal, so one run lists
                        // each channel that is off.
                        if (difference > 1)
                            ADD_FAILURE() << mode.name << " opacity " << amounts.opacity << " keep "
                                          << amounts.backdropScale << ": source " << i << " onto backdrop " << j
                                          << " channel " << c << ": GPU " << int(g[c]) << ", reference " << int(want[c]);
                    }
                }
            EXPECT_LE(worst, 1) << mode.name << " opacity " << amounts.opacity;
        }
}

TEST_F(CompositorTest, OnlyTheRectangleChangesAndCopyAndOverMatchTheReference) {
    constexpr int kWidth = 16, kHeight = 12;
    std::vector<uint8_t> source(kWidth * kHeight * 4), backdrop(source.size()), before(source.size());
    for (size_t i = 0; i < source.size(); i += 4) {
        // Here i is a byte offset below 768, and its remainders by 97 and 31 together repeat only
        // after 3007, so no two source texels are alike and a shifted read can show. Each colour
        // stays at or below its alpha.
        const Texel s{uint8_t(i % 97), uint8_t(i % 31), 0, 120}, b{10, uint8_t(i % 50), 90, 200}, o{1, 2, 3, 4};
        std::copy(s.begin(), s.end(), source.begin() + std::ptrdiff_t(i));
        std::copy(b.begin(), b.end(), backdrop.begin() + std::ptrdiff_t(i));
        std::copy(o.begin(), o.end(), before.begin() + std::ptrdiff_t(i));
    }
    auto layer = texture(kWidth, kHeight, source), below = texture(kWidth, kHeight, backdrop);
    // Columns 3 to 7 and rows 2 to 8: clear of all four edges, and neither square nor on the
    // diagonal, so swapped axes would show.
    const gpu::Region rect{3, 2, 5, 7};
    auto inside = [&](int x, int y) { return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height; };
    auto texelOf = [](const std::vector<uint8_t>& bytes, int x, int y) {
        const uint8_t* p = bytes.data() + (size_t(y) * kWidth + x) * 4;
        return Texel{p[0], p[1], p[2], p[3]};
    };

    struct Case {
        const char* name;
        std::function<void(gpu::CommandBuffer&, const std::shared_ptr<gpu::Texture>&)> encode;
        std::function<Texel(int x, int y)> want;
    };
    // The cases differ in what lies beneath the layer: composite reads the separate backdrop, copy
    // reads nothing, and over blends with what the target already holds. Each want is asked only
    // for texels inside the rectangle.
    const Case cases[] = {
        {"composite",
         [&](gpu::CommandBuffer& c, const std::shared_ptr<gpu::Texture>& into) {
             compositor_->composite(c, into, layer, below, rect, 0.8, Compositor::Mode::multiply);
         },
         [&](int x, int y) { return reference::composite(texelOf(source, x, y), texelOf(backdrop, x, y), 0.8, reference::Mode::multiply); }},
        {"copy",
         [&](gpu::CommandBuffer& c, const std::shared_ptr<gpu::Texture>& into) { compositor_->copy(c, into, layer, rect); },
         [&](int x, int y) { return texelOf(source, x, y); }},
        {"over",
         [&](gpu::CommandBuffer& c, const std::shared_ptr<gpu::Texture>& into) { compositor_->over(c, into, layer, rect); },
         [&](int x, int y) { return reference::composite(texelOf(source, x, y), texelOf(before, x, y), 1, reference::Mode::normal); }},
    };
    for (const Case& c : cases) {
        // A fresh target for each case, since over and the check outside the rectangle both count
        // on the contents of before.
        auto into = texture(kWidth, kHeight, before);
        run([&](gpu::CommandBuffer& commands) { c.encode(commands, into); });
        const auto got = into->getBytes();
        ASSERT_EQ(got.size(), before.size());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Texel want = inside(x, y) ? c.want(x, y) : texelOf(before, x, y);
                const Texel have = texelOf(got, x, y);
                // Outside the rectangle the tolerance is 0, because those bytes must not be
                // touched at all.
                for (int k = 0; k < 4; ++k)
                    ASSERT_LE(std::abs(int(have[k]) - int(want[k])), inside(x, y) ? 1 : 0)
                        << c.name << " at " << x << "," << y << " channel " << k;
            }
    }

    // A rectangle off the target draws nothing; the target is never one of its own sources.
    auto into = texture(kWidth, kHeight, before);
    // Column 16 is the first past the target's last, 15. The second call names the target as its
    // own source; had it drawn, alpha would rise from 4 to 201 (4 + 200 × 251/255), so the exact
    // comparison below would catch it.
    run([&](gpu::CommandBuffer& commands) {
        compositor_->copy(commands, into, layer, {kWidth, 0, 4, 4});
        compositor_->composite(commands, into, into, below, {0, 0, kWidth, kHeight}, 1, Compositor::Mode::normal);
    });
    EXPECT_EQ(into->getBytes(), before);
}

}  // namespace
