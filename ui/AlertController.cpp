#include "AlertController.h"

#include "Palette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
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

// The text with a break opportunity (a zero-width space) after each slash, backslash, dash,
// underscore and dot of a word too wide for `width` at `metrics`, so a long file name wraps.
QString breakableText(const QString& text, const QFontMetrics& metrics, int width) {
    QString result;
    const QStringList words = text.split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        QString word = words[i];
        if (metrics.horizontalAdvance(word) > width) {
            QString broken;
            for (const QChar c : word) {
                broken += c;
                if (QStringLiteral("/\\-_.").contains(c)) broken += QChar(0x200B);
            }
            word = broken;
        }
        if (i > 0) result += QLatin1Char(' ');
        result += word;
    }
    return result;
}

}  // namespace

const UIAlertAction* UIAlertController::defaultAction() const {
    if (actions_.size() == 1 && actions_.front().style != UIAlertActionStyle::destructive) return &actions_.front();
    for (const auto& action : actions_)
        if (action.style == UIAlertActionStyle::defaultStyle) return &action;
    for (const auto& action : actions_)
        if (action.style == UIAlertActionStyle::cancel) return &action;
    return nullptr;
}

UIAlertController::UIAlertController(QString title, QString message, UIAlertControllerStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {
    modalPresentationStyle =
        style == UIAlertControllerStyle::actionSheet ? UIModalPresentationStyle::popover : UIModalPresentationStyle::pageSheet;
}

UIAlertController* UIAlertController::make(QString title, QString message, UIAlertControllerStyle style) {
    return new UIAlertController(std::move(title), std::move(message), style);
}

void UIAlertController::addAction(UIAlertAction action) { actions_.push_back(std::move(action)); }

void UIAlertController::addTextField(QString name, QString text, std::function<bool(const QString&)> accepts,
                                     std::function<QString(const QString&)> refusal) {
    fieldName_ = std::move(name);
    fieldText_ = std::make_shared<QString>(std::move(text));
    accepts_ = std::move(accepts);
    refusal_ = std::move(refusal);
}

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
        if (!message_.isEmpty()) {
            QLabel* message = textLabel(message_, 13, false, sheet ? palette::mutedGrey() : Qt::black, root);
            message->setObjectName("alertMessage");
            message->setAccessibleName(message_);
            // A word wider than the widest card (a file's path) breaks at its separators.
            message->setText(breakableText(message_, QFontMetrics(message->font()), kWidestAlert - 2 * kTextPadding));
            header->addWidget(message);
        }
        column->addLayout(header);
    }
    QLabel* refusal = nullptr;
    if (fieldText_ && !sheet) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(kTextPadding, 0, kTextPadding, kTextPadding - 4);
        box->setSpacing(4);
        field_ = new QLineEdit(*fieldText_, root);
        field_->setObjectName("alertTextField");
        field_->setAccessibleName(fieldName_);
        field_->setToolTip(fieldName_);
        field_->setPlaceholderText(fieldName_);
        field_->selectAll();
        field_->setStyleSheet(QString("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 6px 8px; font-size: 15px;"
                                      " selection-background-color: %2; selection-color: white; }"
                                      "QLineEdit:focus { border-color: %2; }")
                                  .arg(palette::systemGray3().name(), palette::accent().name()));
        box->addWidget(field_);
        refusal = textLabel(QString(), 12, false, palette::destructive(), root);
        refusal->setObjectName("alertTextRefusal");
        refusal->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        refusal->setMinimumHeight(QFontMetrics(refusal->font()).height());
        box->addWidget(refusal);
        column->addLayout(box);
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

    if (!sheet) {
        // Return and Enter choose the default action, as a click on its button would.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* shortcut = new QShortcut(QKeySequence(key), root);
            shortcut->setContext(Qt::WindowShortcut);
            auto chooseDefault = [this] {
                const UIAlertAction* action = defaultAction();
                if (action && action->style == UIAlertActionStyle::defaultStyle && !fieldAccepted()) return;
                if (action) choose(*action);
            };
            connect(shortcut, &QShortcut::activated, this, chooseDefault);
            // A screen below may read Return too: the alert, on top, takes it.
            connect(shortcut, &QShortcut::activatedAmbiguously, this, chooseDefault);
        }
    }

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
    if (field_) {
        // The default-style buttons follow the field: a refused text cannot be chosen.
        auto follow = [this, root, refusal](const QString& text) {
            *fieldText_ = text;
            const bool accepted = fieldAccepted();
            for (const auto& action : actions_)
                if (action.style == UIAlertActionStyle::defaultStyle)
                    if (auto* button = root->findChild<QPushButton*>(action.title)) button->setEnabled(accepted);
            refusal->setText(accepted || !refusal_ ? QString() : refusal_(text));
        };
        connect(field_, &QLineEdit::textChanged, this, follow);
        follow(field_->text());
    }
    return root;
}

