/*
 * Shows the library's drawings as a grid of tiles and carries out what is asked of them, from
 * opening and renaming to importing and exporting. A change in the library leads to reload, which
 * rebuilds the tiles; the selection and the finished thumbnails are kept by drawing id, so they
 * survive the rebuild. Most actions first put up a sheet or a file dialog and do their work from
 * its callback. If a keeper is present, its open drawing is flushed before being copied or
 * exported. Picture exports read and render on the calling thread, then encode and write on a
 * worker.
 */
#include "DrawingsVC.h"

#include "DrawingFile.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingPicture.h"
#include "Keeping/DrawingSwitch.h"
#include "Keeping/ThumbnailCache.h"
#include "NewDrawingSheet.h"
#include "View/DrawingTile.h"
#include "ui/AlertController.h"
#include "ui/Palette.h"
#include "ui/Window.h"
#include "core/Log.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace inkvale;

namespace {

const QString kDrawingFilter = QStringLiteral("Inkvale drawings (*.inkvale)");
// The combined filter stands first, so the dialog begins by listing every type that can be
// imported; ";;" separates one filter from the next.
const QString kImportFilter = QStringLiteral(
    "Drawings and pictures (*.inkvale *.ora *.png *.jpg *.jpeg);;Inkvale drawings (*.inkvale);;OpenRaster images (*.ora);;"
    "Pictures (*.png *.jpg *.jpeg)");

// A small card that asks for a new title; empty and whitespace-only titles are refused.
class RenameSheet : public ViewControllerBase {
public:
    // The callback does the renaming and returns an empty string on success, or else the reason to
    // show. The sheet itself knows nothing of the library.
    RenameSheet(QString title, std::function<QString(const QString&)> rename)
        : title_(std::move(title)), rename_(std::move(rename)) {
        modalPresentationStyle = UIModalPresentationStyle::pageSheet;
        preferredContentSize = QSize(300, 178);
    }
    // Null until loadView has run.
    QLineEdit* field = nullptr;

protected:
    QWidget* loadView() override {
        auto* root = new QWidget;
        root->setObjectName("RenameSheet");
        // A plain child widget does not paint its palette's background unless told to, and the
        // white set below would not show.
        root->setAutoFillBackground(true);
        QPalette colours = root->palette();
        colours.setColor(QPalette::Window, Qt::white);
        root->setPalette(colours);
        auto* column = new QVBoxLayout(root);
        column->setContentsMargins(18, 16, 18, 14);
        column->setSpacing(10);
        auto* heading = new QLabel(QStringLiteral("Rename"), root);
        heading->setAccessibleName(heading->text());
        heading->setAlignment(Qt::AlignCenter);
        heading->setStyleSheet("font-size: 17px; font-weight: 600;");
        column->addWidget(heading);
        field = new QLineEdit(title_, root);
        field->setObjectName("titleField");
        field->setAccessibleName(QStringLiteral("Title"));
        field->setToolTip(QStringLiteral("The drawing's title"));
        field->setPlaceholderText(QStringLiteral("Title"));
        // The old title is selected, so typing replaces it at once.
        field->selectAll();
        field->setStyleSheet(QString("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 6px 8px; font-size: 15px; }"
                                     "QLineEdit:focus { border-color: %2; }")
                                 .arg(palette::systemGray3().name(), palette::accent().name()));
        column->addWidget(field);
        problem_ = new QLabel(root);
        problem_->setObjectName("renameProblem");
        // Plain text, so a message that quotes a title such as "<b>" shows it literally and not as
        // markup.
        problem_->setTextFormat(Qt::PlainText);
        problem_->setStyleSheet(QString("color: %1; font-size: 12px;").arg(palette::destructive().name()));
        column->addWidget(problem_);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto* cancel = button(QStringLiteral("Cancel"), false, root);
        auto* confirm = button(QStringLiteral("Rename"), true, root);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        // The root widget is the context of these connections, so they end when the view is
        // destroyed.
        QObject::connect(cancel, &QPushButton::clicked, root, [this] { dismiss(true); });
        QObject::connect(confirm, &QPushButton::clicked, root, [this] { this->confirm(); });
        // Return goes straight to confirm() whatever the state of the button, so here the
        // callback's answer alone decides whether the sheet closes.
        QObject::connect(field, &QLineEdit::returnPressed, root, [this] { this->confirm(); });
        // Connected after the field was filled, so it runs on edits only. Three spaces trim to
        // nothing: the button is disabled and the message appears. Any other edit also clears a
        // reason left by a failed attempt.
        QObject::connect(field, &QLineEdit::textChanged, root, [this, confirm](const QString& text) {
            confirm->setEnabled(!text.trimmed().isEmpty());
            problem_->setText(text.trimmed().isEmpty() ? QStringLiteral("A drawing needs a title.") : QString());
        });
        return root;
    }
    // The focus is given once the sheet is on screen, so that typing goes to the title without a
    // click.
    void viewDidAppear(bool animated) override {
        ViewControllerBase::viewDidAppear(animated);
        field->setFocus();
    }

private:
    // The main flag picks the tooltip as well as the colours; only the main style has a disabled
    // look, since the other button is never disabled.
    static QPushButton* button(const QString& text, bool main, QWidget* parent) {
        auto* b = new QPushButton(text, parent);
        b->setAccessibleName(text);
        b->setToolTip(main ? QStringLiteral("Keep the new title") : QStringLiteral("Keep the old title"));
        b->setFixedHeight(36);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(main ? QString("QPushButton { background: %1; color: white; border: none; border-radius: 10px; font-size: 15px;"
                                        " font-weight: 600; } QPushButton:disabled { background: %2; }")
                                    .arg(palette::accent().name(), palette::systemGray4().name())
                              : QString("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; font-size: 15px; }")
                                    .arg(palette::systemGray6().name(), palette::accent().name()));
        return b;
    }
    // On failure the sheet stays open with the typed text intact, so the title can be corrected
    // and tried again.
    void confirm() {
        const QString why = rename_(field->text());
        if (why.isEmpty()) dismiss(true);
        else problem_->setText(why);
    }

