/*
 * Works out how large a drawing's paper is, in pixels, and which sizes a person may choose. A
 * record that names its paper is believed; for others paperOf takes the largest of what was drawn,
 * the kept screen and the known canvas, side by side. Drawn extents are in points and become
 * pixels through paperScale, which replaces an unusable scale with the fallback.
 */
#include "Paper.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Content scales a canvas is drawn at (the screens there are).
constexpr double kMinScale = 0.25, kMaxScale = 16;

int clampSide(double pixels) {
    // Infinity and NaN are caught before the cast, since converting them to int is undefined.
    if (!std::isfinite(pixels)) return kMostPaperSide;
    // Rounded up so that a partly covered pixel still fits: 1000.2 becomes 1001.
    return int(std::clamp(std::ceil(pixels), double(kLeastPaperSide), double(kMostPaperSide)));
}

void grow(double& right, double& bottom, double x, double y) {
    right = std::max(right, x);
    bottom = std::max(bottom, y);
}

void growBy(const std::vector<DrawingElement>& elements, double& right, double& bottom) {
    for (const auto& element : elements) {
        switch (element.type) {
            case DrawingElement::Type::strip:
                if (element.lines)
                    for (const MLLine& line : *element.lines) {
                        const double r = line.pointSize / 2;
                        grow(right, bottom, std::max(line.begin.x, line.end.x) + r, std::max(line.begin.y, line.end.y) + r);
                    }
                break;
            case DrawingElement::Type::chartlet: {
                // The turned stamp fits in the circle around its corners.
                const double r = std::hypot(element.size.width, element.size.height) / 2;
                // A 30 × 40 stamp has a diagonal of 50, so centred at x = 100 it reaches at most
                // 125, whatever its angle.
                grow(right, bottom, element.center.x + r, element.center.y + r);
                break;
            }
            case DrawingElement::Type::group: growBy(element.members, right, bottom); break;
            // A clear takes nothing back: what was drawn before it still counts towards the
            // extent.
            case DrawingElement::Type::clear: break;
        }
    }
}

}  // namespace

bool isChoosablePaper(PaperSize paper) {
    return paper.width >= kLeastPaperSide && paper.width <= kMostPaperSide && paper.height >= kLeastPaperSide &&
           paper.height <= kMostPaperSide;
}

const std::vector<PaperChoice>& paperChoices() {
    // A4 is 210 × 297 mm and Letter 8.5 × 11 in: at 150 dots an inch, to the nearest pixel.
    static const std::vector<PaperChoice> choices{
        {PaperChoice::Kind::screen, QStringLiteral("Screen"), {}, QStringLiteral("The size of this window")},
        {PaperChoice::Kind::fixed, QStringLiteral("Square 2048"), {2048, 2048}, QStringLiteral("2048 × 2048 pixels")},
        {PaperChoice::Kind::fixed, QStringLiteral("A4 at 150 dpi"), {1240, 1754}, QStringLiteral("1240 × 1754 pixels")},
        {PaperChoice::Kind::fixed, QStringLiteral("Letter at 150 dpi"), {1275, 1650}, QStringLiteral("1275 × 1650 pixels")},
        {PaperChoice::Kind::custom, QStringLiteral("Custom"), {}, QStringLiteral("Any width and height from 64 to 8192 pixels")},
    };
    return choices;
}

PaperSize screenPaper(QSize windowPoints, double pixelRatio) {
    const double ratio = pixelRatio > 0 && std::isfinite(pixelRatio) ? pixelRatio : 1;
    // Cut to whole pixels, as the canvas's targets are.
    auto side = [&](int points) {
        // At a ratio of 1.25, 1001 points make 1251.25 pixels and are cut to 1251.
        return std::clamp(int(points * ratio), kLeastPaperSide, kMostPaperSide);
    };
    return {side(windowPoints.width()), side(windowPoints.height())};
}

CustomPaper customPaper(const QString& width, const QString& height) {
    // At most nine digits, so toInt below cannot overflow; signs, decimals and empty text do not
    // match.
    static const QRegularExpression whole(QStringLiteral("^\\s*\\d{1,9}\\s*$"));
    const QString problem = QStringLiteral("Width and height must be whole numbers from %1 to %2 pixels.")
                                .arg(kLeastPaperSide)
                                .arg(kMostPaperSide);
    if (!whole.match(width).hasMatch() || !whole.match(height).hasMatch()) return {std::nullopt, problem};
    const PaperSize paper{width.trimmed().toInt(), height.trimmed().toInt()};
    if (!isChoosablePaper(paper)) return {std::nullopt, problem};
    return {paper, {}};
}

double paperScale(const DrawingRecord& record, double fallback) {
    const double scale = record.contentScaleFactor;
    return std::isfinite(scale) && scale >= kMinScale && scale <= kMaxScale ? scale : fallback;
}

QSizeF drawnExtent(const DrawingRecord& record) {
    double right = 0, bottom = 0;
    growBy(record.elements, right, bottom);
    // The element still being drawn is held apart from the finished ones, so it is measured
    // separately.
    if (record.currentElement) growBy({*record.currentElement}, right, bottom);
    return {right, bottom};
}

std::optional<PaperSize> paperOf(const DrawingRecord& record, std::optional<PaperSize> keptScreen, QSizeF knownCanvasPoints) {
    // Only the upper limit is applied here, so a recorded paper smaller than the least choosable
    // side keeps its size.
    if (record.paper)
        return PaperSize{std::min(record.paper->width, kMostPaperSide), std::min(record.paper->height, kMostPaperSide)};
    const double scale = paperScale(record);
    const QSizeF drawn = drawnExtent(record);
    // Drawn to 500 × 900 points at scale 2 gives 1000 × 1800; a kept screen of 1600 × 1200 then
    // widens it to 1600 × 1800. The kept screen is already in pixels, while the known canvas is in
    // points and has to be scaled.
    double width = std::max(0.0, drawn.width() * scale), height = std::max(0.0, drawn.height() * scale);
    if (keptScreen && !keptScreen->isEmpty()) grow(width, height, keptScreen->width, keptScreen->height);
    if (!knownCanvasPoints.isEmpty()) grow(width, height, knownCanvasPoints.width() * scale, knownCanvasPoints.height() * scale);
    // One positive side is enough to give a paper; clampSide raises the other to the least side.
    if (!(width > 0) && !(height > 0)) return std::nullopt;
    return PaperSize{clampSide(width), clampSide(height)};
}
