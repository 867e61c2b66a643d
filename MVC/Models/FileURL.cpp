/*
 * Writes a path as a file URL byte by byte, so a multi-byte UTF-8 character becomes several
 * escapes.
 */
#include "FileURL.h"

#include <cctype>

std::string FileURL::absoluteString() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    url.reserve(url.size() + path.size());
    // Unsigned, because std::isalnum and the kHex index need non-negative values.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}
