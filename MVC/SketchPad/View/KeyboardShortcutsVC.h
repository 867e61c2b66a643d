#pragma once
// The "Keyboard shortcuts" sheet (F1 or "?"): every key and gesture of the drawing screen, one
// line each, made from the screen's key table, the one its shortcuts are registered from. A
// page sheet over the drawing; "Done", Escape or Return close it.
#include "ui/ViewController.h"

#include <QString>

#include <utility>
#include <vector>

class KeyboardShortcutsVC : public inkvale::ViewControllerBase {
    Q_OBJECT
public:
    static constexpr int kWidest = 480, kTallest = 600;  // points
    static constexpr int kMargin = 20;
    static constexpr int kSideBySideFrom = 440;  // narrower: each key above what it does

    // `entries`: the keys or gesture, and what they do.
    explicit KeyboardShortcutsVC(std::vector<std::pair<QString, QString>> entries, QSize window, QObject* parent = nullptr);

protected:
    QWidget* loadView() override;

private:
    std::vector<std::pair<QString, QString>> entries_;
};
