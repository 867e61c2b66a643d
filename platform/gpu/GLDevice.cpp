// The OpenGL 3.3 core backend of the GPU interface.
//
// Contents: context scope · resources (buffer, texture, library, pipeline) · command
// recording · command execution · device · provider installation · interop.
//
// Work is recorded into command buffers and issued to GL on commit, in commit order, with
// the device's context made current once per commit. Every render target is a texture and
// every pass flips clip-space y, so texture row 0 is the top of the picture for loaded
// images and rendered ones alike. Point primitives are drawn as instanced quads.
#ifdef __EMSCRIPTEN__
// The browser build runs on WebGL2, whose functions are those of OpenGL ES 3.0.
#include <GLES3/gl3.h>
#define PENMARK_GLSL_VERSION "#version 300 es\nprecision highp float;\nprecision highp int;\n"
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#define PENMARK_GLSL_VERSION "#version 330 core\n"
#endif

#include "GLContext.h"
#include "Gpu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace gpu {
namespace {

// ---------------------------------------------------------------- context scope

// The layout of vertex buffer 0 that the device's vertex array is set up for.
enum class AttributeLayout { none, point, vertex };

struct DeviceState {
    std::unique_ptr<ContextProvider> provider;
    // Only the device's commands use this vertex array, so what it holds is known between
    // commits: the layout its attributes are enabled for and the buffer and offset they read.
    GLuint vertexArray = 0;
    AttributeLayout layout = AttributeLayout::none;
    GLuint attributeBuffer = 0;
    size_t attributeOffset = 0;
    // Names of small buffers let go, given new contents by the next buffers made: a frame's
    // dots then cost no buffer made and deleted in the driver (in the browser, two calls
    // into the GPU process each).
    std::vector<GLuint> spareBuffers;
    bool alive = true;
};

// Uniform blocks: vertex buffer i (1, 2) is the block "VertexBuffer<i>" at binding point i,
// fragment buffer i the block "FragmentBuffer<i>" at binding point kFragmentBlockBinding + i.
// Fragment texture i is the sampler "fragmentTexture<i>" on texture unit i.
constexpr int kFragmentBuffers = 2;
constexpr int kFragmentBlockBinding = 4;
constexpr int kUniformBindings = kFragmentBlockBinding + kFragmentBuffers;
constexpr int kFragmentTextures = 2;

// Buffers up to this size go back to the spares when let go, at most this many.
constexpr size_t kSpareBufferBytes = size_t(64) << 10;
constexpr size_t kSpareBuffers = 8;

class ContextScope {
public:
    explicit ContextScope(DeviceState& state) : state_(state), current_(state.alive && state.provider->makeCurrent()) {}
    ~ContextScope() {
        if (state_.alive) state_.provider->done();
    }
    explicit operator bool() const { return current_; }

private:
    DeviceState& state_;
    bool current_;
};

// ---------------------------------------------------------------- resources

// Forgets earlier errors, so the next glGetError() speaks of the call that follows.
void clearErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// In the browser glGetError is a round trip to the GPU process, which first runs everything
// issued before it: asked for every small buffer (a frame's dots) it made the page wait for the
// GPU on every frame. There only an allocation this large is checked; a small one that fails
// loses the context, which the page reports anyway.
#ifdef __EMSCRIPTEN__
constexpr size_t kCheckedBufferBytes = size_t(1) << 20;
#else
constexpr size_t kCheckedBufferBytes = 0;
#endif

// A presented frame is shown by another context (the Qt windows') that waits on a fence for
// it. In the browser the page composites on the engine's own context, which runs in order:
// there a fence and a flush per frame would only cost the page two calls into the GPU
// process (about half a millisecond per frame under SwiftShader).
#ifdef __EMSCRIPTEN__
constexpr bool kFencePresents = false;
#else
constexpr bool kFencePresents = true;
#endif

class GLBuffer final : public Buffer {
public:
    GLBuffer(std::shared_ptr<DeviceState> state, const void* bytes, size_t length) : state_(std::move(state)), length_(length) {
        const bool check = length >= kCheckedBufferBytes;
        if (check) clearErrors();
        if (length <= kSpareBufferBytes && !state_->spareBuffers.empty()) {
            name_ = state_->spareBuffers.back();
            state_->spareBuffers.pop_back();
        } else {
            glGenBuffers(1, &name_);
        }
        glBindBuffer(GL_ARRAY_BUFFER, name_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), bytes, GL_STATIC_DRAW);
        allocated_ = !check || glGetError() == GL_NO_ERROR;
    }
    ~GLBuffer() override {
        if (allocated_ && length_ <= kSpareBufferBytes && state_->alive && state_->spareBuffers.size() < kSpareBuffers) {
            // Still the same buffer object: the vertex array may keep reading it.
            state_->spareBuffers.push_back(name_);
            return;
        }
        if (ContextScope scope{*state_}) {
            glDeleteBuffers(1, &name_);
            // A name made later may be this one again, for another buffer object.
            if (state_->attributeBuffer == name_) state_->attributeBuffer = 0;
        }
    }
    size_t length() const override { return length_; }
    GLuint name() const { return name_; }
    // False when the driver could not give the buffer its storage.
    bool allocated() const { return allocated_; }

private:
    std::shared_ptr<DeviceState> state_;
    size_t length_;
    GLuint name_ = 0;
    bool allocated_ = false;
};

