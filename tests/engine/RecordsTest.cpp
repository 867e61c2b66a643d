// GPU records, the projection, colours, textures and ids.
#include "EngineFixture.h"
#include "Records.h"
#include "core/UUID.h"

#include <regex>

namespace {

TEST(Projection, MapsPixelCornersToClipCornersAndWritesOnlySixElements) {
    Matrix matrix;
    matrix.m[1] = 7;  // not one of the six: must survive
    matrix.projection(1000, 500, 1);
    // The scales are 2 / 1000 = 0.002 and -2 / 500 = -0.004, negative because y runs down in
    // pixels and up in clip space. The offsets -1 and 1 sit at indexes 12 and 13.
    const float expected[16] = {0.002f, 7, 0, 0, 0, -0.004f, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(matrix.m[size_t(i)], expected[i]) << i;

    // Applies scale and offset only. The far corner gives 0.002 × 1000 - 1 = 1 and -0.004 × 500 +
    // 1 = -1.
    auto clip = [&](float x, float y) {
        return std::pair{matrix.m[0] * x + matrix.m[12], matrix.m[5] * y + matrix.m[13]};
    };
    matrix.m[1] = 0;
    EXPECT_EQ(clip(0, 0), (std::pair{-1.0f, 1.0f}));
    auto far = clip(1000, 500);
    EXPECT_FLOAT_EQ(far.first, 1);
    EXPECT_FLOAT_EQ(far.second, -1);

    matrix.projection(1000, 500, 2);  // a render target at zoom 2, scale 1
    EXPECT_FLOAT_EQ(matrix.m[0], 0.004f);
    EXPECT_FLOAT_EQ(matrix.m[5], -0.008f);
}

TEST(MLColor, CarriesOpacityInAlphaWithoutClamping) {
    // Only alpha is multiplied, 0.5 × 0.5 = 0.25; the colour channels are not premultiplied.
    EXPECT_EQ(mlColor({1, 0.5, 0.25, 0.5}, 0.5), (MLColor{1, 0.5f, 0.25f, 0.25f}));
    EXPECT_EQ(mlColor({1.2, -0.1, 0, 1}, 1), (MLColor{1.2f, -0.1f, 0, 1}));  // extended range passes
    EXPECT_EQ(mlColor(platform::Color::unreportable(), 1), (MLColor{0, 0, 0, 0}));
}

TEST(UUID, IsUpperCaseCanonicalAndFresh) {
    // The fixed 4 marks a random UUID, and 8, 9, A or B its variant.
    const std::regex canonical("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const std::string a = platform::makeUUIDString(), b = platform::makeUUIDString();
    EXPECT_TRUE(std::regex_match(a, canonical)) << a;
    EXPECT_NE(a, b);
}

class RecordBufferTest : public EngineTest {};

TEST_F(RecordBufferTest, BuffersHaveExactRecordSizes) {
    auto device = sharedDevice();
    // Sixteen floats of 4 bytes.
    EXPECT_EQ(Matrix().makeBuffer(device.get())->length(), 64u);
    auto canvas = makeCanvas();
    EXPECT_EQ(canvas->screenTarget()->transform_buffer()->length(), 16u);
    EXPECT_EQ(canvas->screenTarget()->uniform_buffer()->length(), 64u);
    EXPECT_EQ(canvas->render_target_vertex()->length(), 128u);
}

TEST_F(RecordBufferTest, TextureSizeIsInPointsOfTheMainScreen) {
    auto texture = sharedDevice()->newTexture(gpu::TextureDescriptor::texture2D(gpu::PixelFormat::rgba8Unorm, 300, 150, false));
    MLTexture registered("a", texture);
    platform::Screen::main().setNativeScale(2);
    EXPECT_EQ(registered.size(), (CGSize{150, 75}));
    platform::Screen::main().setNativeScale(3);
    // At scale 3 a fresh computation would give 100 × 50, so the first result must have been kept.
    EXPECT_EQ(registered.size(), (CGSize{150, 75}));  // computed once
    // Equality goes by id, with case, and ignores the texture.
    EXPECT_EQ(registered, MLTexture("a", nullptr));
    EXPECT_FALSE(registered == MLTexture("A", texture));
}

}  // namespace
