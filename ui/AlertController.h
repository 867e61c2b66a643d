#pragma once
// Alerts and action sheets: a title, an optional message and a list of actions, each a
// button that dismisses the alert and then runs its handler.
#include "ViewController.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLineEdit;

namespace inkvale {

enum class UIAlertActionStyle { defaultStyle, cancel, destructive };
enum class UIAlertControllerStyle { actionSheet, alert };

struct UIAlertAction {
    QString title;
    UIAlertActionStyle style = UIAlertActionStyle::defaultStyle;
    std::function<void()> handler;  // may be empty
};

// An alert is a centred card over the dimmed window (presented as a page sheet sized to
// its content: it grows wider, up to kWidestAlert, for a word that does not fit, and as tall
// as its text needs); an action sheet is a popover at the anchor its presenter gives. Escape,
// and a click outside an action sheet's popover, choose the cancel action when there is
// one and otherwise just dismiss. Return and Enter choose the alert's default action.
class UIAlertController : public ViewControllerBase {
    Q_OBJECT
public:
    static constexpr int kAlertWidth = 270;
    static constexpr int kSheetWidth = 304;
    static constexpr int kWidestAlert = 420;

    static UIAlertController* make(QString title, QString message, UIAlertControllerStyle style);

    // Adds a button below the ones before it; call before presenting.
    void addAction(UIAlertAction action);
    const std::vector<UIAlertAction>& actions() const { return actions_; }
    QString title() const { return title_; }
    QString message() const { return message_; }
    UIAlertControllerStyle preferredStyle() const { return style_; }

    // The button of the action with this title (nothing before the view is loaded).
    QAbstractButton* buttonForAction(const QString& title);
    // What Return chooses: the only action; else the first of the default style; else the
    // cancel action; nothing for an alert without actions. A destructive action is never it.
    const UIAlertAction* defaultAction() const;
    // What Escape and a click outside choose: the cancel action, else just a dismissal.
    void cancel() { dismissByUser(); }

    // Runs once the alert was answered, after the chosen action's handler (an alert in a
    // window of its own closes its window then).
    std::function<void()> finished;

    // A text field under the message (an alert's), starting with `text` selected and named
    // `name` for screen readers. While `accepts` refuses its text, the default-style actions
    // are disabled, Return chooses nothing and `refusal(text)` is shown under the field. The
    // handlers run after the alert has gone: they read the text from textFieldText().
    void addTextField(QString name, QString text, std::function<bool(const QString&)> accepts = {},
                      std::function<QString(const QString&)> refusal = {});
    // The field's text as it stands (shared, so it outlives the alert); nothing without a field.
    std::shared_ptr<const QString> textFieldText() const { return fieldText_; }
    QLineEdit* textField() const { return field_; }

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void dismissByUser() override;

private:
    UIAlertController(QString title, QString message, UIAlertControllerStyle style);
    void choose(const UIAlertAction& action);

    QString title_;
    QString message_;
    UIAlertControllerStyle style_;
    std::vector<UIAlertAction> actions_;
    bool chosen_ = false;  // one choice per alert, however fast the clicks come
    // The text field, when there is one.
    QString fieldName_;
    std::shared_ptr<QString> fieldText_;
    std::function<bool(const QString&)> accepts_;
    std::function<QString(const QString&)> refusal_;
    QLineEdit* field_ = nullptr;
    bool fieldAccepted() const { return !fieldText_ || !accepts_ || accepts_(*fieldText_); }
};

// An alert in a window of its own, for what must be said when there is no window to show it
// over (before the app's window is made, or by a part that has none). The window is the
// card, titled "Inkvale", and closes once an action is chosen, Escape is pressed or the
// window manager closes it (which chooses the cancel action). Takes the alert; returns the
// window, which deletes itself when closed.
QWidget* showAlertInOwnWindow(UIAlertController* alert);
// The same, waiting in an event loop of its own until the alert was answered.
void runAlertInOwnWindow(UIAlertController* alert);

}  // namespace inkvale
