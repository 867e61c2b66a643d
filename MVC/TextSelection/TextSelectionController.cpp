#include "TextSelectionController.h"

#include "ui/Shell.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

using namespace inkvale;

TextSelectionController::TextSelectionController(QObject* parent) : ViewController(parent) {
    modalPresentationStyle = isPad() ? UIModalPresentationStyle::pageSheet : UIModalPresentationStyle::popover;
}

TextSelectionController::~TextSelectionController() {
    if (isViewLoaded()) rootView()->delegate = nullptr;
}

QSize TextSelectionController::preferredContentSizeFor(bool pad, QSize rootViewSize) {
    if (pad) return kPadContentSize;
    return {int(std::lround(kPhoneWidthFraction * rootViewSize.width())),
            int(std::lround(kPhoneHeightFraction * rootViewSize.height()))};
}

void TextSelectionController::viewDidLoad() {
    rootView()->delegate = this;
    // A text of more lines than the panel shows makes it taller (the window's edges stop it).
    connect(rootView(), &TextSelectionView::textHeightChanged, this, [this] {
        const QSize before = preferredContentSize;
        updatePreferredContentSize();
        if (preferredContentSize != before) preferredContentSizeDidChange();
    });
}

void TextSelectionController::updatePreferredContentSize() {
    const TextSelectionView* root = rootView();
    QWidget* window = window_ ? window_.data() : nullptr;
    QSize size = preferredContentSizeFor(root->padIdiom(), window ? window->size() : root->size());
    size.setHeight(std::max(size.height(), root->heightForText()));
    preferredContentSize = size;
}

void TextSelectionController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ViewControllerBase* presenter = presentingViewController()) window_ = presenter->view()->window();
    updatePreferredContentSize();
}

void TextSelectionController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Watched from now on, so a window resize updates the size before the panel is laid
    // out again (the last filter installed runs first).
    if (window_) window_->installEventFilter(this);
    rootView()->textView->setFocus();
}

bool TextSelectionController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) updatePreferredContentSize();
    return ViewController::eventFilter(watched, event);
}

void TextSelectionController::didAddTextWithImage(const QImage& image) {
    const std::shared_ptr<TextSelectionDelegate> receiver = delegate;  // this controller goes with the panel
    dismiss(true);
    if (receiver) receiver->didAddTextWithImage(image);
}