    QString title_;
    std::function<QString(const QString&)> rename_;
    QLabel* problem_ = nullptr;
};

// An alert action's handler runs after the alert has gone, from the event loop: by then the
// screen may have gone too, and the handler then does nothing.
std::function<void()> whileAlive(DrawingsVC* screen, std::function<void(DrawingsVC&)> work) {
    // The QPointer becomes null when the screen is destroyed. The work is handed the screen as an
    // argument, so handlers need only capture ids and values, not a raw pointer to the screen.
    return [screen = QPointer<DrawingsVC>(screen), work = std::move(work)] {
        if (screen) work(*screen);
    };
}

// The location's folder when it exists (a file dialog given a folder that does not exist
// takes its last part for a file name), else the home folder.
QString folderOr(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder;
}

// A file name made of the title: no path separators or characters desktops refuse.
QString fileNameFor(const QString& title, const QString& suffix) {
    QString name = title;
    // A control character counts as refused too, so a line break pasted into a title becomes a
    // dash.
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("-"));
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith('.')) name.prepend(QStringLiteral("Drawing"));
    // The suffix brings its own dot and whatever goes before it: "Cat" with " @2x.png" gives "Cat
    // @2x.png".
    return name + suffix;
}

}  // namespace

// For results that arrive after the screen has gone. It looks for the key window and climbs from
// its root controller to the topmost presented one, because a card has to be presented by the
// controller that is in front.
void DrawingsVC::tellOverWindow(const QString& title, const QString& message) {
    for (Window* window : Window::windows()) {
        if (!window->isKeyWindow()) continue;
        ViewControllerBase* top = window->rootViewController();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        // A key window without a root controller cannot show a card, so the message falls through
        // to the log.
        if (!top) break;
        auto* card = UIAlertController::make(title, message, UIAlertControllerStyle::alert);
        card->addAction({QStringLiteral("OK"), UIAlertActionStyle::cancel, {}});
        top->present(card, true);
        return;
    }
    // Reached when no window could take the card; the failure still leaves a trace.
    platform::log((title + QStringLiteral(": ") + message).toStdString());
}

// The keeper may be null: then no drawing is marked as current and there is nothing to flush. The
// thumbnail cache is a child of this screen and is destroyed with it.
DrawingsVC::DrawingsVC(DrawingLibrary& library, DrawingKeeper* keeper, QObject* parent)
    : ViewController(parent), library_(library), keeper_(keeper), thumbnails_(new ThumbnailCache(library, this)) {
    modalPresentationStyle = UIModalPresentationStyle::fullScreen;
}

DrawingsVC::~DrawingsVC() = default;