class GLTexture final : public Texture {
public:
    GLTexture(std::shared_ptr<DeviceState> state, const TextureDescriptor& descriptor)
        : state_(std::move(state)), width_(descriptor.width), height_(descriptor.height), format_(descriptor.pixelFormat) {
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        clearErrors();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        allocated_ = glGetError() == GL_NO_ERROR;
    }
    ~GLTexture() override {
        if (ContextScope scope{*state_}) {
            if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
            glDeleteTextures(1, &name_);
        }
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    PixelFormat pixelFormat() const override { return format_; }
    GLuint name() const { return name_; }
    // False when the driver could not give the texture its storage (GL_OUT_OF_MEMORY).
    bool allocated() const { return allocated_; }

    void replaceRegion(Region region, int mipmapLevel, const void* bytes, size_t bytesPerRow) override {
        ContextScope scope{*state_};
        if (!scope) return;
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bytesPerRow / 4));
        glTexSubImage2D(GL_TEXTURE_2D, mipmapLevel, region.x, region.y, region.width, region.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, bytes);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }

    std::vector<uint8_t> getBytes() override { return getBytes({0, 0, width_, height_}); }

    std::vector<uint8_t> getBytes(Region region) override {
        if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 || region.x + region.width > width_ ||
            region.y + region.height > height_)
            return {};
        ContextScope scope{*state_};
        if (!scope) return {};
        std::vector<uint8_t> pixels(size_t(region.width) * size_t(region.height) * 4);
        // Reading from the framebuffer waits for every committed draw into this texture.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(region.x, region.y, region.width, region.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return pixels;
    }

    // The framebuffer that renders into this texture; made on first use in the device context.
    GLuint framebuffer() {
        if (!framebuffer_) {
            glGenFramebuffers(1, &framebuffer_);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
        }
        return framebuffer_;
    }

private:
    std::shared_ptr<DeviceState> state_;
    int width_, height_;
    PixelFormat format_;
    GLuint name_ = 0;
    GLuint framebuffer_ = 0;
    bool allocated_ = false;
};

// What a vertex function reads from vertex buffer 0.
enum class VertexInput { none, point, vertex };

class GLFunction final : public Function {
public:
    GLFunction(std::string name, FunctionType type, VertexInput input, std::string source)
        : name_(std::move(name)), type_(type), input_(input), source_(std::move(source)) {}
    const std::string& name() const override { return name_; }
    FunctionType functionType() const override { return type_; }
    VertexInput input() const { return input_; }
    const std::string& source() const { return source_; }

private:
    std::string name_;
    FunctionType type_;
    VertexInput input_;
    std::string source_;
};

