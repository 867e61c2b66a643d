#pragma once
// Test double: counts the rating prompts requested. Install it with setDefaultRatingPrompt
// and reset `reviewPromptCounter` to 0 before counting.
#include "services/RatingPrompt.h"

namespace inkvale {

class CountingRatingPrompt final : public RatingPrompt {
public:
    void requestReview() override { requests += 1; }
    int requests = 0;
};

}  // namespace inkvale
