// A GL shim for the GPU layer's tests: buffer names are given out again as soon as they are
// deleted, lowest first, as many drivers do (Mesa never does). The layer calls these instead
// of the driver's (this file's definitions come before the GL library's at link time); each
// passes on to the driver's own with the driver's name behind the name it gave.
// Linked into gpu_reused_names_test with GpuStateTest.cpp, whose cases then draw from buffers
// that get the names of buffers let go.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "gpu/Gpu.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

template <class Function>
Function driver(const char* name) {
    static_assert(sizeof(Function) == sizeof(void*));
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) std::abort();
    return reinterpret_cast<Function>(found);
}

struct Names {
    std::map<GLuint, GLuint> real;  // ours to the driver's
    std::set<GLuint> free;          // deleted, given again first
    GLuint next = 1;
    int reused = 0;
    GLuint toDriver(GLuint name) const {
        auto found = real.find(name);
        return found == real.end() ? 0 : found->second;
    }
};

Names& names() {
    static Names n;
    return n;
}

}  // namespace

extern "C" {

void APIENTRY glGenBuffers(GLsizei n, GLuint* buffers) {
    static const auto gen = driver<void(APIENTRY*)(GLsizei, GLuint*)>("glGenBuffers");
    std::vector<GLuint> made(size_t(n > 0 ? n : 0));
    gen(n, made.data());
    for (GLsizei i = 0; i < n; ++i) {
        GLuint name;
        if (!names().free.empty()) {
            name = *names().free.begin();
            names().free.erase(names().free.begin());
            ++names().reused;
        } else {
            name = names().next++;
        }
        names().real[name] = made[size_t(i)];
        buffers[i] = name;
    }
}

void APIENTRY glDeleteBuffers(GLsizei n, const GLuint* buffers) {
    static const auto remove = driver<void(APIENTRY*)(GLsizei, const GLuint*)>("glDeleteBuffers");
    for (GLsizei i = 0; i < n; ++i) {
        auto found = names().real.find(buffers[i]);
        if (found == names().real.end()) continue;
        remove(1, &found->second);
        names().real.erase(found);
        names().free.insert(buffers[i]);
    }
}

void APIENTRY glBindBuffer(GLenum target, GLuint buffer) {
    static const auto bind = driver<void(APIENTRY*)(GLenum, GLuint)>("glBindBuffer");
    bind(target, names().toDriver(buffer));
}

void APIENTRY glBindBufferBase(GLenum target, GLuint index, GLuint buffer) {
    static const auto bind = driver<void(APIENTRY*)(GLenum, GLuint, GLuint)>("glBindBufferBase");
    bind(target, index, names().toDriver(buffer));
}

void APIENTRY glBindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    static const auto bind = driver<void(APIENTRY*)(GLenum, GLuint, GLuint, GLintptr, GLsizeiptr)>("glBindBufferRange");
    bind(target, index, names().toDriver(buffer), offset, size);
}

}  // extern "C"

// The shim is in use: a large buffer made after another was let go gets that one's name.
TEST(ReusedBufferNames, ADeletedNameIsGivenAgain) {
    auto device = gpu::createSystemDefaultDevice();
    if (!device) GTEST_SKIP() << "no EGL device";
    const std::vector<uint8_t> bytes(1 << 20);
    const int before = names().reused;
    device->newBuffer(bytes.data(), bytes.size(), 0).reset();
    auto second = device->newBuffer(bytes.data(), bytes.size(), 0);
    EXPECT_GT(names().reused, before);
}