// A library file is GLSL: text before the first function marker is shared by every
// function; each function starts at a line "//@function NAME vertex|fragment [point|vertex]".
class GLLibrary final : public Library {
public:
    static std::shared_ptr<GLLibrary> parse(const std::string& text) {
        auto library = std::make_shared<GLLibrary>();
        std::istringstream lines(text);
        std::string line, prelude, *body = &prelude;
        struct Pending { std::string name, stage, input, body; };
        std::vector<Pending> pending;
        while (std::getline(lines, line)) {
            if (line.rfind("//@function", 0) == 0) {
                std::istringstream words(line.substr(11));
                Pending function;
                words >> function.name >> function.stage >> function.input;
                if (function.name.empty() || (function.stage != "vertex" && function.stage != "fragment")) return nullptr;
                pending.push_back(std::move(function));
                body = &pending.back().body;
                continue;
            }
            *body += line;
            *body += '\n';
        }
        for (auto& function : pending) {
            FunctionType type = function.stage == "vertex" ? FunctionType::vertex : FunctionType::fragment;
            VertexInput input = function.input == "point"    ? VertexInput::point
                                : function.input == "vertex" ? VertexInput::vertex
                                                             : VertexInput::none;
            library->functions_[function.name] =
                std::make_shared<GLFunction>(function.name, type, input, prelude + function.body);
        }
        if (library->functions_.empty()) return nullptr;
        return library;
    }

    std::shared_ptr<Function> newFunctionWithName(const std::string& name) const override {
        auto found = functions_.find(name);
        return found == functions_.end() ? nullptr : found->second;
    }

private:
    std::map<std::string, std::shared_ptr<GLFunction>> functions_;
};

struct GLProgram {
    GLuint name = 0;
    VertexInput input = VertexInput::none;
};

class GLPipelineState final : public RenderPipelineState {
public:
    GLPipelineState(std::shared_ptr<GLProgram> program, const RenderPipelineColorAttachmentDescriptor& attachment)
        : program_(std::move(program)), attachment_(attachment) {}
    const RenderPipelineColorAttachmentDescriptor& colorAttachment() const override { return attachment_; }
    const GLProgram& program() const { return *program_; }

private:
    std::shared_ptr<GLProgram> program_;
    RenderPipelineColorAttachmentDescriptor attachment_;
};

GLenum glBlendOperation(BlendOperation operation) {
    switch (operation) {
        case BlendOperation::add: return GL_FUNC_ADD;
        case BlendOperation::subtract: return GL_FUNC_SUBTRACT;
        case BlendOperation::reverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOperation::min: return GL_MIN;
        case BlendOperation::max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum glBlendFactor(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::zero: return GL_ZERO;
        case BlendFactor::one: return GL_ONE;
        case BlendFactor::sourceColor: return GL_SRC_COLOR;
        case BlendFactor::oneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::sourceAlpha: return GL_SRC_ALPHA;
        case BlendFactor::oneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::destinationColor: return GL_DST_COLOR;
        case BlendFactor::oneMinusDestinationColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::destinationAlpha: return GL_DST_ALPHA;
        case BlendFactor::oneMinusDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

// ---------------------------------------------------------------- command recording

struct Command {
    enum class Kind : uint8_t { beginPass, setPipeline, setVertexBuffer, setUniformBlock, setFragmentTexture, draw, endPass, copyTexture };
    explicit Command(Kind kind) : kind(kind) {}
    Kind kind;
    PrimitiveType primitive = PrimitiveType::point;
    LoadAction loadAction = LoadAction::load;
    int index = 0;
    int start = 0;
    int count = 0;
    size_t offset = 0;
    ClearColor clearColor;
    std::shared_ptr<const void> resource;
    std::shared_ptr<const void> destination;  // copyTexture: the texture written
    Region region;                            // copyTexture: the texels copied
};

class GLCommandBuffer;

class GLRenderCommandEncoder final : public RenderCommandEncoder {
public:
    explicit GLRenderCommandEncoder(std::vector<Command>& commands) : commands_(&commands) {}

    void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state) override {
        if (!commands_) return;
        Command command{Command::Kind::setPipeline};
        command.resource = state;
        commands_->push_back(std::move(command));
    }
    void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index) override {
        if (!commands_) return;
        Command command{Command::Kind::setVertexBuffer};
        command.index = index;
        command.offset = offset;
        command.resource = buffer;
        commands_->push_back(std::move(command));
    }
    void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index) override {
        if (!commands_ || index < 0 || index >= kFragmentBuffers) return;
        Command command{Command::Kind::setUniformBlock};
        command.index = kFragmentBlockBinding + index;
        command.offset = offset;
        command.resource = buffer;
        commands_->push_back(std::move(command));
    }
    void setFragmentTexture(const std::shared_ptr<Texture>& texture, int index) override {
        if (!commands_ || index < 0 || index >= kFragmentTextures) return;
        Command command{Command::Kind::setFragmentTexture};
        command.index = index;
        command.resource = texture;
        commands_->push_back(std::move(command));
    }
    void drawPrimitives(PrimitiveType type, int vertexStart, int vertexCount) override {
        if (!commands_ || vertexCount <= 0) return;
        Command command{Command::Kind::draw};
        command.primitive = type;
        command.start = vertexStart;
        command.count = vertexCount;
        commands_->push_back(std::move(command));
    }
    void endEncoding() override {
        if (!commands_) return;
        commands_->push_back(Command{Command::Kind::endPass});
        commands_ = nullptr;
    }

private:
    std::vector<Command>* commands_;
};

