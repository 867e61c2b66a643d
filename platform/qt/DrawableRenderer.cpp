#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "DrawableRenderer.h"

#include "gpu/GLContext.h"
#include "gpu/Gpu.h"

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

const char* kFragment = R"(#version 330 core
uniform sampler2D picture;
in vec2 textCoord;
out vec4 fragColor;
void main() { fragColor = texture(picture, textCoord); }
)";

const char* kFragmentOnPaper = R"(#version 330 core
uniform sampler2D picture;
uniform vec4 paper;
in vec2 textCoord;
out vec4 fragColor;
void main() {
    vec4 colour = texture(picture, textCoord);
    fragColor = colour + (1.0 - colour.a) * paper;
}
)";

GLuint compile(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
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

void DrawableRenderer::paint(const gpu::Drawable& drawable, const QMatrix4x4& transform, std::optional<QColor> paper) {
    Program& program = paper ? onPaper_ : over_;
    if (!program.name) {
        GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, paper ? kFragmentOnPaper : kFragment);
        program.name = glCreateProgram();
        glAttachShader(program.name, vs);
        glAttachShader(program.name, fs);
        glLinkProgram(program.name);
        glDeleteShader(vs);
        glDeleteShader(fs);
        program.transform = glGetUniformLocation(program.name, "transform");
        program.picture = glGetUniformLocation(program.name, "picture");
        program.paper = glGetUniformLocation(program.name, "paper");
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
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu::gl::textureName(*drawable.texture()));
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
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void DrawableRenderer::release() {
    for (Program* program : {&over_, &onPaper_}) {
        if (program->name) glDeleteProgram(program->name);
        *program = {};
    }
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    vertexArray_ = 0;
}

}  // namespace platform::qt
