#include "SharedDevice.h"

#include "core/Bundle.h"
#include "gpu/Gpu.h"

#include <map>

namespace {
bool& availableFlag() {
    static bool available = true;
    return available;
}
}  // namespace

bool gpuAvailable() { return availableFlag(); }
void setGPUAvailableForTesting(bool available) { availableFlag() = available; }

std::shared_ptr<gpu::Device> sharedDevice() {
    // Deliberately never destroyed: GPU objects held by statics may outlive any exit order.
    static auto* device = new std::shared_ptr<gpu::Device>(gpu::createSystemDefaultDevice());
    return *device;
}

std::shared_ptr<gpu::Library> loadShaderLibrary(gpu::Device* device) {
    if (!device) return nullptr;
    auto path = platform::Bundle::main().pathForResource("default", "metallib");
    if (!path) return nullptr;
    // One parse per file and device; brushes load it for every pipeline they build.
    static std::map<std::pair<gpu::Device*, std::string>, std::shared_ptr<gpu::Library>> loaded;
    auto key = std::make_pair(device, *path);
    if (auto found = loaded.find(key); found != loaded.end()) return found->second;
    auto library = device->newLibraryWithFile(*path);
    if (library) loaded[key] = library;
    return library;
}