class GLBlitCommandEncoder final : public BlitCommandEncoder {
public:
    explicit GLBlitCommandEncoder(std::vector<Command>& commands) : commands_(&commands) {}

    void copyFromTexture(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination) override {
        if (source) copyFromTexture(source, destination, {0, 0, source->width(), source->height()});
    }
    void copyFromTexture(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination,
                         Region region) override {
        if (!commands_ || !source || !destination || source == destination) return;
        if (source->width() != destination->width() || source->height() != destination->height() ||
            source->pixelFormat() != destination->pixelFormat())
            return;
        const int x0 = std::clamp(region.x, 0, source->width()), y0 = std::clamp(region.y, 0, source->height());
        const int x1 = std::clamp(region.x + std::max(region.width, 0), x0, source->width());
        const int y1 = std::clamp(region.y + std::max(region.height, 0), y0, source->height());
        if (x1 == x0 || y1 == y0) return;
        Command command{Command::Kind::copyTexture};
        command.resource = source;
        command.destination = destination;
        command.region = {x0, y0, x1 - x0, y1 - y0};
        commands_->push_back(std::move(command));
    }
    void endEncoding() override { commands_ = nullptr; }

private:
    std::vector<Command>* commands_;
};

// ---------------------------------------------------------------- command execution

// Runs one command buffer. Within a run nothing else uses the context, so the executor
// leaves out calls that would set what is already set (a redraw's passes share their target,
// program and uniform blocks); the device's vertex array keeps its own state between runs.
class Executor {
public:
    explicit Executor(DeviceState& state) : state_(state) {}

    void run(const std::vector<Command>& commands) {
        for (const Command& command : commands) {
            switch (command.kind) {
                case Command::Kind::beginPass: beginPass(command); break;
                case Command::Kind::setPipeline:
                    pipeline_ = static_cast<const GLPipelineState*>(command.resource.get());
                    if (pipeline_) applyPipeline(*pipeline_);
                    break;
                case Command::Kind::setVertexBuffer: setVertexBuffer(command); break;
                case Command::Kind::setUniformBlock: setUniformBlock(command); break;
                case Command::Kind::setFragmentTexture:
                    glActiveTexture(GL_TEXTURE0 + command.index);
                    glBindTexture(GL_TEXTURE_2D, command.resource ? static_cast<const GLTexture*>(command.resource.get())->name() : 0);
                    // Whoever binds a texture next without choosing a unit (a texture made or
                    // written, a host's own drawing) finds unit 0 active, as ever.
                    if (command.index != 0) glActiveTexture(GL_TEXTURE0);
                    break;
                case Command::Kind::draw: draw(command); break;
                case Command::Kind::endPass: passOpen_ = false; break;
                case Command::Kind::copyTexture: copyTexture(command); break;
            }
        }
    }

private:
    struct Blend {
        bool enabled = false;
        GLenum rgbOperation = 0, alphaOperation = 0, sourceRGB = 0, destinationRGB = 0, sourceAlpha = 0, destinationAlpha = 0;
    };
    struct UniformBlock {
        GLuint name = 0;
        GLintptr offset = 0;
        GLsizeiptr size = 0;
        bool operator==(const UniformBlock&) const = default;
    };

