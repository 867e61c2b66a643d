#pragma once
// "New drawing": a card that asks for the new drawing's paper. "Screen" (the window's size at
// the screen's pixel ratio) is chosen at first; "Square 2048", "A4 at 150 dpi" and "Letter at
// 150 dpi" are fixed sizes; "Custom" takes a width and a height from 64 to 8192 pixels and
// refuses anything else with a message. "Create" (or Return) makes the drawing, "Cancel" (or
// Escape) makes nothing.
#include "Keeping/Paper.h"
#include "ui/ViewController.h"

#include <QSize>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class NewDrawingSheet : public inkvale::ViewControllerBase {
    Q_OBJECT
public:
    // Makes the drawing on the paper (pixels, at `contentScale` pixels a point); returns why it
    // could not (shown on the card, which stays), or nothing (the card closes).
    using Create = std::function<QString(PaperSize paper, double contentScale)>;
    // `window` is the window's size in points, `pixelRatio` its screen's.
    NewDrawingSheet(QSize window, double pixelRatio, Create create);
    // Runs once the card has closed after a drawing was made.
    std::function<void()> afterCreating;

    // The parts a person uses (also reached by the tests).
    QRadioButton* choice(const QString& name) const;
    QLineEdit* widthField = nullptr;
    QLineEdit* heightField = nullptr;
    QPushButton* createButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* problem = nullptr;
    // What "Create" would make now: the paper, or why there is none.
    CustomPaper chosenPaper() const;
    // As "Create" does.
    void confirm();

protected:
    QWidget* loadView() override;
    void viewDidAppear(bool animated) override;

private:
    PaperSize screen_;
    double pixelRatio_;
    Create create_;
    std::vector<QRadioButton*> choices_;
};