// The order matters: the data source and the connections come first, then the starting selection,
// and reload last, because the tiles read selected_ while they are being made.
void DrawingsVC::viewDidLoad() {
    DrawingsView* view = rootView();
    // The callbacks give the grid, in turn, its number of items, a new tile for an index, its
    // layout for a viewport, and the action for a chosen item. Tiles are built from the library's
    // list at that moment, so an index is good only until the list changes.
    view->grid->setDataSource({
        [this] { return int(library_.drawings().size()); },
        [this](int index, QWidget* parent) {
            const DrawingEntry& entry = library_.drawings()[size_t(index)];
            auto* tile = new DrawingTile(entry.id, entry.displayTitle(), entry.changed, entry.unreadable, parent);
            // Current marks the drawing the keeper has open, selected the one the keys act on; a
            // tile can be both.
            tile->setCurrent(keeper_ && entry.filePath == keeper_->filePath());
            tile->setSelected(entry.id == selected_);
            // A picture made earlier goes straight onto the rebuilt tile, which then needs no new
            // request.
            if (auto found = pictures_.find(entry.id); found != pictures_.end()) tile->setThumbnail(*found);
            connect(tile, &DrawingTile::moreRequested, this, &DrawingsVC::showActions);
            // Focus selects the tile. The comparison ends the loop: select() stores the id before
            // it moves the focus, so the signal that this move causes finds the id already
            // selected.
            connect(tile, &DrawingTile::focused, this, [this](DrawingTile* focused) {
                if (focused->id() != selected_) select(focused->id());
            });
            // Lets eventFilter see the tile's arrow keys before the tile does.
            tile->installEventFilter(this);
            return tile;
        },
        [](QSizeF viewport) { return DrawingsView::tileLayout(viewport); },
        [this](int index) {
            // The index is checked against the list as it is now, which may be shorter than when
            // the tile was laid out.
            if (index >= 0 && index < int(library_.drawings().size())) openDrawing(library_.drawings()[size_t(index)].id);
        },
    });
    view->grid->setEdgeFade(Qt::white);
    connect(view->btnClose, &QPushButton::clicked, this, &DrawingsVC::close);
    connect(view->btnNewDrawing, &QPushButton::clicked, this, &DrawingsVC::newDrawing);
    connect(view->btnImport, &QPushButton::clicked, this, &DrawingsVC::askImport);
    connect(&library_, &DrawingLibrary::drawingsChanged, this, &DrawingsVC::reload);
    // The value changes on scrolling, the range when the content or the viewport changes size;
    // either can bring other tiles near the screen.
    connect(view->grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &DrawingsVC::updateThumbnails);
    connect(view->grid->verticalScrollBar(), &QScrollBar::rangeChanged, this, &DrawingsVC::updateThumbnails);
    // A picture whose tile has gone in the meantime is dropped. Otherwise it is stored as well as
    // shown, so the next rebuild can use it.
    connect(thumbnails_, &ThumbnailCache::thumbnailReady, this, [this](const QString& id, const QImage& image) {
        DrawingTile* tile = this->tile(id);
        if (!tile) return;
        QPixmap picture = QPixmap::fromImage(image);
        pictures_.insert(id, picture);
        tile->setThumbnail(picture);
    });

    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut. A
    // focused tile wins over the selection, and with neither the key does nothing.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        new QShortcut(QKeySequence(key), view, this, [this] {
            auto* focused = qobject_cast<DrawingTile*>(QApplication::focusWidget());
            if (focused) openDrawing(focused->id());
            else if (auto id = selectedID()) openDrawing(*id);
        }, Qt::WidgetWithChildrenShortcut);
    }
    // With a keeper the selection starts on its open drawing; without one, nothing is selected at
    // first.
    if (keeper_) {
        for (const auto& entry : library_.drawings())
            if (entry.filePath == keeper_->filePath()) selected_ = entry.id;
    }
    reload();
}

// The tile can take the keyboard only now that the view is shown; the thumbnails are looked at
// again with the viewport at its real size.
void DrawingsVC::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (DrawingTile* tile = selectedID() ? this->tile(*selectedID()) : nullptr) tile->setFocus();
    updateThumbnails();
}

// Each tile carries the change time it was built with in its "changed" property. That stamp has to
// be compared before reloadData replaces the tiles. For example, a tile stamped 10:00 whose entry
// now says 10:05 loses its stored picture, is rebuilt without one, and updateThumbnails asks for
// it again if it is near the screen.
void DrawingsVC::reload() {
    if (!isViewLoaded()) return;
    DrawingsView* view = rootView();
    // Pictures of drawings that changed are made again.
    for (const auto& entry : library_.drawings())
        if (DrawingTile* old = tile(entry.id); old && old->property("changed").toDateTime() != entry.changed) pictures_.remove(entry.id);
    view->grid->reloadData();
    // New stamps for the next comparison; item i of the grid is entry i of the library.
    for (int i = 0; i < view->grid->numberOfItems(); ++i)
        view->grid->cellForItem(i)->setProperty("changed", library_.drawings()[size_t(i)].changed);
    const int count = int(library_.drawings().size());
    view->lblCount->setText(count == 1 ? QStringLiteral("1 drawing") : QStringLiteral("%1 drawings").arg(count));
    view->lblEmpty->setVisible(count == 0);
    view->grid->setVisible(count > 0);
    // Keys keep working after a tile went away: the focus comes back to the selected tile.
    QWidget* focus = QApplication::focusWidget();
    // The focus is left alone while something is presented, so a sheet's text field keeps the
    // keyboard, and also when it already lies within this view.
    if (!presentedViewController() && (!focus || !view->isAncestorOf(focus))) {
        DrawingTile* selected = selectedID() ? tile(*selectedID()) : nullptr;
        // If the selected drawing no longer exists, the first tile takes the focus; with no tiles
        // at all the view itself does.
        if (!selected && view->grid->numberOfItems() > 0) selected = static_cast<DrawingTile*>(view->grid->cellForItem(0));
        if (selected) selected->setFocus();
        else view->setFocus();
    }
    // Runs from the event loop, once this rebuild has finished, and not at all if the screen is
    // destroyed before then.
    QTimer::singleShot(0, this, &DrawingsVC::updateThumbnails);
}

// A walk over the tiles, giving null before the view is loaded or when no tile has the id. The
// pointer is good only until the next reload. The cast is there because rootView() is not const.
DrawingTile* DrawingsVC::tile(const QString& id) const {
    if (!isViewLoaded()) return nullptr;
    auto* grid = const_cast<DrawingsVC*>(this)->rootView()->grid;
    for (int i = 0; i < grid->numberOfItems(); ++i)
        if (auto* tile = static_cast<DrawingTile*>(grid->cellForItem(i)); tile->id() == id) return tile;
    return nullptr;
}

