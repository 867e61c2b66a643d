// The brush picker, the size and opacity picker, the colour panel and the shape panel, each
// presented as a popover from a stand-in screen and used with real clicks and drags.
#include "BrushSelectionVC.h"
#include "ColorPalette.h"
#include "ColorSelectionVC.h"
#include "ShapeSelectorController.h"
#include "SizeOpactiySelectorVC.h"
#include "core/Log.h"
#include "services/testing/CountingRatingPrompt.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Shell.h"
#include "ui/Window.h"
#include "../support/PersonInput.h"
#include "../support/QtTestApp.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace inkvale;

// Everything the panels report.
struct Recorder final : BrushSelectionDelegate, ColorSelectionDelegate, ShapeSelectionDelegate {
    // The pointer is kept as it was reported, so a test can check that it is the very object it
    // handed to the picker and not an equal one.
    std::vector<std::shared_ptr<BrushSelectedModel>> brushes;
    // In the order reported. Comparing the whole vector checks the number of reports as well as
    // their values.
    std::vector<double> sizes, opacities;
    std::vector<QColor> colours;
    std::vector<VectorDrawView::DrawMode> modes;
    void didSelectWithBrush(std::shared_ptr<BrushSelectedModel> brush) override { brushes.push_back(brush); }
    void didSelectWithSize(double size) override { sizes.push_back(size); }
    void didSelectWithOpacity(double opacity) override { opacities.push_back(opacity); }
    void didSelectWithColor(const QColor& colour) override { colours.push_back(colour); }
    void didSelect(VectorDrawView::DrawMode mode) override { modes.push_back(mode); }
};

// A bare controller with a plain view, enough to present a popover from.
class Screen : public ViewController<View> {};