    void beginPass(const Command& command) {
        auto* texture = const_cast<GLTexture*>(static_cast<const GLTexture*>(command.resource.get()));
        passOpen_ = texture != nullptr;
        pipeline_ = nullptr;
        vertexBuffer_ = nullptr;
        if (!texture) return;
        const GLuint framebuffer = texture->framebuffer();  // binds it when made
        if (framebuffer != drawFramebuffer_) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
            drawFramebuffer_ = framebuffer;
        }
        if (texture->width() != viewportWidth_ || texture->height() != viewportHeight_) {
            glViewport(0, 0, texture->width(), texture->height());
            viewportWidth_ = texture->width();
            viewportHeight_ = texture->height();
        }
        if (command.loadAction == LoadAction::clear) {
            // Blending does not touch a clear; the pass's pipeline sets it for its draws.
            glClearColor(float(command.clearColor.red), float(command.clearColor.green), float(command.clearColor.blue),
                         float(command.clearColor.alpha));
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    // A framebuffer blit of equal rectangles with nearest filtering copies texels exactly (in
    // WebGL 2 too: the two framebuffers differ and their formats match).
    void copyTexture(const Command& command) {
        auto* source = const_cast<GLTexture*>(static_cast<const GLTexture*>(command.resource.get()));
        auto* destination = const_cast<GLTexture*>(static_cast<const GLTexture*>(command.destination.get()));
        passOpen_ = false;
        const GLuint from = source->framebuffer(), to = destination->framebuffer();  // may bind while made
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        const Region& r = command.region;
        glBlitFramebuffer(r.x, r.y, r.x + r.width, r.y + r.height, r.x, r.y, r.x + r.width, r.y + r.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        drawFramebuffer_ = to;
    }

    void applyPipeline(const GLPipelineState& pipeline) {
        if (pipeline.program().name != program_) {
            glUseProgram(pipeline.program().name);
            program_ = pipeline.program().name;
        }
        const auto& attachment = pipeline.colorAttachment();
        Blend blend;
        if (attachment.blendingEnabled)
            blend = {true,
                     glBlendOperation(attachment.rgbBlendOperation),
                     glBlendOperation(attachment.alphaBlendOperation),
                     glBlendFactor(attachment.sourceRGBBlendFactor),
                     glBlendFactor(attachment.destinationRGBBlendFactor),
                     glBlendFactor(attachment.sourceAlphaBlendFactor),
                     glBlendFactor(attachment.destinationAlphaBlendFactor)};
        setBlend(blend);
    }

    void setBlend(const Blend& blend) {
        if (!blendEnabled_ || *blendEnabled_ != blend.enabled) {
            if (blend.enabled) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            blendEnabled_ = blend.enabled;
        }
        if (!blend.enabled) return;
        const std::array<GLenum, 2> equation{blend.rgbOperation, blend.alphaOperation};
        if (equation != blendEquation_) {
            glBlendEquationSeparate(equation[0], equation[1]);
            blendEquation_ = equation;
        }
        const std::array<GLenum, 4> factors{blend.sourceRGB, blend.destinationRGB, blend.sourceAlpha, blend.destinationAlpha};
        if (factors != blendFactors_) {
            glBlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
            blendFactors_ = factors;
        }
    }

    void setVertexBuffer(const Command& command) {
        auto* buffer = static_cast<const GLBuffer*>(command.resource.get());
        if (command.index == 0) {
            vertexBuffer_ = buffer;
            vertexOffset_ = command.offset;
            return;
        }
        setUniformBlock(command);
    }

    // Binds the buffer (from the offset) to the uniform binding point command.index.
    void setUniformBlock(const Command& command) {
        auto* buffer = static_cast<const GLBuffer*>(command.resource.get());
        UniformBlock block;
        if (buffer) block = {buffer->name(), GLintptr(command.offset), GLsizeiptr(buffer->length() - command.offset)};
        const size_t slot = size_t(command.index) < uniformBlocks_.size() ? size_t(command.index) : 0;
        if (slot && uniformBlocksKnown_[slot] && uniformBlocks_[slot] == block) return;
        if (buffer)
            glBindBufferRange(GL_UNIFORM_BUFFER, command.index, block.name, block.offset, block.size);
        else
            glBindBufferBase(GL_UNIFORM_BUFFER, command.index, 0);
        if (slot) {
            uniformBlocks_[slot] = block;
            uniformBlocksKnown_[slot] = true;
        }
    }

    void draw(const Command& command) {
        if (!passOpen_ || !pipeline_ || !vertexBuffer_) return;
        const GLProgram& program = pipeline_->program();
        if (!vertexArrayBound_) {
            glBindVertexArray(state_.vertexArray);
            vertexArrayBound_ = true;
        }
        if (program.input == VertexInput::point && command.primitive == PrimitiveType::point) {
            // Point records: position float4, color float4, angle, size; stride 48.
            const size_t base = vertexOffset_ + size_t(command.start) * 48;
            if (useAttributes(AttributeLayout::point, base)) {
                pointAttribute(0, 4, base + 0);
                pointAttribute(1, 4, base + 16);
                pointAttribute(2, 1, base + 32);
                pointAttribute(3, 1, base + 36);
            }
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, command.count);
        } else if (program.input == VertexInput::vertex && command.primitive == PrimitiveType::triangleStrip) {
            // Vertex records: position float4, textCoord float2; stride 32.
            if (useAttributes(AttributeLayout::vertex, vertexOffset_)) {
                vertexAttribute(0, 4, vertexOffset_ + 0);
                vertexAttribute(1, 2, vertexOffset_ + 16);
            }
            glDrawArrays(GL_TRIANGLE_STRIP, command.start, command.count);
        }
    }

    // Makes the vertex array's attributes of `layout` read the vertex buffer from `offset`;
    // returns true when their pointers are to be set (the buffer or offset changed).
    bool useAttributes(AttributeLayout layout, size_t offset) {
        if (state_.layout != layout) {
            const bool point = layout == AttributeLayout::point;
            for (GLuint location = 0; location < 4; ++location) {
                if (point || location < 2) {
                    glEnableVertexAttribArray(location);
                    glVertexAttribDivisor(location, point ? 1 : 0);
                } else {
                    glDisableVertexAttribArray(location);
                }
            }
            state_.layout = layout;
            state_.attributeBuffer = 0;
        }
        if (state_.attributeBuffer == vertexBuffer_->name() && state_.attributeOffset == offset) return false;
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_->name());
        state_.attributeBuffer = vertexBuffer_->name();
        state_.attributeOffset = offset;
        return true;
    }

