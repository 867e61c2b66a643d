// The GL backend leaves out state calls that would repeat what is set, reuses the names of
// small buffers let go, and keeps its vertex array's attribute pointers between commits. These
// cases draw through every change of target, pipeline, layout and buffer, within one command
// buffer and across commits, and read back what each draw made.
#include "gpu/Gpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kSide = 8;

// Dots: a point record (position, colour, angle, size; 48 bytes) is one pixel at position
// x, y (y up, as the engine's vertex functions write it). The quad samples texture 0.
const char* kLibrary = R"(
//@function dot_vertex vertex point
in vec4 a_position;
in vec4 a_color;
in float a_angle;
in float a_size;
out vec4 colour;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4((a_position.xy + corner) * (2.0 / 8.0) - 1.0, 0.0, 1.0);
    colour = a_color;
}
//@function dot_fragment fragment
in vec4 colour;
out vec4 fragColor;
void main() { fragColor = colour; }
//@function quad_vertex vertex vertex
in vec4 a_position;
in vec2 a_textCoord;
out vec2 uv;
void main() { gl_Position = a_position; uv = a_textCoord; }
//@function quad_fragment fragment
uniform sampler2D fragmentTexture0;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(fragmentTexture0, uv); }
)";

struct Dot {
    float position[4];
    float color[4];
    float angle, size, padding[2];
};
static_assert(sizeof(Dot) == 48);

Dot dot(int x, int y, std::array<float, 4> color) {
    return {{float(x), float(y), 0, 1}, {color[0], color[1], color[2], color[3]}, 0, 1, {0, 0}};
}

using Pixel = std::array<int, 4>;

class GpuState : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = gpu::createSystemDefaultDevice();
        if (!device_) GTEST_SKIP() << "no EGL device";
        const std::string path = ::testing::TempDir() + "gpu-state.metallib";
        std::ofstream(path) << kLibrary;
        auto library = device_->newLibraryWithFile(path);
        std::remove(path.c_str());
        ASSERT_TRUE(library);
        auto make = [&](const char* vertex, const char* fragment, bool blending) {
            gpu::RenderPipelineDescriptor descriptor;
            descriptor.vertexFunction = library->newFunctionWithName(vertex);
            descriptor.fragmentFunction = library->newFunctionWithName(fragment);
            auto& attachment = descriptor.colorAttachments[0];
            attachment.blendingEnabled = blending;
            attachment.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
            attachment.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
            attachment.sourceAlphaBlendFactor = gpu::BlendFactor::one;
            attachment.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
            return device_->newRenderPipelineState(descriptor);
        };
        blended_ = make("dot_vertex", "dot_fragment", true);
        opaque_ = make("dot_vertex", "dot_fragment", false);
        quad_ = make("quad_vertex", "quad_fragment", false);
        queue_ = device_->newCommandQueue();
    }

    std::shared_ptr<gpu::Texture> target() {
        return device_->newTexture(gpu::TextureDescriptor::texture2D(gpu::PixelFormat::rgba8Unorm, kSide, kSide, false));
    }
    std::shared_ptr<gpu::Buffer> buffer(const std::vector<Dot>& dots) {
        return device_->newBuffer(dots.data(), dots.size() * sizeof(Dot), 0);
    }
    // One pass into `into` (cleared to transparent first when `clear`).
    void pass(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into, bool clear,
              const std::shared_ptr<gpu::RenderPipelineState>& pipeline, const std::shared_ptr<gpu::Buffer>& vertices,
              size_t offset, int start, int count, gpu::PrimitiveType type = gpu::PrimitiveType::point,
              const std::shared_ptr<gpu::Texture>& sampled = nullptr) {
        gpu::RenderPassDescriptor descriptor;
        descriptor.colorAttachments[0].texture = into;
        descriptor.colorAttachments[0].loadAction = clear ? gpu::LoadAction::clear : gpu::LoadAction::load;
        descriptor.colorAttachments[0].clearColor = {0, 0, 0, 0};
        auto encoder = commands.makeRenderCommandEncoder(descriptor);
        ASSERT_TRUE(encoder);
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBuffer(vertices, offset, 0);
        if (sampled) encoder->setFragmentTexture(sampled, 0);
        encoder->drawPrimitives(type, start, count);
        encoder->endEncoding();
    }
    // The pixel at x, y (y up, as the dots are placed; row 0 of the texture is the top).
    static Pixel at(gpu::Texture& texture, int x, int y) {
        const auto bytes = texture.getBytes({x, kSide - 1 - y, 1, 1});
        return bytes.size() == 4 ? Pixel{bytes[0], bytes[1], bytes[2], bytes[3]} : Pixel{-1, -1, -1, -1};
    }
    static int painted(gpu::Texture& texture) {
        int count = 0;
        const auto bytes = texture.getBytes();
        for (size_t i = 3; i < bytes.size(); i += 4) count += bytes[i] != 0;
        return count;
    }

    std::shared_ptr<gpu::Device> device_;
    std::shared_ptr<gpu::CommandQueue> queue_;
    std::shared_ptr<gpu::RenderPipelineState> blended_, opaque_, quad_;
};

