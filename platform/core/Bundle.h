#pragma once
// The application bundle: a folder of resources found by name and type.
#include <optional>
#include <string>

namespace platform {

class Bundle {
public:
    explicit Bundle(std::string directory) : directory_(std::move(directory)) {}

    // The bundle the program runs with. Starts as the "resources" folder beside the
    // executable; hosts, tools and tests may point it elsewhere.
    static Bundle& main();

    const std::string& directory() const { return directory_; }
    void setDirectory(std::string directory) { directory_ = std::move(directory); }

    // Path of NAME.TYPE inside the bundle when that file exists, otherwise nothing.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

private:
    std::string directory_;
};

}  // namespace platform
