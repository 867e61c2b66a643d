#pragma once
// A location on the local file system, written as a URL when asked.
#include <string>

struct FileURL {
    std::string path;  // absolute file-system path

    // "file://" and the path with every byte outside the unreserved set and '/'
    // percent-encoded, e.g. "file:///res/brushes/chalk%200.png".
    std::string absoluteString() const;

    friend bool operator==(const FileURL&, const FileURL&) = default;
};

// The URL of a file-system path.
inline FileURL fileURLWithPath(std::string path) { return FileURL{std::move(path)}; }
