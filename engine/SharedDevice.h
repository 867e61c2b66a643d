#pragma once
// Engine-wide GPU state: the availability flag, the process's one device, and the loader
// of the shader library.
#include <memory>

namespace gpu { class Device; class Library; }

// True when the engine runs on a usable GPU. Builds for machines without one set it false;
// tests may turn it off to exercise that path.
bool gpuAvailable();
void setGPUAvailableForTesting(bool available);

// The process's one GPU device, made on first use and kept for the life of the process;
// nothing when no device can be made.
std::shared_ptr<gpu::Device> sharedDevice();

// The bundle's "default" library of type "metallib" for the device; nothing when the
// resource is missing or does not load (nothing is reported).
std::shared_ptr<gpu::Library> loadShaderLibrary(gpu::Device* device);
