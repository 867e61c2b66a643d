#pragma once
// What the drawing screen shows while a drawing is being opened: paper white over the whole
// screen and a card in the middle, "Opening your drawing…" with a bar of how far it has come
// (it also keeps input off a drawing that is not there yet). Opening a large drawing
// keeps the GUI thread busy, so the card paints itself at once on every report instead of
// waiting for the event loop; it shows only once an opening has taken kShowAfterMs, so a
// quick one shows nothing.
#include <QElapsedTimer>
#include <QWidget>

namespace sketchpad {

class OpeningProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 500;
    static constexpr int kWidth = 280, kHeight = 92;  // the card

    explicit OpeningProgress(QWidget* parent);

    // 0 begins an opening, 1 ends it (the card hides); anything between is how far it is.
    void report(double fraction);
    double fraction() const { return fraction_; }
    // Shows at once, as a slow opening would (for pictures and tests).
    void showNow();

    // The same card for other slow work: its words, its name and its tooltip; whether it hides
    // the screen behind paper white (else the screen stays in sight under a faint shade); and
    // a bar that runs without a measure (busy) for work that cannot tell how far it is.
    void setMessage(const QString& text, const QString& accessibleName, const QString& toolTip);
    void setCoversScreen(bool covers) { covers_ = covers; }
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QElapsedTimer clock_;
    double fraction_ = 0;
    bool covers_ = true;
};

}  // namespace sketchpad
