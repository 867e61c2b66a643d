#pragma once
// The platform's rating prompt ("rate this app"), and the counter that asks for it on every
// fifth counted button action. The prompt itself is the platform's to show or to skip.
#include <memory>

namespace inkvale {

class RatingPrompt {
public:
    virtual ~RatingPrompt() = default;
    // Asks the platform to show its rating prompt. The platform may show nothing.
    virtual void requestReview() = 0;
};

// A desktop has no app store to rate in: requests are accepted and nothing is shown.
class DesktopRatingPrompt final : public RatingPrompt {
public:
    void requestReview() override {}
};

// The process-wide service (the desktop one unless replaced). nullptr restores the desktop
// one; returns the previous service.
std::shared_ptr<RatingPrompt> defaultRatingPrompt();
std::shared_ptr<RatingPrompt> setDefaultRatingPrompt(std::shared_ptr<RatingPrompt> prompt);

// The process-wide counter of counted button actions; it starts at 0.
extern int reviewPromptCounter;

// Counts one button action. When the count passes 4 it starts again at 0 and the rating
// prompt is requested, so every fifth counted action asks for it.
void countActionForReviewPrompt();

}  // namespace inkvale