// selected_ may still name a drawing that has been deleted, so it is checked against the library,
// and a stale id reads as no selection.
std::optional<QString> DrawingsVC::selectedID() const {
    if (selected_.isEmpty() || !library_.drawing(selected_)) return std::nullopt;
    return selected_;
}

int DrawingsVC::thumbnailsHeld() const { return int(pictures_.size()); }

// Keeps pictures only around the visible part of the grid. A tile near the screen without a
// picture is asked for, one far away gives its picture up, and one in between is left as it is, so
// small scrolls do not drop and remake the same picture.
void DrawingsVC::updateThumbnails() {
    if (!isViewLoaded()) return;
    FlowGrid* grid = rootView()->grid;
    const double top = grid->verticalScrollBar()->value();
    // At least one, so the two limits below stay multiples of a positive height while the viewport
    // has none yet.
    const double screen = std::max(1, grid->viewport()->height());
    // Requests still waiting belong to an earlier scroll position; the ones still wanted are made
    // again below.
    thumbnails_->cancelPending();
    // Requests go to the front of the queue: the farthest first, so the visible ones lead.
    std::vector<QString> wanted;
    for (int i = 0; i < grid->numberOfItems(); ++i) {
        const QRectF frame = grid->frameForItem(i);
        auto* tile = static_cast<DrawingTile*>(grid->cellForItem(i));
        // With the top at 1000 and a screen of 600, a tile from 300 to 500 has above = 500 and
        // below = -1300, so its distance is 500. A tile that is at least partly visible has
        // neither value above zero, and its distance is 0.
        const double above = top - frame.bottom(), below = frame.top() - (top + screen);
        const double distance = std::max({0.0, above, below});
        if (distance > kDropScreens * screen) {
            // The stored copy goes together with the tile's own; otherwise the memory would stay
            // in use and a rebuild would put the picture back.
            pictures_.remove(tile->id());
            tile->dropThumbnail();
        } else if (distance <= kPrefetchScreens * screen && !tile->hasThumbnail()) {
            wanted.push_back(tile->id());
        }
    }
    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) thumbnails_->request(*it);
}

// Moves the selection with the arrow keys. Returning false lets the tile handle the key itself,
// and true ends the event here.
bool DrawingsVC::eventFilter(QObject* watched, QEvent* event) {
    auto* tile = qobject_cast<DrawingTile*>(watched);
    if (!tile || event->type() != QEvent::KeyPress || !isViewLoaded()) return ViewController::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad arrows carry the keypad modifier and count as plain arrows; with Shift, Control or
    // the like the key is left to the tile.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    FlowGrid* grid = rootView()->grid;
    int index = -1;
    for (int i = 0; i < grid->numberOfItems(); ++i)
        if (grid->cellForItem(i) == tile) index = i;
    if (index < 0) return false;
    // Tiles in a row share their top.
    int perRow = 0;
    while (perRow < grid->numberOfItems() && qFuzzyCompare(grid->frameForItem(perRow).top() + 1, grid->frameForItem(0).top() + 1)) ++perRow;
    // The count is of tiles level with the first one; both tops get 1 added because qFuzzyCompare
    // does not work against zero. With eight tiles, three to a row, Down from index 1 leads to 4,
    // and Down from 6 asks for 9, which does not exist. The minimum of one keeps Up and Down
    // moving.
    perRow = std::max(1, perRow);
    int target = index;
    switch (key->key()) {
        case Qt::Key_Left: target = index - 1; break;
        case Qt::Key_Right: target = index + 1; break;
        case Qt::Key_Up: target = index - perRow; break;
        case Qt::Key_Down: target = index + perRow; break;
        default: return false;
    }
    if (auto* next = static_cast<DrawingTile*>(grid->cellForItem(target))) {
        select(next->id());
        next->setFocus(Qt::TabFocusReason);
        // If this scrolls the grid, the scroll bar's signal also brings the thumbnails up to date.
        grid->ensureWidgetVisible(next);
    }
    return true;  // at an edge the choice stays where it is
}

// The id is stored even before the view is loaded, and tiles made later pick it up. Every tile is
// updated, so at most the one with this id stays selected. Focus moves only from one tile to
// another; a button or a text field keeps it.
void DrawingsVC::select(const QString& id) {
    selected_ = id;
    if (!isViewLoaded()) return;
    FlowGrid* grid = rootView()->grid;
    DrawingTile* chosen = nullptr;
    for (int i = 0; i < grid->numberOfItems(); ++i) {
        auto* tile = static_cast<DrawingTile*>(grid->cellForItem(i));
        tile->setSelected(tile->id() == id);
        if (tile->id() == id) chosen = tile;
    }
    // The keyboard follows: a tile it stayed on would look chosen too and take Return.
    if (QWidget* focus = QApplication::focusWidget(); chosen && focus && focus != chosen && qobject_cast<DrawingTile*>(focus))
        chosen->setFocus(Qt::OtherFocusReason);
}

