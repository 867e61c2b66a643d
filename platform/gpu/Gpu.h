#pragma once
// A small Metal-shaped GPU interface. One device serves the process; command buffers
// record work and hand it to the GPU in order on commit, without waiting; textures are
// RGBA8 with row 0 at the top of the picture. The OpenGL backend lives in GLDevice.cpp;
// nothing above this header includes a GL header.
//
// Contents: enums and small records · Buffer · Texture · Library and Function ·
// pipelines · render passes · encoders and command buffer · queue · Device · loader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gpu {

// ---------------------------------------------------------------- enums and records

enum class PixelFormat { rgba8Unorm };
enum class PrimitiveType { point, triangleStrip };
enum class LoadAction { dontCare = 0, load = 1, clear = 2 };
enum class StoreAction { dontCare = 0, store = 1 };
enum class BlendOperation { add, subtract, reverseSubtract, min, max };
enum class BlendFactor {
    zero, one,
    sourceColor, oneMinusSourceColor,
    sourceAlpha, oneMinusSourceAlpha,
    destinationColor, oneMinusDestinationColor,
    destinationAlpha, oneMinusDestinationAlpha,
};
enum class FunctionType { vertex, fragment };

// Buffer creation options: 0 default, 1 write-combined CPU cache mode.
enum ResourceOptions : unsigned { ResourceCPUCacheModeDefaultCache = 0, ResourceCPUCacheModeWriteCombined = 1 };

enum TextureUsage : unsigned { TextureUsageShaderRead = 1, TextureUsageShaderWrite = 2, TextureUsageRenderTarget = 4 };

struct ClearColor {
    double red = 0, green = 0, blue = 0, alpha = 0;
};

// A recoverable GPU failure (a shader that does not build, an image that does not decode).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    std::string localizedDescription() const { return what(); }
};

class Device;

// ---------------------------------------------------------------- Buffer

// Immutable GPU memory: the contents are copied at creation and never change.
class Buffer {
public:
    virtual ~Buffer() = default;
    virtual size_t length() const = 0;
};

// ---------------------------------------------------------------- Texture

struct TextureDescriptor {
    PixelFormat pixelFormat = PixelFormat::rgba8Unorm;
    int width = 0;
    int height = 0;
    bool mipmapped = false;
    unsigned usage = TextureUsageShaderRead;

    static TextureDescriptor texture2D(PixelFormat format, int width, int height, bool mipmapped) {
        return {format, width, height, mipmapped, TextureUsageShaderRead};
    }
};

struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

class Texture {
public:
    virtual ~Texture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual PixelFormat pixelFormat() const = 0;

    // Writes rows of RGBA8 pixels into the region; row 0 of the bytes is the region's top row.
    virtual void replaceRegion(Region region, int mipmapLevel, const void* bytes, size_t bytesPerRow) = 0;

    // Reads the whole texture back as RGBA8, row 0 first. Waits for the committed GPU work
    // that writes this texture; the only operation of this layer that waits. Empty when it
    // cannot read (the GPU context cannot be made current).
    virtual std::vector<uint8_t> getBytes() = 0;
    // The same for one region (rows of width × 4 bytes, the region's top row first); empty
    // for a region outside the texture too.
    virtual std::vector<uint8_t> getBytes(Region region) = 0;
};

// ---------------------------------------------------------------- Library and Function

class Function {
public:
    virtual ~Function() = default;
    virtual const std::string& name() const = 0;
    virtual FunctionType functionType() const = 0;
};

// A named set of shader functions loaded from one library file.
class Library {
public:
    virtual ~Library() = default;
    // The function with this name, or nothing.
    virtual std::shared_ptr<Function> newFunctionWithName(const std::string& name) const = 0;
};

// ---------------------------------------------------------------- pipelines

struct RenderPipelineColorAttachmentDescriptor {
    PixelFormat pixelFormat = PixelFormat::rgba8Unorm;
    bool blendingEnabled = false;
    BlendOperation rgbBlendOperation = BlendOperation::add;
    BlendOperation alphaBlendOperation = BlendOperation::add;
    BlendFactor sourceRGBBlendFactor = BlendFactor::one;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::one;
    BlendFactor destinationRGBBlendFactor = BlendFactor::zero;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::zero;
};

struct RenderPipelineDescriptor {
    std::shared_ptr<Function> vertexFunction;
    std::shared_ptr<Function> fragmentFunction;
    RenderPipelineColorAttachmentDescriptor colorAttachments[1];
};

class RenderPipelineState {
public:
    virtual ~RenderPipelineState() = default;
    virtual const RenderPipelineColorAttachmentDescriptor& colorAttachment() const = 0;
};

// ---------------------------------------------------------------- render passes

struct RenderPassColorAttachmentDescriptor {
    std::shared_ptr<Texture> texture;
    LoadAction loadAction = LoadAction::dontCare;
    StoreAction storeAction = StoreAction::store;
    ClearColor clearColor{0, 0, 0, 1};
};

// Shared by reference, as in Metal: whoever holds the descriptor sees its attachment change.
struct RenderPassDescriptor {
    RenderPassColorAttachmentDescriptor colorAttachments[1];
};

// A texture the host puts on screen. Presenting it through a command buffer marks it as
// ready once the buffer is committed; `presentedCount` tells hosts there is a new frame.
class Drawable {
public:
    explicit Drawable(std::shared_ptr<Texture> texture) : texture_(std::move(texture)) {}
    virtual ~Drawable() = default;
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    uint64_t presentedCount() const { return presented_; }
    virtual void didPresent() { ++presented_; }

private:
    std::shared_ptr<Texture> texture_;
    uint64_t presented_ = 0;
};

