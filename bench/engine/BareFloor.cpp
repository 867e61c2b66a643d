// Draws strokes as round, soft-edged dots with plain OpenGL 3.3 in an EGL context of its own, with
// no window. The constructor does the one-time work: context, shaders, a single vertex buffer for
// all strokes and a texture to draw into. drawAndWait then only clears, issues one instanced draw
// per stroke and blocks until the GPU is done. It needs ready() to be true, which is set as the
// constructor's last step. The define must come before the GL header, which declares the functions
// only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "BareFloor.h"

namespace {

// No corner data is stored: vertex ids 0 to 3 give corners (0,0), (1,0), (0,1) and (1,1), a strip
// forming a square of side a_size, turned about the dot's centre. Clip-space y is negated after
// the projection, which flips the picture vertically.
const char* kVertex = R"(#version 330 core
uniform mat4 projection;
in vec4 a_position;
in vec4 a_color;
in float a_angle;
in float a_size;
out vec4 v_color;
out vec2 v_textCoord;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 local = (corner - 0.5) * a_size;
    float c = cos(a_angle), s = sin(a_angle);
    gl_Position = projection * vec4(a_position.xy + vec2(local.x * c + local.y * s, -local.x * s + local.y * c), 0.0, 1.0);
    gl_Position.y = -gl_Position.y;
    v_color = a_color;
    v_textCoord = corner;
}
)";

// The radius is 0 at the centre and 1 on the circle, and fwidth tells how much it changes per
// pixel, so the edge fades over about one pixel. With a change of 0.2, radius 0.9 gives full
// coverage, 1.0 gives half and 1.1 none. The lower bound on edge avoids dividing by zero.
const char* kFragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_textCoord;
out vec4 fragColor;
void main() {
    float radius = length(v_textCoord - vec2(0.5)) * 2.0;
    float edge = max(fwidth(radius), 1e-4);
    float coverage = clamp((1.0 - radius) / edge + 0.5, 0.0, 1.0);
    if (coverage <= 0.0) discard;
    fragColor = vec4(v_color.rgb, v_color.a * coverage);
}
)";

}  // namespace

// Any failure returns early and leaves ready_ false.
BareFloor::BareFloor(int width, int height, const std::vector<std::vector<Point>>& strokes) : width_(width), height_(height) {
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (!eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API)) return;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, nullptr, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return;
    // Stored only once the context is current. After an earlier return context_ is still null, and
    // the destructor makes no GL calls.
    display_ = display;
    context_ = context;

    GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &kVertex, nullptr);
    glShaderSource(fs, 1, &kFragment, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    const char* names[] = {"a_position", "a_color", "a_angle", "a_size"};
    // Locations take effect at linking, so they are bound first. drawAndWait relies on these
    // indices, 0 to 3, matching the order of its offsets and sizes.
    for (GLuint i = 0; i < 4; ++i) glBindAttribLocation(program_, i, names[i]);
    glLinkProgram(program_);
    // A shader that failed to compile makes the link fail too, so this one check covers both.
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) return;

    std::vector<Point> all;
    for (const auto& stroke : strokes) {
        // The start is read before the dots are appended: strokes of 3 and 5 dots give {0, 3} and
        // {3, 5}, with a total of 8.
        ranges_.push_back({all.size(), int(stroke.size())});
        all.insert(all.end(), stroke.begin(), stroke.end());
    }
    total_ = all.size();
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(Point)), all.data(), GL_STATIC_DRAW);

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Allocates the pixels without filling them; drawAndWait clears them before drawing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);

    Matrix projection;
    projection.projection(width, height, 1);
    glUseProgram(program_);
    // Needs the program in use. The value stays with the program, so later draws don't set it
    // again.
    glUniformMatrix4fv(glGetUniformLocation(program_, "projection"), 1, GL_FALSE, projection.m.data());
    ready_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

BareFloor::~BareFloor() {
    if (!context_) return;
    // GL names belong to their context, and another may be current by now, so this one is made
    // current before deleting. Afterwards the thread has no current context.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(program_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

void BareFloor::drawAndWait() {
    // This context stays current on return, so a caller with its own must make that current again.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // Colours aren't premultiplied, so they are weighted by source alpha. Alpha itself uses a
    // factor of one to build up correctly: 0.5 over 0.5 gives 0.5 + 0.5 × 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Byte offsets into Point: four floats of position, four of colour, then angle and size. They
    // must change together with its layout.
    const size_t offsets[4] = {0, 16, 32, 36};
    const GLint sizes[4] = {4, 4, 1, 1};
    // The instanced draw used here has no argument for a first instance, so the attribute pointers
    // are moved to each stroke's first dot instead.
    for (const auto& [first, count] : ranges_) {
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, sizeof(Point),
                                  reinterpret_cast<const void*>(first * sizeof(Point) + offsets[i]));
            // A divisor of 1 advances the attributes once per dot, so the four corners share one
            // dot's values.
            glVertexAttribDivisor(i, 1);
        }
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
    }
    uint8_t pixel[4];
    // Reading into client memory can't finish before the draws ahead of it have, which makes this
    // the wait. The pixel's value isn't used.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}