// For failures met while this screen is in place; tellOverWindow takes over when it has gone.
void DrawingsVC::alert(const QString& title, const QString& message) {
    auto* card = UIAlertController::make(title, message, UIAlertControllerStyle::alert);
    card->addAction({QStringLiteral("OK"), UIAlertActionStyle::cancel, {}});
    present(card, true);
}

// Opens the drawing and closes the screen. In each failing case the screen stays, so another
// drawing can be chosen; an id the library no longer knows is ignored.
void DrawingsVC::openDrawing(const QString& id) {
    const auto entry = library_.drawing(id);
    if (!entry) return;
    if (entry->unreadable) {
        alert(QStringLiteral("Cannot open"), QStringLiteral("\u201c%1\u201d cannot be read. It can only be deleted.").arg(entry->title));
        return;
    }
    if (keeper_) {
        // An empty answer means the keeper now has this drawing.
        if (const QString why = switchToDrawing(library_, *keeper_, id); !why.isEmpty()) {
            alert(QStringLiteral("Cannot open"), why);
            return;
        }
    } else {
        // With no keeper to load it, the library merely records which drawing is open.
        library_.setOpenID(id);
    }
    close();
}

// The open drawing is flushed before the sheet appears. If that fails, the alert is shown in place
// of the sheet, and no new drawing is begun.
void DrawingsVC::newDrawing() {
    if (presentedViewController()) return;
    if (!saveOpenDrawing(QStringLiteral("Cannot make a drawing"))) return;
    // The size of the window and its pixel ratio go to the sheet; the paper and scale chosen there
    // come back here for makeDrawing.
    auto* sheet = new NewDrawingSheet(view()->window()->size(), view()->devicePixelRatioF(), [this](PaperSize paper, double scale) {
        return makeDrawing(library_, keeper_, paper, scale);
    });
    // close() does nothing while this screen is presenting something, so this call takes effect
    // only once the sheet has gone.
    sheet->afterCreating = [this] { close(); };
    present(sheet, true);
}

// Ignored while a sheet or card is up, and when no other controller presented this screen, as
// there is then nothing to return to.
void DrawingsVC::close() {
    if (presentedViewController()) return;
    if (presentingViewController()) dismiss(true);
}

// The handlers keep the id and not the tile, since a reload may replace the tile while the sheet
// is open. The tile is selected first, so the grid shows which drawing the sheet is about.
void DrawingsVC::showActions(DrawingTile* tile) {
    const QString id = tile->id();
    select(id);
    const auto entry = library_.drawing(id);
    if (!entry) return;
    auto* sheet = UIAlertController::make(entry->displayTitle(), {}, UIAlertControllerStyle::actionSheet);
    // An unreadable drawing can only be deleted: the other actions would have to read it or change
    // it.
    if (!entry->unreadable) {
        sheet->addAction({QStringLiteral("Duplicate"), UIAlertActionStyle::defaultStyle,
                          whileAlive(this, [id](DrawingsVC& screen) { screen.duplicate(id); })});
        sheet->addAction({QStringLiteral("Rename"), UIAlertActionStyle::defaultStyle,
                          whileAlive(this, [id](DrawingsVC& screen) { screen.askRename(id); })});
        // The anchor for the next sheet is the tile's button, held weakly; if a reload has
        // destroyed it, askExportPicture gets null and shows its sheet without one.
        sheet->addAction({QStringLiteral("Export picture"), UIAlertActionStyle::defaultStyle,
                          whileAlive(this, [id, anchor = QPointer<QWidget>(tile->moreButton)](DrawingsVC& screen) {
                              screen.askExportPicture(id, anchor);
                          })});
        sheet->addAction({QStringLiteral("Export drawing"), UIAlertActionStyle::defaultStyle,
                          whileAlive(this, [id](DrawingsVC& screen) { screen.askExportDrawing(id); })});
        sheet->addAction({QStringLiteral("Export layers"), UIAlertActionStyle::defaultStyle,
                          whileAlive(this, [id](DrawingsVC& screen) { screen.askExportLayers(id); })});
    }
    sheet->addAction({QStringLiteral("Delete"), UIAlertActionStyle::destructive,
                      whileAlive(this, [id](DrawingsVC& screen) { screen.askDelete(id); })});
    sheet->addAction({QStringLiteral("Cancel"), UIAlertActionStyle::cancel, {}});
    // Set before presenting, so the sheet appears as a popover pointing at the tile's button.
    sheet->modalPresentationStyle = UIModalPresentationStyle::popover;
    auto* popover = sheet->popoverPresentationController();
    popover->sourceView = tile->moreButton;
    popover->permittedArrowDirections = UIPopoverArrowDirection::any;
    present(sheet, true);
}

// True means the caller may go on, either because the save worked or because there was nothing to
// save. An empty id means whichever drawing is open; a given id is saved only if it is the open
// one, as other drawings have no strokes waiting in the keeper. False means the alert has been
// shown and the caller must stop.
bool DrawingsVC::saveOpenDrawing(const QString& title, const QString& id) {
    if (!keeper_) return true;
    if (!id.isEmpty()) {
        const auto entry = library_.drawing(id);
        if (!entry || entry->filePath != keeper_->filePath()) return true;
    }
    const QString why = keeper_->flush();
    if (why.isEmpty()) return true;
    alert(title, QStringLiteral("The open drawing could not be saved (%1).").arg(why));
    return false;
}

