// png-digest FILE...: the native PNG decoder's digest of each file, one "NAME DIGEST" line
// each (see web/PngDigest.h), for comparing with the browser build's decoder.
#include "../../web/PngDigest.h"

#include "core/Files.h"

#include <filesystem>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string digest;
        try {
            digest = pngDigest(platform::readFile(argv[i]));
        } catch (const platform::FileError& error) {
            std::fprintf(stderr, "png-digest: %s\n", error.what());
            return 1;
        }
        std::printf("%s %s\n", std::filesystem::path(argv[i]).filename().c_str(), digest.c_str());
    }
    return 0;
}
