// The texture loader: a PNG file's bytes to an RGBA texture, through whichever PNG codec the
// build links (libpng natively, stb_image in the browser).
#include "Gpu.h"

#include <string>

namespace gpu {

std::shared_ptr<Texture> TextureLoader::newTexture(const std::vector<uint8_t>& data, const TextureLoaderOptions& options) const {
    return newTexture(decodePNG(data.data(), data.size()), options);
}

std::shared_ptr<Texture> TextureLoader::newTexture(const DecodedImage& image, const TextureLoaderOptions&) const {
    if (!device_) throw Error("No GPU device");
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * size_t(image.height) * 4)
        throw Error("The image holds fewer pixels than its size");
    auto texture = device_->newTexture(TextureDescriptor::texture2D(PixelFormat::rgba8Unorm, image.width, image.height, false));
    if (!texture) throw Error("The image is too large for a texture (" + std::to_string(image.width) + " × " +
                              std::to_string(image.height) + " pixels)");
    texture->replaceRegion({0, 0, image.width, image.height}, 0, image.rgba.data(), size_t(image.width) * 4);
    return texture;
}

}  // namespace gpu