void DrawingsVC::duplicate(const QString& id) {
    // The copy of the open drawing holds its last strokes too.
    if (!saveOpenDrawing(QStringLiteral("Cannot duplicate"), id)) return;
    try {
        // The copy becomes the selection, so the next key or action applies to it and not to the
        // original.
        const DrawingEntry copy = library_.duplicate(id);
        select(copy.id);
    } catch (const std::exception& error) {
        alert(QStringLiteral("Cannot duplicate"), QString::fromStdString(error.what()));
    }
}

void DrawingsVC::askRename(const QString& id) {
    const auto entry = library_.drawing(id);
    if (!entry) return;
    // A refusal goes back to the sheet as text rather than into an alert, so the user can correct
    // the title on the spot. The field starts with the stored title, not the display title used in
    // headings.
    present(new RenameSheet(entry->title, [this, id](const QString& title) {
        try {
            library_.rename(id, title);
            return QString();
        } catch (const DrawingLibraryError& error) {
            return error.message();
        }
    }), true);
}

// The card's wording and the removal it leads to come from the same toTrash value, so what happens
// is what was announced, even if the trash becomes unavailable while the card is open;
// deleteDrawing deals with that case.
void DrawingsVC::askDelete(const QString& id) {
    const auto entry = library_.drawing(id);
    if (!entry) return;
    // Said as it will be: the trash only when the drawing can go there.
    const bool toTrash = library_.canMoveToTrash(id);
    auto* card = UIAlertController::make(
        QStringLiteral("Delete “%1”?").arg(entry->displayTitle()),
        toTrash ? QStringLiteral("The drawing goes to the trash.") : kDeleteForGoodMessage, UIAlertControllerStyle::alert);
    card->addAction({QStringLiteral("Delete"), UIAlertActionStyle::destructive, whileAlive(this, [id, toTrash](DrawingsVC& screen) {
                         screen.deleteDrawing(id, toTrash ? DrawingLibrary::Removal::toTrash : DrawingLibrary::Removal::forGood);
                     })});
    card->addAction({QStringLiteral("Cancel"), UIAlertActionStyle::cancel, {}});
    present(card, true);
}

// Deletes one drawing. If it is the open one, the keeper is first moved to another, and only then
// is the file removed.
void DrawingsVC::deleteDrawing(const QString& id, DrawingLibrary::Removal how) {
    const auto entry = library_.drawing(id);
    if (!entry) return;
    try {
        // The open drawing is left first, so the autosave never writes it back.
        if (keeper_ && entry->filePath == keeper_->filePath()) {
            // The first other readable drawing in the library's order is taken: with A unreadable,
            // B open and C, deleting B switches to C.
            QString other;
            for (const auto& e : library_.drawings())
                if (e.id != id && !e.unreadable) {
                    other = e.id;
                    break;
                }
            // When no other readable drawing exists, a new one is created, so the keeper always
            // has something to switch to.
            if (other.isEmpty()) other = library_.create().id;
            // If the switch fails, nothing is removed.
            if (const QString why = switchToDrawing(library_, *keeper_, other); !why.isEmpty()) {
                alert(QStringLiteral("Cannot delete"), why);
                return;
            }
        }
        library_.remove(id, how);
    } catch (const TrashUnavailable& error) {
        // It could not go to the trash after all: asked again, for good this time.
        auto* card = UIAlertController::make(QStringLiteral("Delete “%1” for good?").arg(entry->displayTitle()),
                                             error.message() + QStringLiteral(" ") + kDeleteForGoodMessage,
                                             UIAlertControllerStyle::alert);
        // Nothing is erased for good without this second consent. The repeated call goes through
        // the whole method again, but the keeper has left this drawing by then, so it normally
        // goes straight to the removal.
        card->addAction({QStringLiteral("Delete for good"), UIAlertActionStyle::destructive,
                         whileAlive(this, [id](DrawingsVC& screen) { screen.deleteDrawing(id, DrawingLibrary::Removal::forGood); })});
        card->addAction({QStringLiteral("Cancel"), UIAlertActionStyle::cancel, {}});
        present(card, true);
    } catch (const std::exception& error) {
        alert(QStringLiteral("Cannot delete"), QString::fromStdString(error.what()));
    }
}

void DrawingsVC::askExportPicture(const QString& id, QWidget* anchor) {
    const auto entry = library_.drawing(id);
    if (!entry) return;
    auto* sheet = UIAlertController::make(QStringLiteral("Export picture"), QStringLiteral("Size"), UIAlertControllerStyle::actionSheet);
    // One action for each offered scale; the choice leads on to the file dialog.
    for (int scale : kExportScales) {
        sheet->addAction({QStringLiteral("%1×").arg(scale), UIAlertActionStyle::defaultStyle, whileAlive(this, [id, scale](DrawingsVC& screen) {
            screen.askExportPictureFile(id, scale);
        })});
    }
    sheet->addAction({QStringLiteral("Cancel"), UIAlertActionStyle::cancel, {}});
    // Without an anchor the sheet keeps its plain action-sheet style, as a popover needs a view to
    // point at.
    if (anchor) {
        sheet->modalPresentationStyle = UIModalPresentationStyle::popover;
        sheet->popoverPresentationController()->sourceView = anchor;
        sheet->popoverPresentationController()->permittedArrowDirections = UIPopoverArrowDirection::any;
    }
    present(sheet, true);
}