// ---------------------------------------------------------------- encoder and command buffer

class RenderCommandEncoder {
public:
    virtual ~RenderCommandEncoder() = default;
    virtual void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state) = 0;
    // Index 0: per-point or per-vertex records; 1: projection; 2: viewport transform.
    virtual void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index) = 0;
    // Index 0: the fragment function's parameters (a compositing pass's opacity and mode).
    virtual void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index) = 0;
    // Index 0: the texture drawn; 1: a second one (the backdrop a compositing pass blends onto).
    virtual void setFragmentTexture(const std::shared_ptr<Texture>& texture, int index) = 0;
    virtual void drawPrimitives(PrimitiveType type, int vertexStart, int vertexCount) = 0;
    virtual void endEncoding() = 0;
};

// Copies between textures, in command order with the passes around it.
class BlitCommandEncoder {
public:
    virtual ~BlitCommandEncoder() = default;
    // Copies every texel of the source into the destination, which must have the same size and
    // pixel format; textures that differ are left alone.
    virtual void copyFromTexture(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination) = 0;
    // The same for the texels of one region, copied to the same place (row 0 the top); the
    // region is cut to the textures, and nothing is copied when nothing is left of it.
    virtual void copyFromTexture(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination,
                                 Region region) = 0;
    virtual void endEncoding() = 0;
};

// notEnqueued until commit; error when the work could not be issued (the GPU context
// cannot be made current): then nothing was drawn and no drawable was presented.
enum class CommandBufferStatus { notEnqueued, committed, error };

class CommandBuffer {
public:
    virtual ~CommandBuffer() = default;
    // An encoder for the pass as the descriptor stands now, or nothing when it has no texture.
    virtual std::shared_ptr<RenderCommandEncoder> makeRenderCommandEncoder(const RenderPassDescriptor& pass) = 0;
    // An encoder for texture copies, or nothing once the buffer is committed.
    virtual std::shared_ptr<BlitCommandEncoder> makeBlitCommandEncoder() = 0;
    virtual void presentDrawable(const std::shared_ptr<Drawable>& drawable) = 0;
    // Hands the recorded work to the GPU after everything committed before it. Never waits.
    virtual void commit() = 0;
    virtual bool isCommitted() const = 0;
    virtual CommandBufferStatus status() const = 0;
};

class CommandQueue {
public:
    virtual ~CommandQueue() = default;
    virtual std::shared_ptr<CommandBuffer> makeCommandBuffer() = 0;
};

// ---------------------------------------------------------------- Device

class Device {
public:
    virtual ~Device() = default;
    virtual std::shared_ptr<CommandQueue> newCommandQueue() = 0;
    // Nothing for a zero length, no GPU context, or storage the driver could not allocate.
    virtual std::shared_ptr<Buffer> newBuffer(const void* bytes, size_t length, unsigned options) = 0;
    // Nothing for an empty or oversized descriptor, no GPU context, or storage the driver
    // could not allocate.
    virtual std::shared_ptr<Texture> newTexture(const TextureDescriptor& descriptor) = 0;
    // A library from a file; nothing when the file is missing or holds no functions.
    virtual std::shared_ptr<Library> newLibraryWithFile(const std::string& path) = 0;
    // Throws gpu::Error when a function is missing or the program does not build.
    virtual std::shared_ptr<RenderPipelineState> newRenderPipelineState(const RenderPipelineDescriptor& descriptor) = 0;
    virtual std::string name() const = 0;
};

// The GL context the device renders with. Hosts install their own before the device is
// made (the Qt app shares its context group with the windows); the default is EGL with no
// display. Every device operation runs between makeCurrent() and done().
class ContextProvider {
public:
    virtual ~ContextProvider() = default;
    // Makes the device's context current on this thread; false when it cannot.
    virtual bool makeCurrent() = 0;
    // Ends one makeCurrent(); a host may restore the context that was current before.
    virtual void done() = 0;
};

// Installs the provider the system default device will use. Only before that device exists.
void setContextProvider(std::unique_ptr<ContextProvider> provider);

// The system default device, created with the installed (or EGL) context, or nothing when
// no context can be made. Each call makes a new device; the engine keeps one.
std::shared_ptr<Device> createSystemDefaultDevice();

// ---------------------------------------------------------------- texture loader

struct TextureLoaderOptions {
    bool SRGB = false;  // false: texels are sampled as stored, with no colour conversion
};

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, row 0 at the top
};

// Decodes PNG data into a new RGBA8 texture (straight alpha, row 0 at the top).
class TextureLoader {
public:
    explicit TextureLoader(std::shared_ptr<Device> device) : device_(std::move(device)) {}
    // Throws gpu::Error when the data is not a decodable PNG image.
    std::shared_ptr<Texture> newTexture(const std::vector<uint8_t>& data, const TextureLoaderOptions& options) const;
    // Pixels decoded already (straight alpha, row 0 at the top): uploaded only. Throws
    // gpu::Error when they make no texture (too large, or fewer bytes than their size needs).
    std::shared_ptr<Texture> newTexture(const DecodedImage& image, const TextureLoaderOptions& options) const;

private:
    std::shared_ptr<Device> device_;
};

// PNG decoding and encoding on the CPU. decodePNG throws gpu::Error for corrupt data.
DecodedImage decodePNG(const uint8_t* data, size_t size);
// Encodes RGBA8 pixels (row 0 at the top); throws gpu::Error on failure.
std::vector<uint8_t> encodePNG(const DecodedImage& image);

}  // namespace gpu
