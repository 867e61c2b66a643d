/*
 * Moves a tool's size, opacity and colour between QSettings and a ToolSetting, and steps sizes and
 * opacities. kept() starts from the tool's defaults and replaces each field separately, so one
 * unreadable entry does not cost the others. keep() clamps to the same limits that kept() checks.
 * The stepping functions hold no state: they take a value and return the next one.
 */
#include "ToolSettings.h"

#include <QColor>
#include <QSettings>

#include <algorithm>
#include <array>
#include <cmath>

namespace toolsettings {

namespace {

constexpr std::array<double, 20> kSizeSteps{1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100};

QString key(BrushSelectionType type, const char* field) {
    return QStringLiteral("%1/%2/%3").arg(kSettingsGroup, toolName(type), field);
}

// A kept number, when it reads as one within [low, high].
std::optional<double> keptNumber(const QSettings& settings, const QString& name, double low, double high) {
    // Missing entries and text that is not a number leave ok false. "nan" does parse, and NaN
    // fails both range comparisons, so isfinite has to turn it away.
    bool ok = false;
    const double value = settings.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

// These names are part of the stored keys (the pen's size is under "tools/pen/size"), so changing
// one loses what users have kept.
QString toolName(BrushSelectionType type) {
    switch (type) {
        case BrushSelectionType::pencil: return QStringLiteral("pencil");
        case BrushSelectionType::crayon: return QStringLiteral("crayon");
        case BrushSelectionType::pen: return QStringLiteral("pen");
        case BrushSelectionType::brush: return QStringLiteral("brush");
        case BrushSelectionType::eraser: return QStringLiteral("eraser");
        case BrushSelectionType::shape: return QStringLiteral("shape");
    }
    return QStringLiteral("pencil");
}

ToolSetting kept(BrushSelectionType type) {
    const ToolDefaults defaults = toolDefaults(type);
    ToolSetting setting{defaults.size, defaults.opacity, platform::Color::black()};
    if (type == BrushSelectionType::shape) return setting;
    const QSettings settings;
    if (auto size = keptNumber(settings, key(type, "size"), kMinSize, kMaxSize)) setting.size = *size;
    if (auto opacity = keptNumber(settings, key(type, "opacity"), kMinOpacity, kMaxOpacity)) setting.opacity = *opacity;
    if (type != BrushSelectionType::eraser) {
        const QColor colour = QColor::fromString(settings.value(key(type, "colour")).toString());
        // Alpha is fixed at 1 because opacity is kept in its own field.
        if (colour.isValid()) setting.colour = {colour.redF(), colour.greenF(), colour.blueF(), 1};
    }
    return setting;
}

void keep(BrushSelectionType type, const ToolSetting& setting) {
    if (type == BrushSelectionType::shape) return;
    QSettings settings;
    settings.setValue(key(type, "size"), std::clamp(setting.size, kMinSize, kMaxSize));
    settings.setValue(key(type, "opacity"), std::clamp(setting.opacity, kMinOpacity, kMaxOpacity));
    if (type == BrushSelectionType::eraser) return;
    double r = 0, g = 0, b = 0, a = 1;
    // When the components cannot be read, the colour stored earlier stays.
    if (setting.colour.getRed(r, g, b, a))
        settings.setValue(key(type, "colour"),
                          QColor::fromRgbF(float(std::clamp(r, 0.0, 1.0)), float(std::clamp(g, 0.0, 1.0)), float(std::clamp(b, 0.0, 1.0)))
                              .name(QColor::HexRgb)
                              .toUpper());
}

double largerSize(double size) {
    // The tolerance stops a size a hair below a step from returning that same step: 6 gives 8, and
    // so does 7.
    for (double step : kSizeSteps)
        if (step > size + 1e-9) return step;
    return kMaxSize;
}

double smallerSize(double size) {
    for (auto it = kSizeSteps.rbegin(); it != kSizeSteps.rend(); ++it)
        if (*it < size - 1e-9) return *it;
    return kMinSize;
}

double moreOpaque(double opacity) {
    // Rounding to hundredths stops binary error building up over repeated steps: 0.7 + 0.1 comes
    // out just under 0.8 and is stored as 0.8.
    return std::clamp(std::round((opacity + kOpacityStep) * 100) / 100, kMinOpacity, kMaxOpacity);
}

double lessOpaque(double opacity) {
    return std::clamp(std::round((opacity - kOpacityStep) * 100) / 100, kMinOpacity, kMaxOpacity);
}

}  // namespace toolsettings
