/*
 * Builds a sheet that lists pairs of keys and meanings as a scrolling grid under a title and a
 * Done button. The constructor keeps the pairs and works out the preferred size from the window;
 * loadView() reads that size to choose between two columns and a stacked layout, so it has to be
 * set before the view is loaded. The choice is made once, while the rows are built. Done, Return
 * and Enter lead to the same dismiss(true).
 */
#include "KeyboardShortcutsVC.h"

#include "ui/Palette.h"
#include "ui/View.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel* label(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text, so that keys such as "<" or "&" show as typed; QLabel would otherwise guess
    // whether a string is markup.
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    l->setFont(font);
    return l;
}

}  // namespace

KeyboardShortcutsVC::KeyboardShortcutsVC(std::vector<std::pair<QString, QString>> entries, QSize window, QObject* parent)
    : ViewControllerBase(parent), entries_(std::move(entries)) {
    modalPresentationStyle = inkvale::UIModalPresentationStyle::pageSheet;
    // Leaves 12 points at each side and 32 above and below in a small window. A window 390 wide
    // gives a sheet of 366, one 1000 wide stops at kWidest, 480.
    preferredContentSize = QSize(std::min(kWidest, window.width() - 2 * 12), std::min(kTallest, window.height() - 2 * 32));
}

QWidget* KeyboardShortcutsVC::loadView() {
    auto* root = inkvale::View::create<inkvale::View>();
    root->setObjectName("keyboardShortcuts");
    root->setAccessibleName("Keyboard shortcuts");
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(kMargin, 16, kMargin, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    QLabel* title = label("Keyboard shortcuts", 17, true, root);
    title->setAccessibleName("Keyboard shortcuts");
    header->addWidget(title);
    header->addStretch();
    auto* done = new QPushButton("Done", root);
    done->setObjectName("btnDone");
    done->setAccessibleName("Done");
    done->setToolTip("Close the keyboard shortcuts (Escape)");
    done->setFlat(true);
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1; font-size: 17px; font-weight: bold; "
                                "padding: 4px 8px; } QPushButton:pressed { background: %2; border-radius: 8px; }")
                            .arg(inkvale::palette::accent().name(), inkvale::palette::systemGray6().name()));
    connect(done, &QPushButton::clicked, this, [this] { dismiss(true); });
    header->addWidget(done);
    column->addLayout(header);

    auto* scroll = new QScrollArea(root);
    scroll->setObjectName("shortcutList");
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, which makes the meanings wrap. With the horizontal
    // bar off, a wider list would be cut with no way to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setObjectName("shortcutRows");
    auto* grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // The sheet is 24 narrower than the window, so a window of 464 gives exactly 440 and still
    // sits side by side; 463 gives 439 and stacks.
    const bool stacked = preferredContentSize.width() < kSideBySideFrom;
    if (stacked) grid->setVerticalSpacing(4);
    for (const auto& [keys, what] : entries_) {
        // The keys as a key cap: grey, rounded, a little bolder than the text beside it.
        QLabel* cap = label(keys, 13, true, list);
        cap->setObjectName("shortcutKeys");
        cap->setStyleSheet(QString("QLabel { background: %1; border-radius: 6px; padding: 3px 8px; color: #2c2c2e; }")
                               .arg(inkvale::palette::systemGray6().name()));
        cap->setWordWrap(false);  // a key cap reads on one line
        QLabel* meaning = label(what, 14, false, list);
        meaning->setWordWrap(true);
        // A screen reader that lands on the meaning alone also hears which keys it belongs to.
        meaning->setAccessibleName(keys + QStringLiteral(": ") + what);
        if (stacked) {
            // A narrow sheet: the keys above what they do.
            grid->addWidget(cap, row++, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
            // Stacked, entry i takes rows 2i and 2i + 1, and both labels span the two columns so
            // that the text has the full width.
            grid->addWidget(meaning, row++, 0, 1, 2, Qt::AlignTop);
        } else {
            // The row number moves on only after the second label, which keeps both on one line.
            grid->addWidget(cap, row, 0, Qt::AlignLeft | Qt::AlignTop);
            grid->addWidget(meaning, row++, 1, Qt::AlignTop);
        }
    }
    // Here row is one past the last row used. That empty row takes the spare height, so a short
    // list stays together at the top.
    grid->setRowStretch(row, 1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    // Qt tells the main Return key from the keypad's Enter, so both are bound. The window context
    // lets them work wherever the focus is in the sheet's window.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* close = new QShortcut(QKeySequence(key), root);
        close->setContext(Qt::WindowShortcut);
        connect(close, &QShortcut::activated, this, [this] { dismiss(true); });
    }
    return root;
}