void UIAlertController::viewDidLoad() {
    int width = style_ == UIAlertControllerStyle::actionSheet ? kSheetWidth : kAlertWidth;
    if (style_ == UIAlertControllerStyle::alert) {
        // Wider, up to kWidestAlert, for the longest word of the message or the title.
        for (auto* label : view()->findChildren<QLabel*>()) {
            const QFontMetrics metrics(label->font());
            for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+"))))
                width = std::max(width, std::min(kWidestAlert, metrics.horizontalAdvance(word) + 2 * kTextPadding + 2));
        }
    }
    QLayout* layout = view()->layout();
    const int height = layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    preferredContentSize = QSize(width, height);
}

void UIAlertController::viewDidAppear(bool animated) {
    ViewControllerBase::viewDidAppear(animated);
    if (field_) field_->setFocus(Qt::OtherFocusReason);
}

void UIAlertController::choose(const UIAlertAction& action) {
    if (chosen_) return;
    if (action.style == UIAlertActionStyle::defaultStyle && !fieldAccepted()) return;
    chosen_ = true;
    // The handlers outlive this controller, which goes with the dismissal.
    if (!finished) return dismiss(true, action.handler);
    dismiss(true, [handler = action.handler, after = finished] {
        if (handler) handler();
        after();
    });
}

void UIAlertController::dismissByUser() {
    for (const auto& action : actions_)
        if (action.style == UIAlertActionStyle::cancel) return choose(action);
    if (!chosen_) {
        chosen_ = true;
        dismiss(true, finished);
    }
}

namespace {

// The top-level window an alert is shown in when there is no window to present it over.
class AlertWindow : public QWidget {
public:
    explicit AlertWindow(UIAlertController* alert) : alert_(alert) {
        setObjectName("alertWindow");
        setWindowTitle(QStringLiteral("Inkvale"));
        setAttribute(Qt::WA_DeleteOnClose);
        alert->setParent(this);
        QWidget* card = alert->view();  // loads it and sizes it
        setAccessibleName(alert->title().isEmpty() ? QStringLiteral("Inkvale") : alert->title());
        card->setParent(this);
        card->setAutoFillBackground(false);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Qt::white);
        setPalette(colours);
        setAutoFillBackground(true);
        const QSize size = alert->preferredContentSize.isEmpty() ? card->sizeHint() : alert->preferredContentSize;
        setFixedSize(size);
        card->setGeometry(rect());
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, [this] {
            if (alert_) alert_->cancel();
        });
        QPointer<AlertWindow> self(this);
        alert->finished = [self, after = std::move(alert->finished)] {
            if (after) after();
            if (self) {
                self->answered_ = true;
                self->close();
            }
        };
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!answered_ && alert_) {
            event->ignore();  // closes once the cancel action ran
            alert_->cancel();
            return;
        }
        QWidget::closeEvent(event);
    }

private:
    QPointer<UIAlertController> alert_;
    bool answered_ = false;
};

}  // namespace

QWidget* showAlertInOwnWindow(UIAlertController* alert) {
    auto* window = new AlertWindow(alert);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void runAlertInOwnWindow(UIAlertController* alert) {
    QEventLoop loop;
    QPointer<QWidget> window = showAlertInOwnWindow(alert);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (window) loop.exec();
}

}  // namespace inkvale
