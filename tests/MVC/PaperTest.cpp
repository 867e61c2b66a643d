// A drawing's paper: the sizes offered, a custom size as typed, and the paper an older drawing
// (kept before drawings had papers) gets from what is known of it.
#include "Keeping/Paper.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Calls the paper functions with plain values, so no window or canvas is needed. The names are
// compared as one list, which makes a missing, added or moved choice fail; the sizes below are
// then looked up by their place in that order.
TEST(PaperTest, TheChoicesAreTheOnesOfferedInTheirOrder) {
    QStringList names;
    for (const auto& choice : paperChoices()) names << choice.name;
    EXPECT_EQ(names, QStringList({"Screen", "Square 2048", "A4 at 150 dpi", "Letter at 150 dpi", "Custom"}));
    EXPECT_EQ(paperChoices()[1].size, (PaperSize{2048, 2048}));
    // 210 / 25.4 × 150 is 1240.2 and 297 / 25.4 × 150 is 1753.9, so the sides are rounded to the
    // nearest pixel.
    EXPECT_EQ(paperChoices()[2].size, (PaperSize{1240, 1754})) << "210 × 297 mm at 150 dpi";
    EXPECT_EQ(paperChoices()[3].size, (PaperSize{1275, 1650})) << "8.5 × 11 in at 150 dpi";
    EXPECT_EQ(screenPaper({1024, 768}, 1), (PaperSize{1024, 768}));
    EXPECT_EQ(screenPaper({390, 844}, 3), (PaperSize{1170, 2532}));
    // 1001 × 1.25 is 1251.25 and 601 × 1.25 is 751.25; rounding up would give 1252 × 752.
    EXPECT_EQ(screenPaper({1001, 601}, 1.25), (PaperSize{1251, 751}));
    // The limits apply after scaling: 20 × 2 = 40 is raised to 64 and 5000 × 2 = 10000 is cut to
    // 8192. Limiting first would give 128 for the width.
    EXPECT_EQ(screenPaper({20, 5000}, 2), (PaperSize{64, 8192})) << "within the sides a paper may have";
}

// Takes the sides as text. Spaces around a number are accepted, while a sign, fraction, exponent
// or a number too large for 64 bits is refused, not brought within the limits.
TEST(PaperTest, ACustomSizeIsTwoWholeNumbersFrom64To8192) {
    const QString refused = "Width and height must be whole numbers from 64 to 8192 pixels.";
    struct Case {
        const char* width;
        const char* height;
        std::optional<PaperSize> paper;
    } cases[] = {
        {"64", "8192", PaperSize{64, 8192}},
        {" 2048 ", "1536", PaperSize{2048, 1536}},
        {"63", "100", std::nullopt},
        {"100", "8193", std::nullopt},
        {"0", "0", std::nullopt},
        {"-100", "100", std::nullopt},
        {"", "100", std::nullopt},
        {"1e3", "100", std::nullopt},
        {"100.5", "100", std::nullopt},
        {"abc", "100", std::nullopt},
        {"99999999999999999999", "100", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        const CustomPaper made = customPaper(c.width, c.height);
        EXPECT_EQ(made.paper, c.paper);
        // The problem is empty exactly when there is a paper, and one message serves for every
        // refusal.
        EXPECT_EQ(made.problem, c.paper ? QString() : refused);
    }
}

// Sets no paper on the record, so paperOf has to work one out from the strokes, the scale and what
// the caller knows.
DrawingRecord olderRecord(std::vector<MLLine> lines, double scale = 1) {
    DrawingRecord record;
    record.contentScaleFactor = scale;
    DrawingElement strip;
    strip.lines = std::make_shared<const std::vector<MLLine>>(std::move(lines));
    record.elements.push_back(strip);
    return record;
}

TEST(PaperTest, AnOlderDrawingGetsThePaperItWasDrawnOnNeverSmallerThanWhatItHolds) {
    // Half the width of 10 reaches past the end point: 250 + 5 and 150 + 5.
    const MLLine line{{10, 10}, {250, 150}, 10, 2, std::nullopt};  // reaches 255 × 155 points
    struct Case {
        const char* label;
        DrawingRecord record;
        // Gives way to the record's own paper, and grows to hold strokes beyond it: 200 × 100
        // becomes 255 × 155.
        std::optional<PaperSize> keptScreen;
        QSizeF knownCanvas;
        // Empty only when the record is blank and nothing else is known. A record's own 20 × 12
        // stays below the usual 64, yet 16384 is still cut to 8192.
        std::optional<PaperSize> paper;
    } cases[] = {
        {"its own paper", [] { DrawingRecord r; r.paper = PaperSize{500, 400}; return r; }(), PaperSize{900, 900}, {}, PaperSize{500, 400}},
        {"its own small paper", [] { DrawingRecord r; r.paper = PaperSize{20, 12}; return r; }(), std::nullopt, {}, PaperSize{20, 12}},
        {"its own paper, larger than the app makes", [] { DrawingRecord r; r.paper = PaperSize{16384, 100}; return r; }(), std::nullopt, {},
         PaperSize{8192, 100}},
        {"the kept screen", olderRecord({line}), PaperSize{1024, 768}, {}, PaperSize{1024, 768}},
        {"strokes beyond the kept screen", olderRecord({line}), PaperSize{200, 100}, {}, PaperSize{255, 155}},
        {"no kept screen: as far as it draws", olderRecord({line}), std::nullopt, {}, PaperSize{255, 155}},
        {"at twice the scale", olderRecord({line}, 2), std::nullopt, {}, PaperSize{510, 310}},
        {"the canvas it was known to be drawn on", olderRecord({line}), std::nullopt, {400, 300}, PaperSize{400, 300}},
        {"a stroke far away", olderRecord({{{10, 10}, {1e6, 20}, 4, 2, std::nullopt}}), std::nullopt, {}, PaperSize{8192, 64}},
        {"blank, nothing known", DrawingRecord{}, std::nullopt, {}, std::nullopt},
        {"blank on a kept screen", DrawingRecord{}, PaperSize{800, 600}, {}, PaperSize{800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(paperOf(c.record, c.keptScreen, c.knownCanvas), c.paper);
    }
}

}  // namespace
