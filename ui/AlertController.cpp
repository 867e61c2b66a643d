#include "AlertController.h"

#include "Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr int kTextPadding = 16;
constexpr int kButtonHeight = 44;

QFrame* separator(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFixedSize(vertical ? QSize(1, kButtonHeight) : QSize(QWIDGETSIZE_MAX, 1));
    if (!vertical) line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, palette::separator());
    line->setPalette(colours);
    return line;
}

QLabel* textLabel(const QString& text, int pixelSize, bool bold, QColor colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // titles and file names are shown as written, never as markup
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

}  // namespace

UIAlertController::UIAlertController(QString title, QString message, UIAlertControllerStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {
    modalPresentationStyle =
        style == UIAlertControllerStyle::actionSheet ? UIModalPresentationStyle::popover : UIModalPresentationStyle::pageSheet;
}

UIAlertController* UIAlertController::make(QString title, QString message, UIAlertControllerStyle style) {
    return new UIAlertController(std::move(title), std::move(message), style);
}

void UIAlertController::addAction(UIAlertAction action) { actions_.push_back(std::move(action)); }

QAbstractButton* UIAlertController::buttonForAction(const QString& title) {
    if (!isViewLoaded()) return nullptr;
    for (auto* button : view()->findChildren<QAbstractButton*>())
        if (button->accessibleName() == title) return button;
    return nullptr;
}

QWidget* UIAlertController::loadView() {
    auto* root = View::create<View>();
    root->setObjectName("alertView");
    root->setAccessibleName(title_);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const bool sheet = style_ == UIAlertControllerStyle::actionSheet;
    if (!title_.isEmpty() || !message_.isEmpty()) {
        auto* header = new QVBoxLayout;
        header->setContentsMargins(kTextPadding, kTextPadding + 4, kTextPadding, kTextPadding);
        header->setSpacing(4);
        if (!title_.isEmpty())
            header->addWidget(textLabel(title_, sheet ? 13 : 17, true, sheet ? palette::mutedGrey() : Qt::black, root));
        if (!message_.isEmpty()) header->addWidget(textLabel(message_, 13, false, sheet ? palette::mutedGrey() : Qt::black, root));
        column->addLayout(header);
    }

    // Cancel goes last in a list, and first (on the left) when an alert has two buttons.
    std::vector<const UIAlertAction*> order;
    for (const auto& action : actions_)
        if (action.style != UIAlertActionStyle::cancel) order.push_back(&action);
    for (const auto& action : actions_)
        if (action.style == UIAlertActionStyle::cancel) order.push_back(&action);
    const bool sideBySide = !sheet && order.size() == 2;
    if (sideBySide && order.back()->style == UIAlertActionStyle::cancel) std::swap(order[0], order[1]);

    auto makeButton = [&](const UIAlertAction& action) {
        auto* button = new QPushButton(QString(action.title).replace("&", "&&"), root);  // no mnemonics
        button->setObjectName(action.title);
        button->setAccessibleName(action.title);
        button->setToolTip(action.title);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(kButtonHeight);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QColor colour = action.style == UIAlertActionStyle::destructive ? palette::destructive() : palette::accent();
        button->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1; font-size: 17px; %2 }"
                                      "QPushButton:pressed { background: %3; }")
                                  .arg(colour.name(), action.style == UIAlertActionStyle::cancel ? "font-weight: bold;" : "",
                                       palette::systemGray6().name()));
        const QString title = action.title;
        connect(button, &QPushButton::clicked, this, [this, title] {
            for (const auto& candidate : actions_)
                if (candidate.title == title) return choose(candidate);
        });
        return button;
    };

    if (sideBySide) {
        column->addWidget(separator(root, false));
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(makeButton(*order[0]));
        row->addWidget(separator(root, true));
        row->addWidget(makeButton(*order[1]));
        column->addLayout(row);
    } else {
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 || !title_.isEmpty() || !message_.isEmpty()) column->addWidget(separator(root, false));
            column->addWidget(makeButton(*order[i]));
        }
    }
    return root;
}

void UIAlertController::viewDidLoad() {
    const int width = style_ == UIAlertControllerStyle::actionSheet ? kSheetWidth : kAlertWidth;
    QLayout* layout = view()->layout();
    const int height = layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    preferredContentSize = QSize(width, height);
}

void UIAlertController::choose(const UIAlertAction& action) {
    if (chosen_) return;
    chosen_ = true;
    // The handler outlives this controller, which goes with the dismissal.
    dismiss(true, action.handler);
}

void UIAlertController::dismissByUser() {
    for (const auto& action : actions_)
        if (action.style == UIAlertActionStyle::cancel) return choose(action);
    if (!chosen_) {
        chosen_ = true;
        dismiss(true);
    }
}

}  // namespace inkvale
