#pragma once
// Helpers for tests that feed the system hostile input: hand-made PNG files and a child
// process whose address space is capped, so an input that would allocate gigabytes fails
// the test instead of the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace hostile {

// AddressSanitizer maps terabytes of shadow memory up front, so a cap on the address space
// says nothing there: tests that cap it are skipped in sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

inline void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// One PNG chunk; `declaredLength` lets a chunk claim more data than it carries.
inline void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data,
                  int64_t declaredLength = -1) {
    put32(out, uint32_t(declaredLength < 0 ? int64_t(data.size()) : declaredLength));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(out.size() - typeAt))));
}

// Signature and header of an 8-bit RGBA image of the given size.
inline std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    return png;
}

// The virtual memory this process maps now, in bytes.
inline uint64_t mappedBytes() {
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

// Runs `body` in a child process that may map at most `extraBytes` more than now and
// returns its exit code (body's result), or -signal when it died (an allocation failure
// that ends in an uncaught std::bad_alloc aborts).
inline int inBoundedChild(uint64_t extraBytes, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t limit = rlim_t(mappedBytes() + extraBytes);
        const rlimit cap{limit, limit};
        setrlimit(RLIMIT_AS, &cap);
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace hostile
