/*
 * Keeps one shared haptics service in a function-local static, made on first use; holders of an
 * earlier pointer keep that object after a swap.
 */
#include "Haptics.h"

namespace inkvale {
namespace {
std::shared_ptr<Haptics>& current()
{
    static std::shared_ptr<Haptics> haptics = std::make_shared<DesktopHaptics>();
    return haptics;
}
} // namespace

std::shared_ptr<Haptics> defaultHaptics() { return current(); }

std::shared_ptr<Haptics> setDefaultHaptics(std::shared_ptr<Haptics> haptics)
{
    auto previous = current();
    current() = haptics ? std::move(haptics) : std::make_shared<DesktopHaptics>();
    return previous;
}

} // namespace inkvale
