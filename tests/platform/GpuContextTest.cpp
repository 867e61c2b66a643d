// The GPU layer when its context cannot be made current: read-backs and commits report the
// failure instead of handing back zeros or marking drawables presented; and storage the
// driver cannot allocate is no texture.
#include "HostileInput.h"
#include "gpu/GLContext.h"
#include "gpu/Gpu.h"

#include <gtest/gtest.h>

namespace {

// The headless context, with a switch that makes it refuse to become current.
class SwitchableProvider final : public gpu::ContextProvider {
public:
    explicit SwitchableProvider(std::unique_ptr<gpu::ContextProvider> inner, bool& refuse)
        : inner_(std::move(inner)), refuse_(refuse) {}
    bool makeCurrent() override { return !refuse_ && inner_->makeCurrent(); }
    void done() override { inner_->done(); }

private:
    std::unique_ptr<gpu::ContextProvider> inner_;
    bool& refuse_;
};

std::shared_ptr<gpu::Device> makeDevice(bool& refuse) {
    auto egl = gpu::makeEglContextProvider();
    if (!egl) return nullptr;
    gpu::setContextProvider(std::make_unique<SwitchableProvider>(std::move(egl), refuse));
    return gpu::createSystemDefaultDevice();
}

TEST(GpuContext, FailuresToMakeTheContextCurrentAreReported) {
    static bool refuse = false;
    auto device = makeDevice(refuse);
    ASSERT_TRUE(device) << "no EGL device";
    auto texture = device->newTexture(gpu::TextureDescriptor::texture2D(gpu::PixelFormat::rgba8Unorm, 4, 4, false));
    ASSERT_TRUE(texture);
    auto queue = device->newCommandQueue();

    EXPECT_EQ(texture->getBytes().size(), 4u * 4 * 4);
    auto working = queue->makeCommandBuffer();
    EXPECT_EQ(working->status(), gpu::CommandBufferStatus::notEnqueued);
    working->commit();
    EXPECT_EQ(working->status(), gpu::CommandBufferStatus::committed);

    refuse = true;
    EXPECT_TRUE(texture->getBytes().empty()) << "a read-back without a context handed back pixels";
    EXPECT_TRUE(texture->getBytes({0, 0, 2, 2}).empty());

    auto drawable = std::make_shared<gpu::Drawable>(texture);
    auto commands = queue->makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = texture;
    pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
    if (auto encoder = commands->makeRenderCommandEncoder(pass)) encoder->endEncoding();
    commands->presentDrawable(drawable);
    commands->commit();
    EXPECT_TRUE(commands->isCommitted());
    EXPECT_EQ(commands->status(), gpu::CommandBufferStatus::error);
    EXPECT_EQ(drawable->presentedCount(), 0u) << "a frame that was never drawn was marked presented";

    EXPECT_FALSE(device->newBuffer("abcd", 4, 0));
    EXPECT_FALSE(device->newTexture(gpu::TextureDescriptor::texture2D(gpu::PixelFormat::rgba8Unorm, 4, 4, false)));
    refuse = false;
    texture.reset();
    drawable.reset();
}

// A texture the driver cannot give storage to (GL_OUT_OF_MEMORY) is not reported made. The
// child may map only 256 MB more than it has, so 16384 × 16384 RGBA (1 GiB) cannot be had.
// Exits 0 when a texture the driver cannot allocate is refused, 1 when it is made anyway.
[[noreturn]] void makeTextureWithoutStorage() {
    const rlim_t limit = rlim_t(hostile::mappedBytes() + (256 << 20));
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    static bool refuse = false;
    auto device = makeDevice(refuse);
    if (!device) std::_Exit(3);
    auto texture = device->newTexture(gpu::TextureDescriptor::texture2D(gpu::PixelFormat::rgba8Unorm, 16384, 16384, false));
    std::_Exit(texture ? 1 : 0);
}

TEST(GpuContext, TexturesWithoutStorageAreNotMade) {
    if (hostile::kAddressSanitizer) GTEST_SKIP() << "the address space cannot be capped under AddressSanitizer";
    // A fresh process: forking one whose rasterizer threads already run is not safe.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(makeTextureWithoutStorage(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
