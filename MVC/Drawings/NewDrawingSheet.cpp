/*
 * Builds the "New drawing" card and keeps it open until a drawing has been made or the person
 * cancels. loadView lays out one radio button for each entry of paperChoices() and stores them in
 * choices_ in the same order, so chosenPaper can go from the checked button back to its entry by
 * index. confirm takes that paper, hands it with the pixel ratio to the create_ callback, and
 * either shows the returned reason in the problem label or dismisses the card with afterCreating.
 * The field, button and label pointers stay null until loadView has run.
 */
#include "NewDrawingSheet.h"

#include "ui/Palette.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace inkvale;

namespace {

// One choice: the radio button with the name, and what it makes beside it; a press anywhere on
// the row chooses it.
class ChoiceRow : public QWidget {
public:
    ChoiceRow(QRadioButton* radio, const QString& detail, QWidget* parent) : QWidget(parent), radio_(radio) {
        setObjectName("paperChoiceRow");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        // The radio button arrives without a parent; from here on the row owns it and deletes it.
        radio->setParent(this);
        row->addWidget(radio);
        row->addStretch();
        auto* label = new QLabel(detail, this);
        label->setObjectName("paperChoiceDetail");
        label->setAccessibleName(detail);
        label->setToolTip(radio->toolTip());
        label->setStyleSheet(QString("color: %1; font-size: 13px;").arg(palette::mutedGrey().name()));
        row->addWidget(label);
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A release counts while the pointer is still over the row, so dragging off before letting go
    // leaves the choice as it was. Choosing a row that is already checked changes nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint())) radio_->setChecked(true);
        event->accept();
    }
    // Accepting the press makes this row the mouse grabber, so the release comes here. QWidget's
    // own handler ignores the press, which would pass it and the release on to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    QRadioButton* radio_;
};

// The object name hangs on the exact text "Width"; any other name gives "paperHeight". The field
// has no validator, so it takes any text, and customPaper judges it when the paper is asked for.
QLineEdit* sideField(const QString& name, const QString& tip, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name == "Width" ? "paperWidth" : "paperHeight");
    field->setAccessibleName(name);
    field->setToolTip(tip);
    field->setPlaceholderText(name);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(88);
    field->setStyleSheet(QString("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 5px 6px; font-size: 15px; }"
                                 "QLineEdit:focus { border-color: %2; } QLineEdit:disabled { color: %3; }")
                             .arg(palette::systemGray3().name(), palette::accent().name(), palette::mutedGrey().name()));
    return field;
}

QPushButton* cardButton(const QString& text, const QString& tip, bool main, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setToolTip(tip);
    b->setFixedHeight(36);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(main ? QString("QPushButton { background: %1; color: white; border: none; border-radius: 10px; font-size: 15px;"
                                    " font-weight: 600; } QPushButton:disabled { background: %2; }")
                                .arg(palette::accent().name(), palette::systemGray4().name())
                          : QString("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; font-size: 15px; }")
                                .arg(palette::systemGray6().name(), palette::accent().name()));
    return b;
}

}  // namespace

// A ratio of zero or less is kept as 1, so create_ gets a positive scale.
NewDrawingSheet::NewDrawingSheet(QSize window, double pixelRatio, Create create)
    : screen_(screenPaper(window, pixelRatio)), pixelRatio_(pixelRatio > 0 ? pixelRatio : 1), create_(std::move(create)) {
    modalPresentationStyle = UIModalPresentationStyle::pageSheet;
    preferredContentSize = QSize(340, 398);
}

