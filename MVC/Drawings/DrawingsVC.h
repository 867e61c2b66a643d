#pragma once
// The "Drawings" screen: every kept drawing as a tile, most recently changed first. A click
// or Return opens a drawing; "New drawing" starts one (Ctrl+N comes through the drawing
// screen, whose window holds the key); each tile's "More" button
// offers "Duplicate", "Rename", "Delete", "Export picture", "Export drawing" and "Export
// layers" (OpenRaster); "Import" adds drawing files, OpenRaster images and pictures; Escape or "Close" goes back to the open drawing. Thumbnails are asked
// for only near the visible part of the grid, and dropped far from it.
#include "Keeping/DrawingLibrary.h"
#include "View/DrawingsView.h"
#include "ui/ViewController.h"

#include <QHash>
#include <QPointer>
#include <QPixmap>

#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
struct DrawingRecord;

class DrawingKeeper;
class DrawingTile;
class ThumbnailCache;
class QFileDialog;

class DrawingsVC : public inkvale::ViewController<DrawingsView> {
    Q_OBJECT
public:
    // Tiles this many screenfuls above and below the visible ones get their thumbnails;
    // beyond kDropScreens their pictures are let go.
    static constexpr double kPrefetchScreens = 1;
    static constexpr double kDropScreens = 3;
    static constexpr int kExportScales[] = {1, 2, 4};
    // Progress is shown when an export takes longer than this.
    static constexpr int kProgressDelayMilliseconds = 500;

    DrawingsVC(DrawingLibrary& library, DrawingKeeper* keeper, QObject* parent = nullptr);
    ~DrawingsVC() override;

    // ---- what the person can do (also reached by the tests)
    void openDrawing(const QString& id);
    void newDrawing();
    void showActions(DrawingTile* tile);
    void duplicate(const QString& id);
    void askRename(const QString& id);
    // Asks before deleting; the alert says whether the drawing goes to the trash or is
    // deleted for good, as it will be.
    void askDelete(const QString& id);
    static inline const QString kDeleteForGoodMessage =
        QStringLiteral("There is no trash for it here: the drawing will be deleted for good.");
    void askExportPicture(const QString& id, QWidget* anchor);
    // The save dialog for a picture of the drawing at `scale`; the export follows the choice.
    void askExportPictureFile(const QString& id, int scale);
    // Renders the drawing at `scale` times its size (here, on the GUI thread) and writes a PNG
    // to `path` on a worker; runs no event loop. `done` is called later from the event loop,
    // even when this screen is gone by then: with nothing on success, otherwise why not
    // (nothing is written then). The open drawing is saved first.
    void exportPicture(const QString& id, int scale, const QString& path, std::function<void(const QString&)> done);
    void askExportDrawing(const QString& id);
    // The save dialog for "<title>.ora"; the export follows the choice (DrawingsLayers.cpp).
    void askExportLayers(const QString& id);
    // Draws each layer of the drawing at its paper's pixels (here, on the GUI thread) and
    // writes them as an OpenRaster image to `path` on a worker, atomically; as exportPicture.
    void exportLayers(const QString& id, const QString& path, std::function<void(const QString&)> done);
    // What every export starts with: the open drawing saved first, the progress card (shown
    // once the export has taken a while, window-modal, living in the window) and the
    // drawing's record read. Nothing when the export ended there (`done` is answered from
    // the event loop); otherwise `finish` ends the card and answers.
    struct ExportStart {
        DrawingEntry entry;
        std::shared_ptr<DrawingRecord> record;
        QPointer<QProgressDialog> progress;
        std::function<void(const QString&)> finish;
    };
    std::optional<ExportStart> beginExport(const QString& id, const QString& label, std::function<void(const QString&)> done);
    void askImport();
    // Adds the files; one alert names every file that could not be added.
    void importFiles(const QStringList& paths);
    void close();

    // The tile of the drawing, or nothing.
    DrawingTile* tile(const QString& id) const;
    std::optional<QString> selectedID() const;
    ThumbnailCache& thumbnails() { return *thumbnails_; }
    // Thumbnails held now (tiles near the screen only).
    int thumbnailsHeld() const;

    // The file dialog the screen is showing, if any (the save and open dialogs are real
    // windows; a test fills them in as a person would).
    QFileDialog* fileDialog() const { return dialog_; }

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The arrow keys on a tile move the choice (and the keyboard) to the tile beside it, above
    // or below it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Something to tell after the screen that asked has gone: over whatever the key window
    // shows (logged when no window is there).
    static void tellOverWindow(const QString& title, const QString& message);
    void reload();
    void updateThumbnails();
    void select(const QString& id);
    void alert(const QString& title, const QString& message);
    // Writes the open drawing when `id` is it (or is empty): true when nothing is left
    // unsaved, otherwise the alert titled `title` says why.
    bool saveOpenDrawing(const QString& title, const QString& id = {});
    void deleteDrawing(const QString& id, DrawingLibrary::Removal how);
    QFileDialog* openFileDialog(const QString& caption, const QString& folder, const QString& fileName, const QString& filter,
                                bool save, std::function<void(const QStringList&)> chosen);

    DrawingLibrary& library_;
    DrawingKeeper* keeper_;
    ThumbnailCache* thumbnails_;
    QHash<QString, QPixmap> pictures_;  // thumbnails of tiles near the screen
    QString selected_;
    QFileDialog* dialog_ = nullptr;
};
