/*
 * Builds the gallery screen's widgets and works out how wide its tiles are. setup() stacks a
 * button bar, a heading row, the grid and the empty-gallery label in one column, and fills the
 * public widget pointers, which are null until it has run. It adds no tiles to the grid and
 * connects no button signals. tileLayout() is separate from all this: it uses no widget, so the
 * same viewport size gives the same answer at any time.
 */
#include "DrawingsView.h"

#include "DrawingTile.h"
#include "ui/Images.h"
#include "ui/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace inkvale;

namespace {

// The icon tinted in one colour.
QIcon tinted(const QString& name, QColor colour, qreal ratio) {
    // The name must give an image, or the caller gets an empty icon and the button shows its text
    // alone.
    QPixmap pixmap = bundleImage(name, {18, 18}, ratio);
    if (pixmap.isNull()) return {};
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's own transparency and replaces its colour, so only the drawn shape
    // takes the tint and not the whole square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    // Painting ends before the pixmap is handed to the icon, because a pixmap should not be shared
    // while a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// A viewport 1024 wide leaves 992 across; 1008 / 246 rounds up to 5 columns, each floor(928 / 5) =
// 185 wide and 139 + 44 = 183 high. The minimum width wins over the maximum: at 510 the first
// guess of 3 columns gives about 148.7, under 150, so it drops to 2 columns of 231. It never drops
// below 2, so at 300 the tiles are only 126 wide.
FlowLayoutParameters DrawingsView::tileLayout(QSizeF viewport) {
    const double across = viewport.width() - 2 * kSideMargin;
    // The fewest columns that keep tiles no wider than the maximum, at least two.
    int fit = std::max(2, int(std::ceil((across + kTileSpacing) / (kMaximumTileWidth + kTileSpacing))));
    while (fit > 2 && (across - (fit - 1) * kTileSpacing) / fit < kMinimumTileWidth) --fit;
    // Rounded down so that a full row never exceeds the room: 5 tiles of 185 with 4 gaps of 16
    // take 989 of 992. Rounding up could push the last tile onto the next row.
    const double width = std::floor((across - (fit - 1) * kTileSpacing) / fit);
    const double height = std::round(width * DrawingTile::kCardAspect) + DrawingTile::kTextHeight;
    return {FlowDirection::vertical, {width, height}, double(kTileSpacing), 20, QMarginsF(kSideMargin, 4, kSideMargin, 24)};
}

// The button is a child of this view but in no layout yet; the caller adds it to the bar. The icon
// is tinted once, for the pixel ratio the view has at this moment.
QPushButton* DrawingsView::barButton(const QString& text, const QString& icon, bool filled) {
    auto* button = new QPushButton(text, this);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(34);
    const QColor colour = filled ? QColor(Qt::white) : palette::accent();
    if (!icon.isEmpty()) {
        button->setIcon(tinted(icon, colour, devicePixelRatioF()));
        button->setIconSize({18, 18});
    }
    // The 17px radius is half the fixed height of 34, which gives fully round ends; change the two
    // together.
    button->setStyleSheet(filled ? QString("QPushButton { background: %1; color: white; border: none; border-radius: 17px;"
                                           " padding: 0 14px; font-size: 15px; font-weight: 600; }"
                                           "QPushButton:pressed { background: %2; }")
                                       .arg(palette::accent().name(), palette::accent().darker(115).name())
                                 : QString("QPushButton { background: transparent; color: %1; border: none; border-radius: 17px;"
                                           " padding: 0 10px; font-size: 15px; }"
                                           "QPushButton:hover { background: %2; }")
                                       .arg(palette::accent().name(), palette::systemGray6().name()));
    return button;
}

void DrawingsView::setup() {
    // The base view is set up before anything is added to it.
    View::setup();
    setObjectName("DrawingsView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar: "Close" at the leading edge, "Import" and "New drawing" at the trailing one.
    auto* bar = new QHBoxLayout;
    // The 9 above and below a 34 high button make 52, the value of kBarHeight.
    bar->setContentsMargins(8, 9, kSideMargin - 4, 9);
    bar->setSpacing(6);
    btnClose = barButton(QStringLiteral("Close"), {}, false);
    btnClose->setObjectName("btnClose");
    btnClose->setToolTip(QStringLiteral("Back to the open drawing (Escape)"));
    bar->addWidget(btnClose);
    bar->addStretch(1);
    btnImport = barButton(QStringLiteral("Import"), QStringLiteral("import"), false);
    btnImport->setObjectName("btnImport");
    btnImport->setToolTip(QStringLiteral("Add drawing files to the gallery"));
    bar->addWidget(btnImport);
    btnNewDrawing = barButton(QStringLiteral("New drawing"), QStringLiteral("plus"), true);
    btnNewDrawing->setObjectName("btnNewDrawing");
    btnNewDrawing->setToolTip(QStringLiteral("Start a new drawing (Ctrl+N)"));
    bar->addWidget(btnNewDrawing);
    column->addLayout(bar);

    // The large title and the count.
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(kSideMargin, 2, kSideMargin, 10);
    lblTitle = new QLabel(QStringLiteral("Drawings"), this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setAccessibleName(lblTitle->text());
    QFont titleFont = lblTitle->font();
    titleFont.setPixelSize(30);
    titleFont.setWeight(QFont::Bold);
    lblTitle->setFont(titleFont);
    heading->addWidget(lblTitle, 0, Qt::AlignBottom);
    heading->addStretch(1);
    lblCount = new QLabel(this);
    lblCount->setObjectName("lblCount");
    lblCount->setStyleSheet(QString("color: %1; font-size: 13px;").arg(palette::mutedGrey().name()));
    heading->addWidget(lblCount, 0, Qt::AlignBottom);
    column->addLayout(heading);

    // The grid and the empty label have the same stretch, and a hidden widget takes no room in a
    // layout. Whichever one is visible therefore fills the space under the heading; with both
    // visible they would share it.
    grid = new FlowGrid(this);
    grid->setObjectName("grid");
    grid->setAccessibleName(QStringLiteral("Drawings"));
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(grid, 1);

    lblEmpty = new QLabel(QStringLiteral("No drawings yet"), this);
    lblEmpty->setObjectName("lblEmpty");
    lblEmpty->setAccessibleName(lblEmpty->text());
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->setStyleSheet(QString("color: %1; font-size: 15px;").arg(palette::mutedGrey().name()));
    lblEmpty->hide();
    column->addWidget(lblEmpty, 1);
}
