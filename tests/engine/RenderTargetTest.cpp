// Render targets: textures, buffers and the command protocol.
#include "EngineFixture.h"

namespace {

// Pins down how a render target creates and replaces its GPU objects: texture, pass descriptor,
// command buffer and the two matrix buffers. Each test gets a fresh 64 by 32 target on the shared
// device. Commands are opened with beginCommands and finished by submitCommands or by clear, which
// also swaps the texture. A new zoom reaches the projection at the next resize, and a new size
// reaches the texture at the next clear.
class RenderTargetTest : public EngineTest {
protected:
    RenderTarget target{{64, 32}, gpu::PixelFormat::rgba8Unorm, sharedDevice()};
};

TEST_F(RenderTargetTest, StartsBlankWithItsOwnQueueAndBuffers) {
    ASSERT_TRUE(target.texture());
    EXPECT_EQ(target.texture()->width(), 64);
    auto pixels = target.texture()->getBytes();
    EXPECT_EQ(pixels, std::vector<uint8_t>(64 * 32 * 4, 0));
    EXPECT_TRUE(target.commandQueue());
    EXPECT_FALSE(target.commandBuffer());
    EXPECT_EQ(target.renderPassDescriptor()->colorAttachments[0].loadAction, gpu::LoadAction::load);
    EXPECT_EQ(target.renderPassDescriptor()->colorAttachments[0].texture, target.texture());
}

TEST_F(RenderTargetTest, ZeroAreaGivesNoTextureAndNoDeviceGivesNothingAtAll) {
    RenderTarget empty({0, 100}, gpu::PixelFormat::rgba8Unorm, sharedDevice());
    EXPECT_FALSE(empty.texture());
    // With a device but no area, commands may still be opened; the request for an encoder must
    // then come back empty.
    empty.beginCommands();
    EXPECT_FALSE(empty.makeEncoder());

    RenderTarget headless({10, 10}, gpu::PixelFormat::rgba8Unorm, nullptr);
    EXPECT_FALSE(headless.texture());
    EXPECT_FALSE(headless.uniform_buffer());
    headless.beginCommands();
    EXPECT_FALSE(headless.commandBuffer());
    headless.submitCommands();
}

TEST_F(RenderTargetTest, ClearCommitsTheOpenBufferAndSwapsTheTexture) {
    // Holding the old texture keeps it alive, so its replacement cannot land at the same address
    // and the inequality below means something.
    auto old = target.texture();
    target.beginCommands();
    auto open = target.commandBuffer();
    target.clear();
    EXPECT_TRUE(open->isCommitted());
    EXPECT_FALSE(target.commandBuffer());
    EXPECT_NE(target.texture(), old);
    EXPECT_EQ(target.renderPassDescriptor()->colorAttachments[0].texture, target.texture());
    target.submitCommands();  // nothing open: nothing happens
}

TEST_F(RenderTargetTest, ZoomWaitsForTheNextResizeWhileScaleAndOffsetActAtOnce) {
    auto projection = target.uniform_buffer(), transform = target.transform_buffer();
    target.setZoom(2);
    EXPECT_EQ(target.uniform_buffer(), projection);
    target.setScale(4);
    EXPECT_NE(target.transform_buffer(), transform);
    EXPECT_EQ(target.uniform_buffer(), projection);
    transform = target.transform_buffer();
    target.setContentOffset({3, 4});
    EXPECT_NE(target.transform_buffer(), transform);

    target.resize({128, 64});
    EXPECT_NE(target.uniform_buffer(), projection);
    // Zoom 2 over scale 4 gives k = 0.5, so at the new width of 128 the entry is 0.0078125.
    EXPECT_FLOAT_EQ(Matrix::shared().m[0], 2 * 0.5f / 128);  // k = zoom ÷ scale
    EXPECT_EQ(target.texture()->width(), 64);  // until the next clear
    target.clear();
    EXPECT_EQ(target.texture()->width(), 128);
}

}  // namespace