void DrawingsVC::askExportPictureFile(const QString& id, int scale) {
    const auto entry = library_.drawing(id);
    if (!entry) return;
    // The plain size gets no mark, larger ones do: "Cat.png" at 1 and "Cat @2x.png" at 2, so
    // exports of different sizes do not suggest the same name.
    const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral(" @%1x.png").arg(scale);
    openFileDialog(QStringLiteral("Export picture"), folderOr(QStandardPaths::PicturesLocation), fileNameFor(entry->title, suffix),
                   QStringLiteral("PNG pictures (*.png)"), true, [this, id, scale](const QStringList& paths) {
                       // Only failures are told; a finished export is silent.
                       exportPicture(id, scale, paths.front(), [screen = QPointer<DrawingsVC>(this)](const QString& why) {
                           if (why.isEmpty()) return;
                           if (screen) screen->alert(QStringLiteral("Picture not exported"), why);
                           else tellOverWindow(QStringLiteral("Picture not exported"), why);
                       });
                   });
}

// The part shared by the picture and the layers exports: flush, put up the progress, read the
// file. With an empty result the answer is already on its way and the caller simply returns. With
// a full one the caller takes over the duty to call finish once, or the dialog stays and done is
// never answered.
std::optional<DrawingsVC::ExportStart> DrawingsVC::beginExport(const QString& id, const QString& label,
                                                               std::function<void(const QString&)> done) {
    // The answer comes from the event loop, never from within this call.
    auto answer = [done = std::move(done)](const QString& why) {
        // The application is the context, so the answer arrives even if the screen has been
        // destroyed. An empty done is allowed.
        QTimer::singleShot(0, qApp, [done, why] {
            if (done) done(why);
        });
    };
    const auto entry = library_.drawing(id);
    if (!entry) {
        answer(QStringLiteral("That drawing is no longer there."));
        return std::nullopt;
    }
    // The open drawing's latest strokes are in its file first.
    if (keeper_ && entry->filePath == keeper_->filePath())
        if (const QString why = keeper_->flush(); !why.isEmpty()) {
            answer(QStringLiteral("The open drawing could not be saved (%1).").arg(why));
            return std::nullopt;
        }

    // Shown once the export has taken a while; window-modal, so the screens below take no
    // input meanwhile. It lives in the window, not in this screen.
    QPointer<QProgressDialog> progress = new QProgressDialog(view()->window());
    // The title becomes part of the label, so the text format is plain: a title with tags in it is
    // shown as typed.
    auto* text = new QLabel(label.arg(entry->title));
    text->setTextFormat(Qt::PlainText);
    progress->setLabel(text);
    // Removes the button, because an export cannot be stopped halfway.
    progress->setCancelButton(nullptr);
    // One step is done when the file is read and the second when the picture is made. The third is
    // the writing, which ends with the dialog being removed.
    progress->setRange(0, 3);
    progress->setObjectName("exportProgress");
    progress->setAccessibleName(QStringLiteral("Exporting"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    // Has to come before setValue(0), which starts the clock that this delay is measured by.
    progress->setMinimumDuration(kProgressDelayMilliseconds);
    progress->setValue(0);
    // The window may have taken the dialog with it, so the pointer is checked; the answer is given
    // either way.
    auto finish = [progress, answer](const QString& why) {
        if (progress) progress->deleteLater();
        answer(why);
    };

    auto record = std::make_shared<DrawingRecord>();
    // Reading and decoding fail by throwing, and both kinds of failure end in one message with the
    // reason.
    try {
        *record = decodeDrawing(readDrawingFile(entry->filePath.toStdString()));
    } catch (const std::exception& error) {
        finish(QStringLiteral("\u201c%1\u201d could not be read. %2").arg(entry->title, QString::fromStdString(error.what())));
        return std::nullopt;
    }
    progress->setValue(1);
    return ExportStart{*entry, std::move(record), progress, std::move(finish)};
}

// Draws the picture on the calling thread and leaves encoding and writing to the worker. Every way
// out after beginExport calls finish.
void DrawingsVC::exportPicture(const QString& id, int scale, const QString& path, std::function<void(const QString&)> done) {
    auto start = beginExport(id, QStringLiteral("Exporting \u201c%1\u201d\u2026"), std::move(done));
    if (!start) return;
    const DrawingRecord& record = *start->record;
    const DrawingEntry* entry = &start->entry;
    auto& progress = start->progress;
    auto finish = start->finish;
    // The whole paper at `scale` × its pixels: the same picture the drawing screen saves at 1×.
    const QSize pixels = paperPictureSize(record, scale, entry->size);
    // There are two ways to fail: an exception carries its own reason, while an empty result means
    // the size was more than could be drawn at once.
    std::optional<QImage> picture;
    try {
        picture = renderPaper(record, scale, entry->size);
    } catch (const std::exception& error) {
        return finish(QString::fromStdString(error.what()));
    }
    if (!picture)
        return finish(QStringLiteral("At %1× the picture would be %2 × %3 pixels, more than this computer's graphics can draw at once. "
                                     "Choose a smaller size.")
                          .arg(scale)
                          .arg(pixels.width())
                          .arg(pixels.height()));
    progress->setValue(2);

    // Encoding and writing on a worker; its answer is delivered whether or not this screen
    // is still there.
    auto* writer = new QFutureWatcher<QString>(qApp);
    // Runs on the main thread, where the dialog may be touched. The result is read before the
    // watcher is given up for deletion.
    connect(writer, &QFutureWatcher<QString>::finished, qApp, [writer, finish, path] {
        const QString why = writer->result();
        writer->deleteLater();
        finish(why.isEmpty() ? QString() : QStringLiteral("\"%1\" could not be written (%2).").arg(QFileInfo(path).fileName(), why));
    });
    // The image is captured by value, so the worker has its own hold on the pixels after this
    // function returns.
    writer->setFuture(QtConcurrent::run([image = *picture, path] {
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed export
        // leaves an existing file of that name as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return file.errorString();
        if (!image.save(&file, "PNG")) {
            // Without this a later commit could replace the target with a half-encoded picture.
            file.cancelWriting();
            return QStringLiteral("the picture could not be encoded");
        }
        // Some write errors, such as a full disk, may come to light only here, so the export
        // counts as done only after the commit.
        if (!file.commit()) return file.errorString();
        return QString();
    }));
}

void DrawingsVC::askExportDrawing(const QString& id) {
    const auto entry = library_.drawing(id);
    if (!entry) return;
    openFileDialog(QStringLiteral("Export drawing"), folderOr(QStandardPaths::DocumentsLocation), fileNameFor(entry->title, ".inkvale"),
                   kDrawingFilter, true, [this, id](const QStringList& paths) {
                       // Saved after the path is chosen and not when the dialog opens: cancelling
                       // saves nothing, and strokes made up to that point are in the exported
                       // file. On failure the alert has already been shown.
                       if (!saveOpenDrawing(QStringLiteral("Drawing not exported"), id)) return;
                       try {
                           library_.exportFile(id, paths.front());
                       } catch (const DrawingLibraryError& error) {
                           alert(QStringLiteral("Drawing not exported"), error.message());
                       }
                   });
}

void DrawingsVC::askImport() {
    // The file name is empty because it is used for saving only; several files may be chosen at
    // once.
    openFileDialog(QStringLiteral("Import"), folderOr(QStandardPaths::DocumentsLocation), {}, kImportFilter, false,
                   [this](const QStringList& paths) { importFiles(paths); });
}

// A file that fails does not stop the others. If the second of three cannot be imported, the third
// ends up selected and the alert gives the reason for the second.
void DrawingsVC::importFiles(const QStringList& paths) {
    QStringList problems;
    QString last;
    for (const QString& path : paths) {
        try {
            last = library_.importFile(path).id;
        } catch (const DrawingLibraryError& error) {
            problems << error.message();
        }
    }
    // Left empty when nothing was imported, and the selection then stays where it was.
    if (!last.isEmpty()) select(last);
    if (!problems.isEmpty()) alert(QStringLiteral("Not imported"), problems.join(QStringLiteral("\n\n")));
}

// One dialog at a time: while one is open, a further call returns that dialog and ignores its own
// arguments, the callback included. The caller gets the dialog back at once and the choice later,
// through the callback.
QFileDialog* DrawingsVC::openFileDialog(const QString& caption, const QString& folder, const QString& fileName, const QString& filter,
                                        bool save, std::function<void(const QStringList&)> chosen) {
    if (dialog_) return dialog_;
    auto* dialog = new QFileDialog(view()->window(), caption, folder, filter);
    dialog->setObjectName(save ? "saveDialog" : "openDialog");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
    if (save) {
        // Added when the user types a name without an ending. It is the part after the last dot,
        // so "Cat @2x.png" gives "png".
        dialog->setDefaultSuffix(QFileInfo(fileName).suffix());
        dialog->selectFile(fileName);
    }
    dialog_ = dialog;
    // Closing deletes the dialog, and this makes room for the next one. The captured pointer is
    // only compared, never followed, and the comparison keeps a newer dialog from being forgotten.
    connect(dialog, &QFileDialog::destroyed, this, [this, dialog] {
        if (dialog_ == dialog) dialog_ = nullptr;
    });
    // The choice is acted on once the dialog has closed.
    connect(dialog, &QFileDialog::filesSelected, this, [this, chosen = std::move(chosen)](const QStringList& paths) {
        // Callbacks can rely on at least one path and take the first without checking. If the
        // screen is destroyed before the event loop gets here, the choice is dropped with it.
        if (!paths.isEmpty()) QTimer::singleShot(0, this, [chosen, paths] { chosen(paths); });
    });
    // open() returns immediately, unlike exec(), so no nested event loop runs inside this call.
    dialog->open();
    return dialog;
}