    static void pointAttribute(GLuint location, GLint size, size_t offset) {
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<const void*>(offset));
    }
    static void vertexAttribute(GLuint location, GLint size, size_t offset) {
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(offset));
    }

    DeviceState& state_;
    bool passOpen_ = false;
    const GLPipelineState* pipeline_ = nullptr;
    const GLBuffer* vertexBuffer_ = nullptr;
    size_t vertexOffset_ = 0;
    // The GL state this run has set; until it sets one, the first use does.
    bool vertexArrayBound_ = false;
    GLuint drawFramebuffer_ = ~0u;
    int viewportWidth_ = -1, viewportHeight_ = -1;
    GLuint program_ = ~0u;
    std::optional<bool> blendEnabled_;
    std::optional<std::array<GLenum, 2>> blendEquation_;
    std::optional<std::array<GLenum, 4>> blendFactors_;
    std::array<UniformBlock, kUniformBindings> uniformBlocks_{};
    std::array<bool, kUniformBindings> uniformBlocksKnown_{};
};

// The fence after the last commit that presented a drawable. GL runs one context's work in
// order, so waiting for it covers every earlier commit too.
GLsync& lastPresentFence() {
    static GLsync fence = nullptr;
    return fence;
}

class GLCommandBuffer final : public CommandBuffer {
public:
    explicit GLCommandBuffer(std::shared_ptr<DeviceState> state) : state_(std::move(state)) { commands_.reserve(16); }

    std::shared_ptr<RenderCommandEncoder> makeRenderCommandEncoder(const RenderPassDescriptor& pass) override {
        const auto& attachment = pass.colorAttachments[0];
        if (committed_ || !attachment.texture) return nullptr;
        Command command{Command::Kind::beginPass};
        command.loadAction = attachment.loadAction;
        command.clearColor = attachment.clearColor;
        command.resource = attachment.texture;
        commands_.push_back(std::move(command));
        return std::make_shared<GLRenderCommandEncoder>(commands_);
    }

    std::shared_ptr<BlitCommandEncoder> makeBlitCommandEncoder() override {
        if (committed_) return nullptr;
        return std::make_shared<GLBlitCommandEncoder>(commands_);
    }

    void presentDrawable(const std::shared_ptr<Drawable>& drawable) override {
        if (committed_ || !drawable) return;
        presented_.push_back(drawable);
    }

