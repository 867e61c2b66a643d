/*
 * Answers permission questions on a desktop by looking at the hardware: camera status, request and
 * refusal text all depend on whether Qt lists a video input. The getter and setter at the end
 * share one function-local static holding the service in use.
 */
#include "Permissions.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace inkvale {
namespace {
// Returns a reference so the setter can assign through it; the desktop service is built on first
// use.
std::shared_ptr<Permissions>& current() {
    static std::shared_ptr<Permissions> permissions = std::make_shared<DesktopPermissions>();
    return permissions;
}
}  // namespace

const char* toString(AuthorizationStatus status) {
    switch (status) {
        case AuthorizationStatus::notDetermined: return "not determined";
        case AuthorizationStatus::restricted: return "restricted";
        case AuthorizationStatus::denied: return "denied";
        case AuthorizationStatus::authorized: return "authorized";
        case AuthorizationStatus::limited: return "limited";
    }
    // Reached only by a value outside the enum, such as a cast 7.
    return "unknown";
}

AuthorizationStatus DesktopPermissions::cameraAuthorizationStatus() {
    // Asked afresh on each call, so plugging in a camera can turn denied into authorized.
    return QMediaDevices::videoInputs().isEmpty() ? AuthorizationStatus::denied : AuthorizationStatus::authorized;
}

void DesktopPermissions::requestCameraAccess(std::function<void(bool granted)> answer) {
    // Calling an empty std::function would throw, hence the test.
    if (answer) answer(cameraAuthorizationStatus() == AuthorizationStatus::authorized);
}

std::string DesktopPermissions::cameraRefusal() {
    if (QMediaDevices::videoInputs().isEmpty()) return "No camera was found on this computer.";
    return "The camera could not be started. It may be in use by another app.";
}

void DesktopPermissions::requestPhotoLibraryAuthorization(std::function<void(AuthorizationStatus)> answer) {
    if (answer) answer(photoLibraryAuthorizationStatus());
}

std::shared_ptr<Permissions> defaultPermissions() { return current(); }

std::shared_ptr<Permissions> setDefaultPermissions(std::shared_ptr<Permissions> permissions) {
    // A copy, not a reference, or the assignment below would replace what is returned.
    auto previous = current();
    current() = permissions ? std::move(permissions) : std::make_shared<DesktopPermissions>();
    return previous;
}

}  // namespace inkvale
