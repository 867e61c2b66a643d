/*
 * Keeps one shared rating prompt for the process, lets callers swap it, and passes every fifth
 * counted action on to whichever prompt is installed at that moment.
 */
#include "RatingPrompt.h"

namespace inkvale {
namespace {
std::shared_ptr<RatingPrompt>& current() {
    static std::shared_ptr<RatingPrompt> prompt = std::make_shared<DesktopRatingPrompt>();
    return prompt;
}
}  // namespace

int reviewPromptCounter = 0;

std::shared_ptr<RatingPrompt> defaultRatingPrompt() { return current(); }

std::shared_ptr<RatingPrompt> setDefaultRatingPrompt(std::shared_ptr<RatingPrompt> prompt) {
    auto previous = current();
    current() = prompt ? std::move(prompt) : std::make_shared<DesktopRatingPrompt>();
    return previous;
}

void countActionForReviewPrompt() {
    reviewPromptCounter += 1;
    if (reviewPromptCounter > 4) {
        // Reset before the request, so a prompt that reads the counter already sees 0.
        reviewPromptCounter = 0;
        current()->requestReview();
    }
}

}  // namespace inkvale