    void commit() override {
        if (committed_) return;
        committed_ = true;
        {
            ContextScope scope{*state_};
            if (!scope) {
                // Nothing was issued: no drawable of this buffer has a new frame to show.
                status_ = CommandBufferStatus::error;
                commands_.clear();
                presented_.clear();
                return;
            }
            Executor(*state_).run(commands_);
            // GL already runs commands in order; only a presented frame, which another
            // context will wait for, needs its work flushed to the GPU now.
            if (kFencePresents && !presented_.empty()) {
                if (lastPresentFence()) glDeleteSync(lastPresentFence());
                lastPresentFence() = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                glFlush();
            }
        }
        status_ = CommandBufferStatus::committed;
        commands_.clear();
        for (auto& drawable : presented_) drawable->didPresent();
        presented_.clear();
    }

    bool isCommitted() const override { return committed_; }
    CommandBufferStatus status() const override { return status_; }

private:
    std::shared_ptr<DeviceState> state_;
    std::vector<Command> commands_;
    std::vector<std::shared_ptr<Drawable>> presented_;
    bool committed_ = false;
    CommandBufferStatus status_ = CommandBufferStatus::notEnqueued;
};

class GLCommandQueue final : public CommandQueue {
public:
    explicit GLCommandQueue(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {}
    std::shared_ptr<CommandBuffer> makeCommandBuffer() override { return std::make_shared<GLCommandBuffer>(state_); }

private:
    std::shared_ptr<DeviceState> state_;
};

// ---------------------------------------------------------------- device

std::string compileLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

GLuint compileShader(GLenum stage, const std::string& source, const std::string& name) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::string log = compileLog(shader);
        glDeleteShader(shader);
        throw Error("Compiling function \"" + name + "\" failed: " + log);
    }
    return shader;
}

// Our vertex functions write y up as the projection gives it; rendering into a texture
// whose row 0 is the top needs clip-space y turned over, which this wrapper does.
std::string vertexSource(const GLFunction& function) {
    std::string body = function.source();
    auto at = body.find("void main()");
    if (at == std::string::npos) throw Error("Function \"" + function.name() + "\" has no main()");
    body.replace(at, 11, "void penmark_main()");
    return PENMARK_GLSL_VERSION + body + "\nvoid main() { penmark_main(); gl_Position.y = -gl_Position.y; }\n";
}

