#pragma once
// The text stamp panel's controller: a page sheet on a tablet, a popover on a phone. When
// the panel reports the rendered text it dismisses the panel and passes the image on to
// its own delegate (the drawing screen's controller, held strongly).
#include "View/TextSelectionView.h"
#include "ui/ViewController.h"

#include <QPointer>
#include <QSize>

#include <memory>

class TextSelectionController : public inkvale::ViewController<TextSelectionView>, public TextSelectionDelegate {
    Q_OBJECT
public:
    // Presented as a page sheet on a tablet and as a popover otherwise.
    explicit TextSelectionController(QObject* parent = nullptr);
    ~TextSelectionController() override;

    static constexpr QSize kPadContentSize{300, 300};
    static constexpr double kPhoneWidthFraction = 0.92;
    static constexpr double kPhoneHeightFraction = 0.5;

    std::shared_ptr<TextSelectionDelegate> delegate;

    // 300 × 300 on a tablet; otherwise 0.92 of the root view's width by half its height.
    static QSize preferredContentSizeFor(bool pad, QSize rootViewSize);

    // Dismisses the panel, then passes the image on.
    void didAddTextWithImage(const QImage& image) override;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The preferred size for the window the panel is shown in (the root view's size as a
    // full-screen view would have it).
    void updatePreferredContentSize();
    QPointer<QWidget> window_;
};
