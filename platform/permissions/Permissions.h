#pragma once
// The platform's answers about the camera and the photo library. Answers to requests may
// arrive on any thread; callers move what they show to the GUI thread themselves.
#include <functional>
#include <memory>
#include <string>

namespace inkvale {

// The platform's authorization states, with the platform's raw values.
enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3, limited = 4 };

const char* toString(AuthorizationStatus status);

class Permissions {
public:
    virtual ~Permissions() = default;

    virtual AuthorizationStatus cameraAuthorizationStatus() = 0;
    // Asks for video capture access; `answer` runs once, on any thread, with the grant.
    virtual void requestCameraAccess(std::function<void(bool granted)> answer) = 0;
    // Why the camera cannot be had, in the person's words, where no settings page can change it
    // (a desktop: no camera found, or the camera is busy); empty where the person can allow
    // access in the platform's settings.
    virtual std::string cameraRefusal() { return {}; }

    virtual AuthorizationStatus photoLibraryAuthorizationStatus() = 0;
    // Asks for photo-library access; `answer` runs once, on any thread, with the new state.
    virtual void requestPhotoLibraryAuthorization(std::function<void(AuthorizationStatus)> answer) = 0;
};

// A desktop: the photo library (the Pictures folder) is always authorized; the camera is
// authorized when the machine has one and denied otherwise. Requests answer at once, on
// the calling thread.
class DesktopPermissions final : public Permissions {
public:
    AuthorizationStatus cameraAuthorizationStatus() override;
    void requestCameraAccess(std::function<void(bool granted)> answer) override;
    std::string cameraRefusal() override;
    AuthorizationStatus photoLibraryAuthorizationStatus() override { return AuthorizationStatus::authorized; }
    void requestPhotoLibraryAuthorization(std::function<void(AuthorizationStatus)> answer) override;
};

// The process-wide service (the desktop one unless replaced). nullptr restores the desktop
// one; returns the previous service.
std::shared_ptr<Permissions> defaultPermissions();
std::shared_ptr<Permissions> setDefaultPermissions(std::shared_ptr<Permissions> permissions);

}  // namespace inkvale