TEST_F(GpuState, OneCommandBufferDrawsThroughEveryChangeOfTargetPipelineAndLayout) {
    auto first = target(), second = target();
    auto dots = buffer({dot(0, 0, {1, 0, 0, 1}), dot(1, 1, {0, 1, 0, 1}), dot(2, 2, {0, 0, 1, 0.5f})});
    // A whole-target quad copying `second` (position, texture coordinate; 32 bytes each), y up
    // like the dots: texture row 0 is the top.
    const float quad[4][8] = {{-1, -1, 0, 1, 0, 1}, {1, -1, 0, 1, 1, 1}, {-1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0}};
    auto quadBuffer = device_->newBuffer(quad, sizeof quad, 0);
    ASSERT_TRUE(dots && quadBuffer);

    auto commands = queue_->makeCommandBuffer();
    pass(*commands, first, true, opaque_, dots, 0, 0, 1);                  // red at 0,0
    pass(*commands, second, true, blended_, dots, sizeof(Dot), 0, 1);      // green at 1,1 (buffer offset)
    pass(*commands, second, false, blended_, dots, 0, 2, 1);               // half blue at 2,2 (first dot 2)
    pass(*commands, first, false, quad_, quadBuffer, 0, 0, 4, gpu::PrimitiveType::triangleStrip, second);
    pass(*commands, first, false, opaque_, dots, 0, 1, 1);                 // back to dots: green at 1,1
    commands->commit();

    EXPECT_EQ(at(*second, 1, 1), (Pixel{0, 255, 0, 255}));
    EXPECT_NEAR(at(*second, 2, 2)[2], 128, 1) << "blending was off for the blended pipeline";
    EXPECT_EQ(painted(*second), 2);
    // The quad copied `second` over `first` without blending: 0,0 lost its red.
    EXPECT_EQ(at(*first, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(*first, 1, 1), (Pixel{0, 255, 0, 255}));
    EXPECT_NEAR(at(*first, 2, 2)[2], 128, 1);
    EXPECT_EQ(painted(*first), 2);
}

// Each commit draws one dot from a buffer made for it and then let go, into a target of its
// own: the next buffer may get the last one's name (a spare) or a name the driver gave again
// (a deleted one), and must still draw its own dot.
TEST_F(GpuState, BuffersMadeAfterOthersWereLetGoDrawTheirOwnContents) {
    struct Case {
        const char* name;
        size_t padding;  // dots before the drawn one: small buffers become spares, large ones go
    };
    for (const Case& each : {Case{"small", 0}, Case{"small, drawn from dot 3", 3}, Case{"large", 2000}}) {
        SCOPED_TRACE(each.name);
        for (int round = 0; round < 4; ++round) {
            std::vector<Dot> dots(each.padding + 1, dot(0, 0, {0, 0, 0, 0}));
            dots.back() = dot(round, 7 - round, {1, 1, 1, 1});
            auto into = target();
            auto commands = queue_->makeCommandBuffer();
            pass(*commands, into, true, round % 2 ? opaque_ : blended_, buffer(dots), 0, int(each.padding), 1);
            commands->commit();
            commands.reset();  // lets the buffer go
            EXPECT_EQ(at(*into, round, 7 - round), (Pixel{255, 255, 255, 255})) << "round " << round;
            EXPECT_EQ(painted(*into), 1) << "round " << round;
        }
    }
}

// A copy of regions takes each region's texels to the same place, in command order after the
// pass that drew into the source, leaves every other texel alone, and cuts a region that
// reaches off the texture.
TEST_F(GpuState, RegionCopiesTakeOnlyTheirTexelsInCommandOrder) {
    auto source = target(), destination = target();
    std::vector<uint8_t> from(kSide * kSide * 4), to(kSide * kSide * 4);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i * 7 + 1), to[i] = uint8_t(255 - i);
    source->replaceRegion({0, 0, kSide, kSide}, 0, from.data(), kSide * 4);
    destination->replaceRegion({0, 0, kSide, kSide}, 0, to.data(), kSide * 4);
    auto commands = queue_->makeCommandBuffer();
    // A dot drawn into the source at x 1, y 6 (y up): row 1, column 1 of the texture.
    pass(*commands, source, false, opaque_, buffer({dot(1, 6, {1, 0, 0, 1})}), 0, 0, 1);
    const uint8_t red[4] = {255, 0, 0, 255};
    std::copy(red, red + 4, from.begin() + (1 * kSide + 1) * 4);
    const gpu::Region regions[] = {{0, 0, 3, 2}, {-2, 5, 4, 10}, {6, 3, 0, 4}, {9, 9, 2, 2}};
    auto blit = commands->makeBlitCommandEncoder();
    ASSERT_TRUE(blit);
    for (const gpu::Region& region : regions) blit->copyFromTexture(source, destination, region);
    blit->endEncoding();
    commands->commit();
    // Inside: columns 0–2 of rows 0–1, and columns 0–1 of rows 5–7 (the second cut to the texture).
    auto inside = [](int x, int y) { return (x < 3 && y < 2) || (x < 2 && y >= 5); };
    const auto bytes = destination->getBytes();
    ASSERT_EQ(bytes.size(), to.size());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t i = size_t(y * kSide + x) * 4 + c;
                ASSERT_EQ(bytes[i], inside(x, y) ? from[i] : to[i]) << "texel " << x << "," << y;
            }
}

}  // namespace
