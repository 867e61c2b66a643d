#pragma once
// Closing the main window writes the open drawing first. When that write fails the window
// stays open and an alert says why: the person can make room and close it again (nothing is
// lost), or quit anyway, without the strokes that could not be saved.
#include <QObject>
#include <QPointer>

#include <functional>

class DrawingKeeper;
class QWidget;

namespace inkvale {

class ViewControllerBase;

class QuitGuard : public QObject {
    Q_OBJECT
public:
    explicit QuitGuard(DrawingKeeper& keeper, QObject* parent = nullptr);

    // Guards closing this window (the app quits when its last window closes); the alert is
    // presented over what `root` (the window's root screen, asked at the time) presents.
    void watch(QWidget* window, std::function<ViewControllerBase*()> root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Presents the alert; false when there is no screen to present it on.
    bool tell(QWidget* window, const QString& why);

    QPointer<DrawingKeeper> keeper_;
    QPointer<QWidget> window_;
    std::function<ViewControllerBase*()> root_;
    bool letGo_ = false;  // the person chose to quit without saving
};

}  // namespace inkvale