// Runs the event loop instead of sleeping, because the timers and fades being waited for advance
// only while events are processed.
void wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The first descendant of the given kind with that accessible name, or null. Visibility is not
// looked at, so a widget scrolled out of sight is found too. Naming a kind keeps a caption with
// the same text from being taken for the control.
template <class Kind = QWidget>
Kind* named(QWidget* root, const QString& name) {
    for (Kind* widget : root->findChildren<Kind*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

// Shows one panel at a time over an empty screen and checks what it reports to the recorder, what
// it logs and what it displays. A test calls open() for a device size, sets the panel's values and
// delegate, and passes it to present(), which returns once the delayed steps have run. Tests that
// go through several rows reset the window at the end of each one and open a new one for the next.
// The log sink and the device override belong to the whole process, so TearDown() puts both back.
class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before fonts can be registered with Qt.
        qtTestApp(false);
        registerBundleFonts(interfaceFonts());
        // The sink captures this fixture, so it must be replaced before the fixture is gone; the
        // earlier sink is kept for that. Each line is copied into a string, since the view may not
        // outlast the call.
        previousSink = platform::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override {
        // The sink is put back first, so nothing logged while the window comes down is sent to the
        // fixture. The window then goes while the recorder its panels point to is still alive.
        platform::setLogSink(previousSink);
        window.reset();
        // Objects handed to deleteLater() would otherwise linger into the next test, because no
        // event loop is returned to between tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        overrideIsPad(std::nullopt);
    }

    // A phone- or tablet-sized window showing the stand-in screen.
    void open(bool pad) {
        // Set before the window is made, so that whatever asks for the kind of device while being
        // built gets the right answer.
        overrideIsPad(pad);
        window = std::make_unique<Window>();
        window->resize(pad ? QSize(1024, 768) : QSize(390, 844));
        screen = new Screen;
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Presents the panel as a popover at the bottom of the screen and lets it settle.
    template <class Panel>
    Panel* present(Panel* panel) {
        // Style and anchor are in place before the panel is presented. The anchor is a square of
        // 44 near the lower left corner; in a window 844 high it runs from y = 784 to 828.
        // Returning the panel with its own type lets callers go straight on to rootView().
        panel->modalPresentationStyle = UIModalPresentationStyle::popover;
        panel->popoverPresentationController()->sourceView = screen->view();
        panel->popoverPresentationController()->sourceRect = QRect(20, window->height() - 60, 44, 44);
        screen->present(panel, false);
        wait(120);  // the delayed measurement and the chosen-tab step
        return panel;
    }
    // Clicks a fader where its value becomes at least `value` (and less than value + 0.01).
    static void clickFader(LiveFaderView* fader, double value) {
        // Turns the value into a share of the fader's range and that into a pixel, rounded up so
        // that the result does not fall short. On a fader from 0 to 1 that is 250 wide, 0.37 gives
        // 92.5, so pixel 93 is clicked and the value becomes 0.372, still shown as 37%.
        const double share = (value - fader->minValue()) / (fader->maxValue() - fader->minValue());
        QTest::mouseClick(fader, Qt::LeftButton, {}, QPoint(int(std::ceil(share * fader->width())), fader->height() / 2));
    }
    bool presented() const { return screen->presentedViewController() != nullptr; }
    // A picker holding the size and opacity section, told size 5 and opacity 1 and presented.
    template <class Picker>
    SizeOpacityOutlets* presentAtFivePercent(Picker* picker) {
        // The values and the delegate are set before presenting, because the picker reports both
        // values as it appears. Sizes run on a scale of 100, so 5 reads as "5%", while opacity is
        // a share and 1 reads as "100%".
        picker->currentSize = 5;
        picker->currentOpacity = 1;
        picker->delegate = &recorder;
        return present(picker)->rootView();
    }

    std::unique_ptr<Window> window;
    Screen* screen = nullptr;
    // Panels are given a plain pointer to this, so it has to live as long as the window that shows
    // them.
    Recorder recorder;
    std::vector<std::string> logged;
    platform::LogSink previousSink;
};

// ----------------------------------------------------------------------------------------
// Size and opacity
// ----------------------------------------------------------------------------------------

TEST_F(PanelsTest, SizePickerAsksForItsSizeOnPhoneAndTablet) {
    // On the phone the width comes to 0.85 of the window's 390, which is 331.5 and not a whole
    // number; this is why the expected size is a QSizeF. The tablet's width is a plain 300.
    struct Row { const char* label; bool pad; QSizeF expected; };
    for (const Row row : {Row{"390-point phone", false, {331.5, 235}}, Row{"tablet", true, {300, 235}}}) {
        SCOPED_TRACE(row.label);
        open(row.pad);
        auto* picker = new SizeOpactiySelectorVC;
        // Asking for the view loads it, and the size is known from then on without presenting the
        // picker. As nothing has presented it, the test deletes it itself.
        picker->view();
        EXPECT_EQ(picker->exactPreferredContentSize, row.expected);
        delete picker;
    }
}

// Both pickers that hold the size and opacity section: appearing reports the size and the
// opacity once, each fader move is reported at once, and the picker stays open.
TEST_F(PanelsTest, SizeAndOpacityAreReportedOnAppearingAndOnEveryFaderMove) {
    struct Row {
        const char* label;
        bool pad;
        // A function and not a finished picker, because the picker may be made only after open()
        // has set the device and built the screen for this row.
        std::function<SizeOpacityOutlets*()> show;
        bool logsSize;  // the size picker logs the size it shows
    };
    const Row rows[] = {
        {"size and opacity picker on a phone", false, [this] { return presentAtFivePercent(new SizeOpactiySelectorVC); }, true},
        {"brush picker on a tablet", true, [this] { return presentAtFivePercent(new BrushSelectionVC); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        open(row.pad);
        // The recorder outlives each row. It is emptied before the picker is shown, since the
        // reports made on appearing are part of what is checked.
        recorder.sizes.clear();
        recorder.opacities.clear();
        logged.clear();
        SizeOpacityOutlets* view = row.show();
        // Checks both ways: the size picker must log the line and the brush picker must not.
        EXPECT_EQ(std::find(logged.begin(), logged.end(), "Size: 5.0") != logged.end(), row.logsSize);
        EXPECT_EQ(view->lblSize->text(), "5%");
        EXPECT_EQ(view->lblOpacity->text(), "100%");
        EXPECT_EQ(recorder.sizes, std::vector<double>{5}) << "appearing reports the size once";
        EXPECT_EQ(recorder.opacities, std::vector<double>{1});

        LiveFaderView* size = named<LiveFaderView>(view->section, "Size");
        LiveFaderView* opacity = named<LiveFaderView>(view->section, "Opacity");
        ASSERT_TRUE(size && opacity);
        clickFader(size, 0.37);
        EXPECT_EQ(view->lblSize->text(), "37%");
        ASSERT_EQ(recorder.sizes.size(), 2u);
        // The fader stops on a whole pixel, so the reported size can be slightly above 37. It is
        // compared once cut down to a whole number, and once in full against the fader's own value
        // times 100.
        EXPECT_EQ(int(recorder.sizes.back()), 37);
        EXPECT_NEAR(recorder.sizes.back(), size->value() * 100, 1e-9);
        // The preview's width follows the size.
        EXPECT_NEAR(view->viewSizeDisplayer->width(), view->section->originalWidthViewSizeDisplayer * size->value(), 1.0);

        // The opacity goes out as a share, unlike the size, and is not multiplied by 100.
        clickFader(opacity, 0.25);
        EXPECT_EQ(view->lblOpacity->text(), "25%");
        EXPECT_DOUBLE_EQ(view->viewOpacityDisplayer->alpha, opacity->value());
        EXPECT_DOUBLE_EQ(recorder.opacities.back(), opacity->value());
        EXPECT_TRUE(presented()) << "a fader move never closes the picker";
        // The window and its picker go before the next row builds its own.
        window.reset();
    }
}

TEST(PercentageText, TruncatesAndDecimalTextKeepsTheFraction) {
    struct Row { double value; const char* percent; };
    // The fraction is cut off and not rounded: 0.555 is 55% and 0.999 is 99%, so a value just
    // short of full does not read as 100%.
    for (const Row row : {Row{0.555, "55%"}, Row{0.37, "37%"}, Row{1.0, "100%"}, Row{0.05, "5%"}, Row{0.999, "99%"}}) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(percentageText(row.value), row.percent);
    }
    // A whole number keeps one decimal, which is the form the "Size: 5.0" log line has.
    EXPECT_EQ(decimalText(5), "5.0");
    EXPECT_EQ(decimalText(37.5), "37.5");
    EXPECT_EQ(decimalText(0.1), "0.1");
}

// ----------------------------------------------------------------------------------------
// Brush picker
// ----------------------------------------------------------------------------------------

std::shared_ptr<const BrushDetailModel> entryNamed(const std::string& name, BrushCategories* category = nullptr) {
    // Goes through the categories in catalogue order and stops at the first brush of that name.
    // The category is written only on a match and only if the caller asked for it, so it keeps its
    // old value when null is returned.
    for (const auto& [kind, entries] : brushCatalog())
        for (const auto& entry : entries)
            if (entry->name == name) {
                if (category) *category = kind;
                return entry;
            }
    return nullptr;
}

TEST_F(PanelsTest, BrushPickerWithoutAChoiceShowsChalkAndOutlinesNothing) {
    open(true);
    auto* picker = new BrushSelectionVC;
    // No brush model is set on the picker, which is the case under test: it has to fall back to a
    // category by itself.
    presentAtFivePercent(picker);
    EXPECT_EQ(picker->preferredContentSize, QSize(420, 450));
    BrushSelectionView* view = picker->rootView();
    for (BrushCategories category : kAllBrushCategories) {
        // The text is built from pointer and length, so it does not depend on a terminating zero.
        const QString text = QString::fromUtf8(rawValue(category).data(), qsizetype(rawValue(category).size()));
        SCOPED_TRACE(text.toStdString());
        auto* tab = named<NamesCollectionViewCell>(view, text);
        ASSERT_NE(tab, nullptr);
        const bool chosen = category == BrushCategories::chalk;
        // QFontInfo tells which font is really used, not which was asked for, so a bundled font
        // that failed to register shows up here.
        EXPECT_EQ(QFontInfo(tab->lblBrushName->font()).family(), "Source Sans Pro");
        EXPECT_EQ(QFontInfo(tab->lblBrushName->font()).bold(), chosen);
        EXPECT_EQ(tab->lblBrushName->palette().color(tab->lblBrushName->foregroundRole()),
                  chosen ? palette::accent() : palette::mutedGrey());
    }
    // The grid must hold the chalk brushes in catalogue order, each with a thumbnail and none with
    // a border, as nothing has been chosen.
    const auto& chalk = brushCatalog().at(BrushCategories::chalk);
    ASSERT_EQ(view->collectionViewBrushes->numberOfItems(), int(chalk.size()));
    for (int i = 0; i < int(chalk.size()); ++i) {
        auto* cell = static_cast<BrushesCollectionViewCell*>(view->collectionViewBrushes->cellForItem(i));
        EXPECT_EQ(cell->accessibleName().toStdString(), chalk[size_t(i)]->name);
        EXPECT_EQ(cell->viewBgSelection->borderWidth, 0);
        EXPECT_FALSE(cell->templateImage().isNull());
    }
}

// At a phone's size and a tablet's, every category tab and the first three columns of brushes
// are whole in sight; more brushes beyond them are shown by the fade and its chevron.
TEST_F(PanelsTest, BrushPickerShowsEveryTabAndThreeWholeColumns) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        auto* picker = new BrushSelectionVC;
        presentAtFivePercent(picker);
        wait(150);
        BrushSelectionView* view = picker->rootView();
        // What a person sees of a control: its rectangle inside the panel and the grid it is in.
        auto whole = [&](QWidget* control, QWidget* grid) {
            const QRect shown(control->mapTo(view, QPoint()), control->size());
            const QRect gridShown(grid->mapTo(view, QPoint()), grid->size());
            return view->rect().contains(shown) && gridShown.contains(shown);
        };
        for (BrushCategories category : kAllBrushCategories) {
            const QString text = QString::fromUtf8(rawValue(category).data(), qsizetype(rawValue(category).size()));
            auto* tab = named<NamesCollectionViewCell>(view, text);
            ASSERT_NE(tab, nullptr);
            EXPECT_TRUE(whole(tab, view->collectionViewNames)) << text.toStdString() << " is cut";
            // A tab can be whole while its text is not. The label is wide enough only if it has at
            // least the width its text asks for.
            EXPECT_LE(tab->lblBrushName->sizeHint().width(), tab->lblBrushName->width()) << text.toStdString() << "'s name is cut";
        }
        // Six brushes are three columns of two. They fill the grid's visible part, so the mark for
        // more is expected from the seventh brush on.
        ASSERT_GE(view->collectionViewBrushes->numberOfItems(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(whole(view->collectionViewBrushes->cellForItem(i), view->collectionViewBrushes)) << "brush " << i << " is cut";
        EXPECT_EQ(view->collectionViewBrushes->showsMoreAfter(), view->collectionViewBrushes->numberOfItems() > 6);
        EXPECT_FALSE(view->collectionViewBrushes->showsMoreBefore());
        window.reset();
    }
}

// The presets scroll: the edge where more are hidden shows it, and no edge does at the end.
TEST_F(PanelsTest, ColourPresetsShowWhereMoreAreHidden) {
    open(false);
    auto* panel = new ColorSelectionVC;
    panel->delegate = &recorder;
    // Once presented, the grid stands at its top, so just the lower edge may show that there is
    // more.
    present(panel);
    FlowGrid* grid = panel->rootView()->collectionViewColors;
    EXPECT_FALSE(grid->showsMoreBefore());
    EXPECT_TRUE(grid->showsMoreAfter()) << "more presets lie below";
    auto* fade = grid->findChild<QWidget*>("moreAfter");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->geometry().bottom(), grid->viewport()->geometry().bottom()) << "at the bottom edge";
    // Scrolled by the wheel to the end: the top edge shows the way back, the bottom nothing.
    for (int i = 0; i < 60 && grid->verticalScrollBar()->value() < grid->verticalScrollBar()->maximum(); ++i) {
        // One wheel notch down each time, with the events handled before the position is read
        // again. The cap of 60 ends the loop if the wheel moves nothing, and the check after it
        // then fails.
        person::wheel(grid->viewport(), QPoint(0, -120));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    EXPECT_TRUE(grid->showsMoreBefore());
    EXPECT_FALSE(grid->showsMoreAfter());
}

TEST_F(PanelsTest, ReopenedBrushPickerShowsTheChoiceAndAPickOverwritesItInPlace) {
    open(false);
    BrushCategories splash{};
    // The lookup also fills in the category, so brush and category come from the same catalogue
    // entry.
    const auto chosenEntry = entryNamed(brushCatalog().at(BrushCategories::splash).at(2)->name, &splash);
    auto shared = std::make_shared<BrushSelectedModel>(splash, chosenEntry);
    auto* picker = new BrushSelectionVC;
    // The picker is given the shared object itself, not a copy; a later pick writes into it, and
    // the test's own pointer sees the change.
    picker->brushSelectionModel = shared;
    picker->currentSize = 40;
    picker->currentOpacity = 0.5;
    picker->delegate = &recorder;
    present(picker);
    EXPECT_EQ(picker->preferredContentSize, QSize(360, 450));
    BrushSelectionView* view = picker->rootView();

    // Shortly after appearing the chosen brush's tab is selected and the brush outlined.
    EXPECT_EQ(view->currenSelCategory, BrushCategories::splash);
    auto* tab = named<NamesCollectionViewCell>(view, "Splash");
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(QFontInfo(tab->lblBrushName->font()).bold());
    auto* outlined = named<BrushesCollectionViewCell>(view, QString::fromStdString(chosenEntry->name));
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->viewBgSelection->borderWidth, 1);
    EXPECT_EQ(outlined->viewBgSelection->borderColor, palette::accent());
    // The middle pixel stands for the whole thumbnail. If the template were drawn without its
    // tint, this pixel would not have the accent's colour.
    EXPECT_EQ(outlined->templateImage().pixelColor(outlined->templateImage().width() / 2, outlined->templateImage().height() / 2).rgb(),
              palette::accent().rgb()) << "the chosen thumbnail is tinted with the accent";

    // Switching tabs changes nothing chosen; a pick there overwrites the shared object and closes.
    QTest::mouseClick(named(view, "Pattern"), Qt::LeftButton);
    EXPECT_EQ(view->currenSelCategory, BrushCategories::pattern);
    // Looking through another category leaves the choice alone until a brush there is clicked.
    EXPECT_EQ(shared->brushDetail, chosenEntry);
    const auto& patterns = brushCatalog().at(BrushCategories::pattern);
    QAbstractButton* first = view->collectionViewBrushes->cellForItem(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->accessibleName().toStdString(), patterns[0]->name);
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_EQ(recorder.brushes.size(), 1u);
    // Compares the pointers, not the contents: whoever holds the model sees the new brush without
    // being handed another object. Category and brush must change together, or the next opening
    // would select a tab that does not hold the brush.
    EXPECT_EQ(recorder.brushes[0], shared) << "the same object the drawing screen holds";
    EXPECT_EQ(shared->category, BrushCategories::pattern);
    EXPECT_EQ(shared->brushDetail, patterns[0]);
    EXPECT_FALSE(presented());
}

// On a tablet every category tab is in sight at once; on a phone they all fit, or a tab
// shows in part so the row plainly goes on, and a click on that tab brings it into sight.
TEST_F(PanelsTest, EveryBrushCategoryTabIsInSightOrTheRowShowsItGoesOn) {
    for (const bool pad : {true, false}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        auto* picker = present(new BrushSelectionVC);
        BrushSelectionView* view = picker->rootView();
        int partly = -1, whole = 0;
        FlowGrid* tabs = view->collectionViewNames;
        // The width of the part of a tab that can really be seen, after everything that clips it.
        auto seen = [&](int i) { return person::visibleRegion(tabs->cellForItem(i)).boundingRect().width(); };
        for (int i = 0; i < tabs->numberOfItems(); ++i) {
            // A tab counts as whole with one pixel missing at most, which leaves room for
            // rounding. The first tab that shows at least a quarter of itself is taken as the hint
            // that the row goes on; a narrower sliver would not be noticed.
            const int width = tabs->cellForItem(i)->width();
            if (seen(i) >= width - 1) ++whole;
            else if (seen(i) >= width / 4 && partly < 0) partly = i;
        }
        const int count = int(kAllBrushCategories.size());
        if (pad) {
            EXPECT_EQ(whole, count);
        } else if (whole < count) {
            ASSERT_GE(partly, 0) << "a partly shown tab says the row goes on";
            // The partly shown tab is clicked in the part that can be seen. The wait gives the row
            // time to scroll before the tab is measured again. Tabs stand in the order of
            // kAllBrushCategories, so the same index names the category expected.
            person::click(tabs->cellForItem(partly));
            wait(400);
            EXPECT_GE(seen(partly), tabs->cellForItem(partly)->width() - 1) << "the clicked tab comes into sight";
            EXPECT_EQ(view->currenSelCategory, kAllBrushCategories[size_t(partly)]);
        }
        window.reset();
    }
}

// ----------------------------------------------------------------------------------------
// Colour panel
// ----------------------------------------------------------------------------------------

TEST(ColorPalette, HoldsClearThen131OpaquePresets) {
    const auto colours = colorPalette();
    ASSERT_EQ(colours.size(), 132u);
    // Entry 0 is fully transparent and serves as the place of the picker cell in the grid; the
    // real presets begin at 1, which is where the loop starts.
    EXPECT_EQ(colours[0].alpha(), 0);
    EXPECT_EQ(colours[1].name().toUpper(), "#800000");
    EXPECT_EQ(colours[131].name().toUpper(), "#F5F5F5");
    for (size_t i = 1; i < colours.size(); ++i) EXPECT_EQ(colours[i].alpha(), 255) << i;
}

TEST_F(PanelsTest, PresetsAreReportedAndClose) {
    // The first and the last preset, so a shift by one between the palette and the cells would
    // show at either end.
    struct Row { int entry; const char* name; };
    for (const Row row : {Row{1, "#800000"}, Row{131, "#F5F5F5"}}) {
        SCOPED_TRACE(row.name);
        open(false);
        recorder.colours.clear();
        auto* panel = new ColorSelectionVC;
        panel->delegate = &recorder;
        present(panel);
        EXPECT_EQ(panel->preferredContentSize, QSize(250, 200));
        ColorSelectionView* view = panel->rootView();
        QAbstractButton* cell = view->collectionViewColors->cellForItem(row.entry);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->accessibleName(), row.name);
        // The last preset lies below the visible part of the grid and is scrolled into sight
        // before it is clicked.
        view->collectionViewColors->ensureWidgetVisible(cell);
        QTest::mouseClick(cell, Qt::LeftButton);
        ASSERT_EQ(recorder.colours.size(), 1u);
        // Qt writes colour names in lower case, hence the conversion before comparing.
        EXPECT_EQ(recorder.colours[0].name().toUpper(), row.name);
        EXPECT_FALSE(presented());
        window.reset();
    }
}

TEST_F(PanelsTest, PickerCellIsSquareAndClearAndFadesToAPickerThatReportsEveryChange) {
    open(true);
    auto* panel = new ColorSelectionVC;
    panel->delegate = &recorder;
    present(panel);
    ColorSelectionView* view = panel->rootView();
    // Cell 0 opens the picker and cell 5 stands for an ordinary preset. The first is square with
    // an image on a clear ground; the other has a corner radius of half its width, which makes it
    // a circle.
    auto* pickerCell = static_cast<ColorCollectionViewCell*>(view->collectionViewColors->cellForItem(0));
    auto* swatch = static_cast<ColorCollectionViewCell*>(view->collectionViewColors->cellForItem(5));
    EXPECT_EQ(pickerCell->accessibleName(), "Colour picker");
    EXPECT_EQ(pickerCell->imgColor->backgroundColor.alpha(), 0);
    EXPECT_EQ(pickerCell->imgColor->cornerRadius, 0);
    EXPECT_TRUE(pickerCell->imgColor->hasImage());
    EXPECT_DOUBLE_EQ(swatch->imgColor->cornerRadius, swatch->imgColor->width() / 2.0);
    // The picker starts at Display P3 yellow, matched into sRGB.
    EXPECT_EQ(view->colorPicker->colorSpace(), ColorMapSpace::sRGB);
    EXPECT_EQ(view->colorPicker->hsvColor(), hsvColorFrom(displayP3Color(1, 1, 0), ColorMapSpace::sRGB));

    QTest::mouseClick(pickerCell, Qt::LeftButton);
    EXPECT_TRUE(recorder.colours.empty()) << "the picker cell reports nothing";
    // The fade has to be over before the two alphas can be compared with exact values.
    wait(ColorSelectionView::kFadeDurationMs + 100);
    EXPECT_DOUBLE_EQ(view->gridAlpha(), 0);
    EXPECT_DOUBLE_EQ(view->pickerAlpha(), 1);
    // The faded grid is still there at alpha 0. It must let the mouse through, or it would take
    // the clicks meant for the picker.
    EXPECT_TRUE(view->collectionViewColors->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Drag across the disc: every change is reported and logged, and the panel stays.
    ColorMapView* disc = view->colorPicker->colorMap();
    const QPoint centre = disc->rect().center();
    // Emptied here so that log lines and reported colours are counted from the same moment; no
    // colour has been reported so far, as checked above.
    logged.clear();
    QTest::mousePress(disc, Qt::LeftButton, {}, centre + QPoint(-20, 0));
    // The moves go from 20 left of the centre to (-12, 5), (-4, 10), (4, 15) and (12, 20), and the
    // button is let go at the last of them. The colour reported last must therefore be the one the
    // picker ends on.
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(disc, centre + QPoint(-20 + step * 8, step * 5));
    QTest::mouseRelease(disc, Qt::LeftButton, {}, centre + QPoint(12, 20));
    ASSERT_GE(recorder.colours.size(), 2u);
    EXPECT_EQ(recorder.colours.back(), toColor(view->colorPicker->hsvColor()));
    // Counts the lines that begin with "sRGB " and expects one for each colour reported, so a
    // change that is logged but not reported, or the other way round, fails.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& line) { return line.rfind("sRGB ", 0) == 0; }),
              long(recorder.colours.size()));
    EXPECT_TRUE(presented());
}

// ----------------------------------------------------------------------------------------
// Shape panel
// ----------------------------------------------------------------------------------------

TEST_F(PanelsTest, ShapeButtonsCountTheActionReportTheModeAndClose) {
    auto prompt = std::make_shared<CountingRatingPrompt>();
    // The prompt is shared by the whole process. The one in place before is kept and put back at
    // the end, so later tests do not count on this one.
    auto previous = setDefaultRatingPrompt(prompt);
    struct Row { const char* button; VectorDrawView::DrawMode mode; };
    for (const Row row : {Row{"Rectangle", VectorDrawView::DrawMode::rect}, Row{"Line", VectorDrawView::DrawMode::line}}) {
        SCOPED_TRACE(row.button);
        open(false);
        recorder.modes.clear();
        // Set again for each row, because the click in the row before has moved the counter on.
        reviewPromptCounter = 4;  // the next counted action asks for the prompt
        const int before = prompt->requests;
        auto* panel = new ShapeSelectorController;
        panel->delegate = &recorder;
        present(panel);
        EXPECT_EQ(panel->preferredContentSize, QSize(234, 127)) << "0.6 × 390 by 0.15 × 844";
        // One click has to do three things: report the mode once, count the action, which at this
        // counter value asks for the prompt once, and close the panel.
        QTest::mouseClick(named(panel->view(), row.button), Qt::LeftButton);
        EXPECT_EQ(recorder.modes, std::vector<VectorDrawView::DrawMode>{row.mode});
        EXPECT_EQ(prompt->requests, before + 1);
        EXPECT_FALSE(presented());
        window.reset();
    }
    setDefaultRatingPrompt(previous);
}

}  // namespace
