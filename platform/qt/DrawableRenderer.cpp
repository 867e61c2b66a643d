#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "DrawableRenderer.h"

#include "gpu/GLContext.h"
#include "gpu/Gpu.h"

#include <algorithm>
#include <cmath>

namespace platform::qt {
namespace {

const char* kVertex = R"(#version 330 core
uniform mat4 transform;
out vec2 textCoord;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    textCoord = corner;
    gl_Position = transform * vec4(corner, 0.0, 1.0);
}
)";

// The texel under the pixel: what a picture shown at 1:2 or larger needs, a single fetch.
const char* kSampleOne = R"(#version 330 core
uniform sampler2D picture;
in vec2 textCoord;
vec4 sampled() { return texture(picture, textCoord); }
)";

// Shown smaller, a pixel averages samples spread over the texels it covers (its footprint, from
// the screen-space derivatives, so turned pictures too). Fragment shaders are one of these two
// followed by their own part.
const char* kSampleAveraged = R"(#version 330 core
uniform sampler2D picture;
uniform int samples;
in vec2 textCoord;
vec4 sampled() {
    vec2 across = dFdx(textCoord), down = dFdy(textCoord);
    vec4 sum = vec4(0.0);
    for (int y = 0; y < samples; ++y)
        for (int x = 0; x < samples; ++x) {
            vec2 at = (vec2(float(x), float(y)) + 0.5) / float(samples) - 0.5;
            sum += texture(picture, textCoord + at.x * across + at.y * down);
        }
    return sum / float(samples * samples);
}
)";

const char* kFragment = R"(
out vec4 fragColor;
void main() { fragColor = sampled(); }
)";

const char* kFragmentOnPaper = R"(
uniform vec4 paper;
out vec4 fragColor;
void main() {
    vec4 colour = sampled();
    fragColor = colour + (1.0 - colour.a) * paper;
}
)";

GLuint compile(GLenum stage, const char* source, const char* after = nullptr) {
    GLuint shader = glCreateShader(stage);
    const char* parts[] = {source, after};
    glShaderSource(shader, after ? 2 : 1, parts, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

DrawableRenderer::~DrawableRenderer() = default;

QMatrix4x4 DrawableRenderer::fullViewport() {
    // u → 2u − 1, v → 1 − 2v: the top row of the texture at the top of the viewport.
    QMatrix4x4 m;
    m.translate(-1, 1);
    m.scale(2, -2);
    return m;
}

int DrawableRenderer::samplesASide(double pixelsPerTexel) {
    // Each sample is a bilinear one, the average of the 2 × 2 texels around it: one sample per
    // two texels a side covers what the pixel shows.
    if (!(pixelsPerTexel > 0) || pixelsPerTexel >= 0.5) return 1;
    return std::min(kMaxSamplesASide, int(std::ceil(0.5 / pixelsPerTexel - 1e-6)));
}

void DrawableRenderer::paint(const gpu::Drawable& drawable, const QMatrix4x4& transform, std::optional<QColor> paper,
                             double pixelsPerTexel) {
    const int samples = samplesASide(pixelsPerTexel);
    Program& program = programs_[paper ? 1 : 0][samples > 1 ? 1 : 0];
    if (!program.name) {
        GLuint vs = compile(GL_VERTEX_SHADER, kVertex),
               fs = compile(GL_FRAGMENT_SHADER, samples > 1 ? kSampleAveraged : kSampleOne, paper ? kFragmentOnPaper : kFragment);
        program.name = glCreateProgram();
        glAttachShader(program.name, vs);
        glAttachShader(program.name, fs);
        glLinkProgram(program.name);
        glDeleteShader(vs);
        glDeleteShader(fs);
        program.transform = glGetUniformLocation(program.name, "transform");
        program.picture = glGetUniformLocation(program.name, "picture");
        program.paper = glGetUniformLocation(program.name, "paper");
        program.samples = glGetUniformLocation(program.name, "samples");
    }
    if (!vertexArray_) glGenVertexArrays(1, &vertexArray_);
    gpu::gl::waitForPresentedWork();
    // A painter may leave clipping state behind (depth, stencil, scissor); our quad uses none.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(program.name);
    glUniformMatrix4fv(program.transform, 1, GL_FALSE, transform.constData());
    glUniform1i(program.picture, 0);
    if (program.samples >= 0) glUniform1i(program.samples, samples);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu::gl::textureName(*drawable.texture()));
    const bool squares = pixelsPerTexel >= 2;
    if (squares) {
        if (!squares_) {
            glGenSamplers(1, &squares_);
            glSamplerParameteri(squares_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glSamplerParameteri(squares_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glSamplerParameteri(squares_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glSamplerParameteri(squares_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindSampler(0, squares_);
    }
    if (paper) {
        // Premultiplied like the texture; opaque, so nothing under the quad needs reading.
        const QColor p = paper->toRgb();
        glUniform4f(program.paper, p.redF() * p.alphaF(), p.greenF() * p.alphaF(), p.blueF() * p.alphaF(), p.alphaF());
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the engine's colour is premultiplied
    }
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    if (squares) glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void DrawableRenderer::release() {
    for (auto& kind : programs_)
        for (Program& program : kind) {
            if (program.name) glDeleteProgram(program.name);
            program = {};
        }
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    vertexArray_ = 0;
    if (squares_) glDeleteSamplers(1, &squares_);
    squares_ = 0;
}

}  // namespace platform::qt
