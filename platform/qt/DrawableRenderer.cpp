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

void DrawableRenderer::paint(const gpu::Drawable& drawable, const QMatrix4x4& transform) {
    if (!program_) {
        GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        glDeleteShader(vs);
        glDeleteShader(fs);
        transformLocation_ = glGetUniformLocation(program_, "transform");
        glGenVertexArrays(1, &vertexArray_);
    }
    gpu::gl::waitForPresentedWork();
    // A painter may leave clipping state behind (depth, stencil, scissor); our quad uses none.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(program_);
    glUniformMatrix4fv(transformLocation_, 1, GL_FALSE, transform.constData());
    glUniform1i(glGetUniformLocation(program_, "picture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu::gl::textureName(*drawable.texture()));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the engine's colour is premultiplied
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void DrawableRenderer::release() {
    if (program_) glDeleteProgram(program_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    program_ = 0;
    vertexArray_ = 0;
}

}  // namespace platform::qt