// Everything made here hangs under root, and the connections use root as their context, so they
// end when root is deleted.
QWidget* NewDrawingSheet::loadView() {
    auto* root = new QWidget;
    root->setObjectName("NewDrawingSheet");
    root->setAutoFillBackground(true);
    QPalette colours = root->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::Highlight, palette::accent());
    root->setPalette(colours);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(0);

    auto* heading = new QLabel(QStringLiteral("New drawing"), root);
    heading->setAccessibleName(heading->text());
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet("font-size: 17px; font-weight: 600;");
    column->addWidget(heading);
    column->addSpacing(4);
    auto* under = new QLabel(QStringLiteral("Choose the size of the paper"), root);
    under->setAccessibleName(under->text());
    under->setAlignment(Qt::AlignCenter);
    under->setStyleSheet(QString("color: %1; font-size: 13px;").arg(palette::mutedGrey().name()));
    column->addWidget(under);
    column->addSpacing(10);

    // Qt makes radio buttons exclusive by themselves only among siblings, and here each sits in
    // its own ChoiceRow. The group is what unchecks the old choice when a new one is made.
    auto* group = new QButtonGroup(root);
    for (const PaperChoice& c : paperChoices()) {
        auto* radio = new QRadioButton(c.name);
        radio->setObjectName("paperChoice");
        radio->setAccessibleName(c.name);
        QString detail = c.detail;
        // The screen entry's own detail is replaced by the real size: a screen_ of 2560 by 1600
        // reads "2560 × 1600 pixels".
        if (c.kind == PaperChoice::Kind::screen) detail = QStringLiteral("%1 × %2 pixels").arg(screen_.width).arg(screen_.height);
        // The limits are plain text here, in the tooltip below and in those of the two fields.
        // None of these enforces them, so a change of the range has to reach these texts as well
        // as customPaper.
        if (c.kind == PaperChoice::Kind::custom) detail = QStringLiteral("64 to 8192 pixels");
        radio->setToolTip(c.kind == PaperChoice::Kind::screen ? QStringLiteral("The size of this window: %1").arg(detail)
                          : c.kind == PaperChoice::Kind::custom ? QStringLiteral("A width and a height of your own, 64 to 8192 pixels")
                                                                : c.name + QStringLiteral(": ") + detail);
        radio->setStyleSheet("QRadioButton { font-size: 15px; spacing: 10px; }");
        group->addButton(radio);
        choices_.push_back(radio);
        column->addWidget(new ChoiceRow(radio, detail, root));
    }
    // Needs at least one entry in paperChoices(). The first is the starting choice, whatever its
    // kind.
    choices_.front()->setChecked(true);

    // The custom size, under its choice.
    auto* sides = new QHBoxLayout;
    sides->setContentsMargins(12, 4, 12, 0);
    sides->setSpacing(8);
    widthField = sideField(QStringLiteral("Width"), QStringLiteral("The paper's width in pixels, 64 to 8192"), root);
    heightField = sideField(QStringLiteral("Height"), QStringLiteral("The paper's height in pixels, 64 to 8192"), root);
    // Custom starts from the screen's size, so the person can change one side and keep the other.
    widthField->setText(QString::number(screen_.width));
    heightField->setText(QString::number(screen_.height));
    auto* times = new QLabel(QStringLiteral("×"), root);
    times->setAccessibleName(QStringLiteral("by"));
    auto* unit = new QLabel(QStringLiteral("pixels"), root);
    unit->setAccessibleName(unit->text());
    unit->setStyleSheet(QString("color: %1; font-size: 13px;").arg(palette::mutedGrey().name()));
    sides->addStretch();
    sides->addWidget(widthField);
    sides->addWidget(times);
    sides->addWidget(heightField);
    sides->addWidget(unit);
    sides->addStretch();
    column->addLayout(sides);

    problem = new QLabel(root);
    problem->setObjectName("paperProblem");
    problem->setAccessibleName(QStringLiteral("Problem"));
    problem->setWordWrap(true);
    problem->setAlignment(Qt::AlignCenter);
    // Keeps room for about two lines of small text, so a message can appear without pushing the
    // rest of the card about.
    problem->setMinimumHeight(34);
    problem->setStyleSheet(QString("color: %1; font-size: 12px;").arg(palette::destructive().name()));
    column->addWidget(problem);
    column->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    cancelButton = cardButton(QStringLiteral("Cancel"), QStringLiteral("Make no drawing"), false, root);
    createButton = cardButton(QStringLiteral("Create"), QStringLiteral("Make the drawing on this paper"), true, root);
    // The default flag is what lets a focused QPushButton answer Return even outside a QDialog;
    // viewDidAppear gives it the focus.
    createButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(createButton);
    column->addLayout(buttons);

    // The custom entry must stay last in paperChoices(): the fields are switched on and off by the
    // last button, not by its kind.
    QRadioButton* custom = choices_.back();
    auto customChosen = [this, custom] {
        const bool on = custom->isChecked();
        widthField->setEnabled(on);
        heightField->setEnabled(on);
        problem->clear();
    };
    // The first choice was checked before the signal was connected, so the fields' starting state
    // is set by hand.
    customChosen();
    // One change of choice toggles two buttons, the old one off and the new one on, so this runs
    // twice. That does no harm, as it reads the custom button's state afresh.
    QObject::connect(group, &QButtonGroup::buttonToggled, root, customChosen);
    // Cancelling passes no completion, so afterCreating does not run.
    QObject::connect(cancelButton, &QPushButton::clicked, root, [this] { dismiss(true); });
    QObject::connect(createButton, &QPushButton::clicked, root, [this] { confirm(); });
    for (QLineEdit* field : {widthField, heightField}) {
        QObject::connect(field, &QLineEdit::returnPressed, root, [this] { confirm(); });
        // textEdited fires for typing but not for setText, so an old message goes as soon as the
        // person starts to correct a side.
        QObject::connect(field, &QLineEdit::textEdited, root, [this] { problem->clear(); });
    }
    return root;
}

void NewDrawingSheet::viewDidAppear(bool animated) {
    ViewControllerBase::viewDidAppear(animated);
    if (createButton) createButton->setFocus();  // Return creates, on the screen's paper at first
}

// Matches the exact name given by paperChoices(). The answer is null for an unknown name, and for
// any name before loadView has run.
QRadioButton* NewDrawingSheet::choice(const QString& name) const {
    for (QRadioButton* radio : choices_)
        if (radio->accessibleName() == name) return radio;
    return nullptr;
}

// Depends on choices_ and paperChoices() having the same order and length. With no button checked,
// as before loadView, the answer is the screen's paper. Screen and fixed sizes come with an empty
// problem; the custom case can come back without a paper.
CustomPaper NewDrawingSheet::chosenPaper() const {
    for (size_t i = 0; i < choices_.size(); ++i) {
        if (!choices_[i]->isChecked()) continue;
        const PaperChoice& c = paperChoices()[i];
        switch (c.kind) {
            case PaperChoice::Kind::screen: return {screen_, {}};
            case PaperChoice::Kind::fixed: return {c.size, {}};
            case PaperChoice::Kind::custom: return customPaper(widthField->text(), heightField->text());
        }
    }
    return {screen_, {}};
}

// Leaves the card open with a message when there is no paper or when create_ gives a reason;
// otherwise closes it. The paper has to be tested first, since it is dereferenced for the
// callback.
void NewDrawingSheet::confirm() {
    const CustomPaper chosen = chosenPaper();
    if (!chosen.paper) {
        problem->setText(chosen.problem);
        return;
    }
    // An empty create_ counts as success; calling an empty std::function would throw.
    const QString why = create_ ? create_(*chosen.paper, pixelRatio_) : QString();
    if (!why.isEmpty()) {
        problem->setText(why);
        return;
    }
    dismiss(true, afterCreating);
}
