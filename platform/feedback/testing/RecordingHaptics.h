/*
 * Appends one text entry per call to a public list, which nothing here clears.
 */
#pragma once
// Test double: records every feedback request in order.

#include "Haptics.h"

#include <string>
#include <vector>

namespace inkvale {

class RecordingHaptics final : public Haptics {
public:
    void prepare() override { calls.push_back("prepare"); }
    void impactOccurred(ImpactStyle style) override
    {
        // Indexed by the enum's value, so keep ImpactStyle's order: heavy, 2, gives "impact
        // heavy".
        static const char* const names[] = {"impact light", "impact medium", "impact heavy"};
        calls.push_back(names[static_cast<int>(style)]);
    }
    void selectionChanged() override { calls.push_back("selection"); }

    std::vector<std::string> calls;
};

} // namespace inkvale
