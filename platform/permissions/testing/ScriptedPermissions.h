#pragma once
// Test double: answers whatever the test sets, either at once on the calling thread or
// from a thread of its own (as a platform answering on another queue does).
#include "permissions/Permissions.h"

#include <atomic>
#include <thread>
#include <vector>

namespace inkvale {

class ScriptedPermissions final : public Permissions {
public:
    ~ScriptedPermissions() override { join(); }

    AuthorizationStatus camera = AuthorizationStatus::notDetermined;
    bool cameraGrant = false;  // the answer to a camera request
    std::string cameraRefusalText;  // what a desktop would say; empty as a phone
    AuthorizationStatus library = AuthorizationStatus::notDetermined;
    AuthorizationStatus libraryAnswer = AuthorizationStatus::authorized;  // the answer to a library request
    bool answerOnOtherThread = false;
    std::atomic<int> cameraRequests{0}, libraryRequests{0};

    AuthorizationStatus cameraAuthorizationStatus() override { return camera; }
    void requestCameraAccess(std::function<void(bool)> answer) override {
        cameraRequests += 1;
        deliver([answer = std::move(answer), grant = cameraGrant] { answer(grant); });
    }
    std::string cameraRefusal() override { return cameraRefusalText; }
    AuthorizationStatus photoLibraryAuthorizationStatus() override { return library; }
    void requestPhotoLibraryAuthorization(std::function<void(AuthorizationStatus)> answer) override {
        libraryRequests += 1;
        deliver([answer = std::move(answer), status = libraryAnswer] { answer(status); });
    }

    // Waits for the answers given on other threads.
    void join() {
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
        threads_.clear();
    }

private:
    void deliver(std::function<void()> work) {
        if (answerOnOtherThread) threads_.emplace_back(std::move(work));
        else work();
    }
    std::vector<std::thread> threads_;
};

}  // namespace inkvale