class GLDevice final : public Device {
public:
    explicit GLDevice(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {
        ContextScope scope{*state_};
        glGenVertexArrays(1, &state_->vertexArray);
        renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }

    std::shared_ptr<CommandQueue> newCommandQueue() override { return std::make_shared<GLCommandQueue>(state_); }

    std::shared_ptr<Buffer> newBuffer(const void* bytes, size_t length, unsigned) override {
        ContextScope scope{*state_};
        if (!scope || length == 0) return nullptr;
        auto buffer = std::make_shared<GLBuffer>(state_, bytes, length);
        return buffer->allocated() ? buffer : nullptr;
    }

    std::shared_ptr<Texture> newTexture(const TextureDescriptor& descriptor) override {
        if (descriptor.width <= 0 || descriptor.height <= 0) return nullptr;
        ContextScope scope{*state_};
        if (!scope) return nullptr;
        GLint limit = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        if (descriptor.width > limit || descriptor.height > limit) return nullptr;
        auto texture = std::make_shared<GLTexture>(state_, descriptor);
        return texture->allocated() ? texture : nullptr;
    }

    std::shared_ptr<Library> newLibraryWithFile(const std::string& path) override {
        std::ifstream file(path, std::ios::binary);
        if (!file) return nullptr;
        std::stringstream text;
        text << file.rdbuf();
        return GLLibrary::parse(text.str());
    }

    std::shared_ptr<RenderPipelineState> newRenderPipelineState(const RenderPipelineDescriptor& descriptor) override {
        auto* vertex = dynamic_cast<GLFunction*>(descriptor.vertexFunction.get());
        auto* fragment = dynamic_cast<GLFunction*>(descriptor.fragmentFunction.get());
        if (!vertex || vertex->functionType() != FunctionType::vertex) throw Error("The pipeline has no vertex function");
        if (!fragment || fragment->functionType() != FunctionType::fragment) throw Error("The pipeline has no fragment function");
        ContextScope scope{*state_};
        if (!scope) throw Error("The GPU context is not available");
        return std::make_shared<GLPipelineState>(program(*vertex, *fragment), descriptor.colorAttachments[0]);
    }

    std::string name() const override { return renderer_; }

private:
    // Programs are linked once per pair of functions and shared by every pipeline using it.
    std::shared_ptr<GLProgram> program(const GLFunction& vertex, const GLFunction& fragment) {
        auto key = std::make_pair(&vertex, &fragment);
        if (auto found = programs_.find(key); found != programs_.end()) return found->second;

        GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource(vertex), vertex.name());
        GLuint fs = 0;
        try {
            fs = compileShader(GL_FRAGMENT_SHADER, std::string(PENMARK_GLSL_VERSION) + fragment.source(), fragment.name());
        } catch (...) {
            glDeleteShader(vs);
            throw;
        }
        GLuint name = glCreateProgram();
        glAttachShader(name, vs);
        glAttachShader(name, fs);
        const char* pointInputs[] = {"a_position", "a_color", "a_angle", "a_size"};
        const char* vertexInputs[] = {"a_position", "a_textCoord"};
        if (vertex.input() == VertexInput::point)
            for (GLuint i = 0; i < 4; ++i) glBindAttribLocation(name, i, pointInputs[i]);
        else
            for (GLuint i = 0; i < 2; ++i) glBindAttribLocation(name, i, vertexInputs[i]);
        glLinkProgram(name);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = GL_FALSE;
        glGetProgramiv(name, GL_LINK_STATUS, &ok);
        if (!ok) {
            GLint length = 0;
            glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
            std::string log(size_t(std::max(length, 1)), '\0');
            glGetProgramInfoLog(name, length, nullptr, log.data());
            glDeleteProgram(name);
            throw Error("Linking \"" + vertex.name() + "\" with \"" + fragment.name() + "\" failed: " + log.c_str());
        }
        // Vertex buffers 1 and 2 and the fragment buffers are uniform blocks named after their
        // index; fragment texture i is unit i.
        auto bindBlock = [name](const std::string& block, GLuint binding) {
            GLuint blockIndex = glGetUniformBlockIndex(name, block.c_str());
            if (blockIndex != GL_INVALID_INDEX) glUniformBlockBinding(name, blockIndex, binding);
        };
        for (GLuint index : {1u, 2u}) bindBlock("VertexBuffer" + std::to_string(index), index);
        for (int index = 0; index < kFragmentBuffers; ++index)
            bindBlock("FragmentBuffer" + std::to_string(index), GLuint(kFragmentBlockBinding + index));
        glUseProgram(name);
        for (int index = 0; index < kFragmentTextures; ++index) {
            GLint sampler = glGetUniformLocation(name, ("fragmentTexture" + std::to_string(index)).c_str());
            if (sampler >= 0) glUniform1i(sampler, index);
        }
        glUseProgram(0);

        auto linked = std::make_shared<GLProgram>(GLProgram{name, vertex.input()});
        programs_[key] = linked;
        return linked;
    }

    std::shared_ptr<DeviceState> state_;
    std::string renderer_;
    std::map<std::pair<const GLFunction*, const GLFunction*>, std::shared_ptr<GLProgram>> programs_;
};

// ---------------------------------------------------------------- provider installation

std::unique_ptr<ContextProvider>& installedProvider() {
    static std::unique_ptr<ContextProvider> provider;
    return provider;
}

}  // namespace

void setContextProvider(std::unique_ptr<ContextProvider> provider) { installedProvider() = std::move(provider); }

std::shared_ptr<Device> createSystemDefaultDevice() {
    auto state = std::make_shared<DeviceState>();
    state->provider = installedProvider() ? std::move(installedProvider()) :
#ifdef __EMSCRIPTEN__
                                                            makeWebGLContextProvider();
#else
                                                            makeEglContextProvider();
#endif
    if (!state->provider || !state->provider->makeCurrent()) return nullptr;
    state->provider->done();
    return std::make_shared<GLDevice>(std::move(state));
}

// ---------------------------------------------------------------- interop

namespace gl {

unsigned textureName(const Texture& texture) {
    auto* glTexture = dynamic_cast<const GLTexture*>(&texture);
    return glTexture ? glTexture->name() : 0;
}

void waitForPresentedWork() {
    if (lastPresentFence()) glWaitSync(lastPresentFence(), 0, GL_TIMEOUT_IGNORED);
}

}  // namespace gl
}  // namespace gpu
