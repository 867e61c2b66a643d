// The text stamp panel: its faces, the panel's controls with real input, the rendered
// image, and the controller.
#include "TextSelection/TextSelectionController.h"
#include "TextSelection/View/TextStampFonts.h"

#include "../support/PersonInput.h"
#include "../support/QtTestApp.h"
#include "colorslider/ColorSlider.h"
#include "core/Log.h"
#include "core/Screen.h"
#include "fader/LiveFaderView.h"
#include "picker/CollectionPickerView.h"
#include "services/testing/CountingRatingPrompt.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Window.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

using namespace inkvale;

namespace {

// The static initialiser makes the registration run once per process; later calls only check the
// kept list of failures again. The application object is created first because Qt's font database
// needs it. ASSERT_TRUE returns from this function alone, so a caller still runs on after a
// failure here.
void registerTextStampFonts() {
    static const auto failures = [] {
        qtTestApp(false);
        return registerBundleFonts(textStampFonts());
    }();
    // The streamed message is evaluated only when the assertion fails, so front() is never called
    // on an empty list.
    ASSERT_TRUE(failures.empty()) << failures.front().postScriptName.toStdString() << ": "
                                  << failures.front().reason.toStdString();
}

// The position found serves as the picker's item index, since the picker lists the faces in the
// order of textStampFonts(). A name that is not in the list gives -1.
int indexOfFont(const char* postScriptName) {
    const auto fonts = textStampFonts();
    for (size_t i = 0; i < fonts.size(); ++i)
        if (QString(fonts[i].postScriptName) == postScriptName) return int(i);
    return -1;
}

// Keeps the images in the order they arrive, so images.size() tells how many adds reached the
// delegate and front() is the first of them.
struct RecordingDelegate final : TextSelectionDelegate {
    void didAddTextWithImage(const QImage& image) override { images.push_back(image); }
    std::vector<QImage> images;
};

// The panel in a phone-sized window (or a tablet's), shown, with its colour slider made.
struct Panel {
    // Fonts are registered before the view is created, because the view already shows faces when
    // it starts. The checks are EXPECT and not ASSERT because a constructor cannot hold gtest's
    // ASSERT macros, which return from the function.
    explicit Panel(bool pad) {
        registerTextStampFonts();
        window.resize(pad ? QSize(300, 300) : QSize(359, 422));
        view = View::create<TextSelectionView>(&window, pad);
        view->setGeometry(window.rect());
        view->delegate = &delegate;
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The slider may not exist yet when the window is exposed, and the tests dereference
        // colorSlider() straight away, so the fixture waits up to two seconds for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->colorSlider() != nullptr; }, 2000));
        QCoreApplication::processEvents();
    }
    QWidget window;
    TextSelectionView* view = nullptr;
    RecordingDelegate delegate;
};

}  // namespace

// -- Faces -----------------------------------------------------------------------------

TEST(TextStampFonts, EveryListedFaceLoadsUnderItsPostScriptName) {
    registerTextStampFonts();
    const auto fonts = textStampFonts();
    ASSERT_EQ(fonts.size(), 48u);
    // A set drops duplicates, so a size of 48 at the end proves that no two faces share a name, a
    // file or a family.
    std::set<QString> names, files, families;
    for (const BundleFont& face : fonts) {
        SCOPED_TRACE(face.postScriptName);
        names.insert(face.postScriptName);
        files.insert(face.file);
        const auto font = fontNamed(face.postScriptName, 30);
        ASSERT_TRUE(font.has_value());
        EXPECT_DOUBLE_EQ(font->pointSizeF(), 30);
        // QFontInfo reports the font Qt really matched, while QFont only repeats what was asked
        // for. Comparing the two exposes a silent substitution.
        const QFontInfo shown(*font);
        EXPECT_EQ(shown.family(), font->families().value(0)) << "the face must not fall back to another family";
        families.insert(shown.family());
        // completeBaseName() drops the folder and the last suffix only, so a face file
        // "Some-Face.ttf" needs "Some-Face.LICENSE.txt" in the resource fonts folder. Adding a
        // face means adding such a file too.
        const QString licence = QString(INKVALE_SOURCE_RESOURCES "/fonts/") + QFileInfo(face.file).completeBaseName() +
                                ".LICENSE.txt";
        EXPECT_TRUE(QFile::exists(licence)) << licence.toStdString();
    }
    EXPECT_EQ(names.size(), 48u);
    EXPECT_EQ(files.size(), 48u);
    EXPECT_EQ(families.size(), 48u) << "48 different families";
    // An unknown name must give an empty optional and not a substitute font, or the has_value()
    // check in the loop would prove nothing.
    EXPECT_FALSE(fontNamed("NoSuchFace-Regular", 12).has_value());
}

// -- The panel -------------------------------------------------------------------------

TEST(TextSelectionView, StartsAtTheIdiomsSizeInTheFirstFace) {
    // The percentage and the point size are the same number, so 30% stands for 30 points. The two
    // idioms differ in the starting size, in the picker's cell measures and in the size of the
    // sample text.
    const struct {
        const char* label;
        bool pad;
        const char* percentage;
        double points, cellSize, cellSpacing, samplePoints;
    } cases[] = {
        {"phone", false, "30%", 30, 140, 15, 20},
        {"tablet", true, "40%", 40, 200, 50, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Panel panel(c.pad);
        TextSelectionView& view = *panel.view;
        EXPECT_EQ(view.lblSize->text(), c.percentage);
        EXPECT_NEAR(view.textView->fontPointSize(), c.points, 1e-9);
        EXPECT_NEAR(fontPoints(view.textView->currentFont()), c.points, 1e-6);
        EXPECT_EQ(view.textView->fontName(), textStampFonts()[0].postScriptName) << "the picker reports its selection";
        EXPECT_EQ(view.pickerView()->cellSize, c.cellSize);
        EXPECT_EQ(view.pickerView()->cellSpacing, c.cellSpacing);
        // The cast gives null both for a cell that is absent and for one of another type, so the
        // assertion below covers both before the cell is used.
        auto* cell = dynamic_cast<CollectionPickerViewCell*>(view.pickerView()->collectionView()->cellForItem(3));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->label()->text(), "Draw Text");
        EXPECT_EQ(cell->accessibleName(), textStampFonts()[3].postScriptName);
        EXPECT_NEAR(fontPoints(cell->font()), c.samplePoints, 1e-6);
        // Equal fonts mean that a cell's sample text keeps its face and size when it becomes the
        // highlighted one.
        EXPECT_EQ(cell->font(), cell->highlightedFont());
        EXPECT_EQ(view.pickerView()->collectionView()->numberOfItems(), 48);
    }
}

TEST(TextSelectionView, ControlsCarryTheirNames) {
    Panel panel(false);
    // Each row ties an accessible name to the object name by which findChild() searches the whole
    // tree below the view. Renaming a widget therefore needs the same change here.
    const struct {
        const char* accessibleName;
        const char* objectName;
    } controls[] = {
        {"Text", "textView"},          {"Size", "sliderSize"},          {"Colour", "colorSlider"},
        {"Align left", "btnLeftAlign"}, {"Align centre", "btnCenterAlign"}, {"Align right", "btnRightAlign"},
        {"Add text", "btnAddText"},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.accessibleName);
        auto* widget = panel.view->findChild<QWidget*>(control.objectName);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->accessibleName(), control.accessibleName);
        EXPECT_FALSE(widget->toolTip().isEmpty());
    }
}

TEST(TextSelectionView, ColourSliderSitsInsetInItsContainer) {
    Panel panel(false);
    ColorSlider* slider = panel.view->colorSlider();
    EXPECT_EQ(slider->parentWidget(), panel.view->viewColor);
    // The slider is inset by 12 at each side and by 3 at top and bottom: a container of 200 by 40
    // would hold a slider of 176 by 34 at (12, 3).
    EXPECT_EQ(slider->geometry(), panel.view->viewColor->rect().adjusted(12, 3, -12, -3));
    EXPECT_EQ(slider->previewView()->parentWidget(), panel.view->window()) << "the bubble is on top, in the window";
}

TEST(TextSelectionView, FaderSetsTheSizeAndKeepsTheFace) {
    Panel panel(false);
    TextSelectionView& view = *panel.view;
    const int garamond = indexOfFont("EBGaramond12-Regular");
    view.pickerView()->selectItem(garamond, false);
    // This is a precondition for the loop: unless the chosen face is in place first, the later
    // checks that it survives a size change would say nothing.
    ASSERT_EQ(view.textView->fontName(), "EBGaramond12-Regular");

    // A tap at the fader's left end gives its minimum; one at the right end its maximum.
    const struct {
        const char* label;
        double x;
        const char* percentage;
        double points;
    } taps[] = {{"minimum", 0, "20%", 20}, {"maximum", 1, "100%", 100}};
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.label);
        LiveFaderView* fader = view.sliderSize;
        // For the maximum, x equals the full width, one past the last column: a fader 200 wide is
        // pressed at 200 while its last column is 199. The event is sent to the fader itself,
        // which must still answer with its top value.
        const QPoint at(int(tap.x * fader->width()), fader->height() / 2);
        QTest::mousePress(fader, Qt::LeftButton, {}, at);
        QTest::mouseRelease(fader, Qt::LeftButton, {}, at);
        EXPECT_EQ(view.lblSize->text(), tap.percentage);
        EXPECT_NEAR(view.textView->fontPointSize(), tap.points, 1e-9);
        EXPECT_EQ(view.textView->fontName(), "EBGaramond12-Regular");
        // The name the text view keeps could stay right while the drawn font changed, so the
        // family that Qt resolved is checked as well.
        EXPECT_EQ(QFontInfo(view.textView->currentFont()).family(), "EB Garamond");
    }
}

TEST(TextSelectionView, FontPickKeepsTheSizeAndIsLogged) {
    Panel panel(true);
    TextSelectionView& view = *panel.view;
    std::vector<std::string> lines;
    // The sink is set after the panel is built, so whatever is logged during its creation stays
    // out of the list. The lambda holds a reference to the local vector, so the previous sink has
    // to be put back before the test ends.
    const auto previous = platform::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    const int lobster = indexOfFont("LobsterTwo-BoldItalic");
    view.pickerView()->selectItem(lobster, false);
    platform::setLogSink(previous);

    // The whole vector is compared, so a selection that logs twice fails just as one that logs
    // nothing.
    EXPECT_EQ(lines, std::vector<std::string>{"Selected item: LobsterTwo-BoldItalic"});
    EXPECT_EQ(view.textView->fontName(), "LobsterTwo-BoldItalic");
    EXPECT_NEAR(fontPoints(view.textView->currentFont()), 40, 1e-6);
    EXPECT_EQ(QFontInfo(view.textView->currentFont()).family(), "Lobster Two");

    // A face that cannot be made leaves the platform's default font, at the same size.
    view.textView->setFont("NoSuchFace-Regular", 40);
    // Both sides go through QFontInfo, so two resolved families are compared and not the names
    // that were requested.
    EXPECT_EQ(QFontInfo(view.textView->currentFont()).family(), QFontInfo(QApplication::font()).family());
    EXPECT_NEAR(fontPoints(view.textView->currentFont()), 40, 1e-6);
}

TEST(TextSelectionView, PlaceholderHidesWhileThereIsText) {
    Panel panel(false);
    PlaceholderTextView* text = panel.view->textView;
    QLabel* placeholder = text->placeholderLabel();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(text->placeholder(), "Type your text");
    EXPECT_EQ(text->property("placeholder").toString(), "Type your text");
    EXPECT_TRUE(placeholder->isVisible());
    // The offset is measured from the contents rectangle, so the frame's width does not matter:
    // contents starting at (1, 1) would put the label at (6, 7).
    EXPECT_EQ(placeholder->geometry().topLeft() - text->contentsRect().topLeft(), QPoint(5, 6));

    text->setFocus();
    QTest::keyClick(text->viewport(), Qt::Key_H);
    EXPECT_FALSE(placeholder->isVisible()) << "hidden on the first character";
    QTest::keyClick(text->viewport(), Qt::Key_I);
    // Two characters were typed, so the first Backspace leaves one and the placeholder stays
    // hidden; only the second empties the text and brings it back.
    QTest::keyClick(text->viewport(), Qt::Key_Backspace);
    EXPECT_FALSE(placeholder->isVisible());
    QTest::keyClick(text->viewport(), Qt::Key_Backspace);
    EXPECT_TRUE(placeholder->isVisible()) << "back when the text is empty";

    text->setPlaceholder(QString("Say something"));
    EXPECT_EQ(text->placeholder(), "Say something");
    // Changing the wording must not reset the label's font, which has to match the font the next
    // typed character will have.
    EXPECT_EQ(placeholder->font(), text->currentFont());
}

TEST(TextSelectionView, ThreeAlignmentsAndTwoAddsAskForOneRatingPrompt) {
    Panel panel(false);
    auto prompt = std::make_shared<CountingRatingPrompt>();
    const auto previous = setDefaultRatingPrompt(prompt);
    // The counter is shared by the whole process, so it is reset here; otherwise taps made in
    // earlier tests would shift the moment of the prompt. The replaced prompt is likewise put back
    // at the end.
    reviewPromptCounter = 0;
    TextSelectionView& view = *panel.view;

    // Left comes last, so it is reached from right alignment and not merely found in a panel that
    // was never touched.
    const struct {
        QAbstractButton* button;
        TextAlignment alignment;
    } taps[] = {{view.btnCenterAlign, TextAlignment::center},
                {view.btnRightAlign, TextAlignment::right},
                {view.btnLeftAlign, TextAlignment::left}};
    for (const auto& tap : taps) {
        QTest::mouseClick(tap.button, Qt::LeftButton);
        EXPECT_EQ(view.textView->textAlignment(), tap.alignment);
        EXPECT_TRUE(tap.button->isChecked());
    }
    // The prompt depends on the number of taps: after three alignments and one add, four taps,
    // there is still no request, and the fifth tap makes exactly one.
    EXPECT_EQ(prompt->requests, 0);
    QTest::mouseClick(view.btnAddText, Qt::LeftButton);
    EXPECT_EQ(prompt->requests, 0);
    QTest::mouseClick(view.btnAddText, Qt::LeftButton);
    EXPECT_EQ(prompt->requests, 1);
    EXPECT_EQ(panel.delegate.images.size(), 2u) << "an empty text is stamped too";
    setDefaultRatingPrompt(previous);
}

// -- The rendered image ------------------------------------------------------------------

namespace {

// The bounds start inverted so that the first opaque pixel sets both. With no ink they stay at
// INT_MAX and -1, so pixels must be checked before left and right are used.
struct Ink {
    int pixels = 0;
    int left = INT_MAX, right = -1;
    int matchingColour = 0;
};

// The opaque pixels of the image and how many of them are close to `colour`.
Ink inkOf(const QImage& image, const QColor& colour) {
    Ink ink;
    // Converting to a format with unmultiplied alpha lets the channels be compared directly with
    // the expected colour, whatever format the renderer used.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x) {
            const QColor pixel = straight.pixelColor(x, y);
            // Antialiased edge pixels are only partly covered and fall below this limit, so they
            // count neither as ink nor towards its bounds.
            if (pixel.alpha() < 250) continue;
            ++ink.pixels;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            // Each channel may differ by up to 7: for a red of 20, a value of 27 still matches and
            // 28 does not.
            if (std::abs(pixel.red() - colour.red()) < 8 && std::abs(pixel.green() - colour.green()) < 8 &&
                std::abs(pixel.blue() - colour.blue()) < 8)
                ++ink.matchingColour;
        }
    return ink;
}

}  // namespace

TEST(TextSelectionView, AddRendersTheStyledTextOnATransparentImage) {
    Panel panel(false);
    TextSelectionView& view = *panel.view;
    // A scale of 2 tells points from pixels, which would be equal at 1. The main screen is shared
    // between tests, so the scale is set back to 1 at the end.
    platform::Screen::main().setNativeScale(2);
    view.pickerView()->selectItem(indexOfFont("BebasNeueRegular"), false);
    view.colorSlider()->setColor(QColor(20, 140, 220));
    // The colour is read back from the slider, so the test asks that text and slider agree and not
    // that the slider keeps the exact colour it was given.
    const QColor expectedColour = view.colorSlider()->color();
    EXPECT_EQ(view.textView->color(), expectedColour);

    const struct {
        const char* label;
        QAbstractButton* button;
        double centre;  // where the ink's middle lies, as a fraction of the width
    } alignments[] = {{"left", view.btnLeftAlign, 0.0}, {"centre", view.btnCenterAlign, 0.5}, {"right", view.btnRightAlign, 1.0}};
    view.textView->setFocus();
    QTest::keyClicks(view.textView->viewport(), "Ink");
    for (const auto& alignment : alignments) {
        SCOPED_TRACE(alignment.label);
        // Emptying the list each round makes the single image found below the one from this
        // alignment.
        panel.delegate.images.clear();
        QTest::mouseClick(alignment.button, Qt::LeftButton);
        QTest::mouseClick(view.btnAddText, Qt::LeftButton);
        ASSERT_EQ(panel.delegate.images.size(), 1u);
        const QImage image = panel.delegate.images.front();

        const QSizeF fitted = view.textView->sizeThatFits(view.textView->size());
        // The image is the fitted size in pixels: 300 by 60 points become 600 by 120 pixels, with
        // a device pixel ratio of 2.
        EXPECT_EQ(image.size(), (fitted * 2).toSize());
        EXPECT_EQ(image.devicePixelRatio(), 2);
        // The image keeps the text view's full width and does not shrink to the words; otherwise
        // the three alignments would look the same.
        EXPECT_EQ(fitted.width(), view.textView->width());
        EXPECT_GT(fitted.height(), 30 + 16 - 1) << "one line of 30-point text and the insets";
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                    QPoint(image.width() - 1, image.height() - 1)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0);

        const Ink ink = inkOf(image, expectedColour);
        // This has to stop the test when there is too little ink, because the bounds used below
        // mean nothing without it.
        ASSERT_GT(ink.pixels, 100);
        EXPECT_GT(ink.matchingColour, ink.pixels * 9 / 10) << "the glyphs are in the text's colour";
        // The padding constant is in points, so it is doubled to get pixels at this scale.
        const double padding = PlaceholderTextView::kLineFragmentPadding * 2;
        // This is the room in which the ink can slide: the image width less the padding at both
        // ends and the ink's own width. With a width of 600, padding of 10 and ink from 260 to
        // 340, the span is 500 and the ink starts 250 into it, which gives 0.5, or centred.
        const double span = image.width() - 2 * padding - (ink.right - ink.left);
        // The lower bound of 1 avoids a division by zero when the ink fills the line. The
        // tolerance of 0.08 below leaves room for the blank margins that belong to the glyphs.
        const double middle = (ink.left - padding) / std::max(span, 1.0);
        EXPECT_NEAR(middle, alignment.centre, 0.08);
    }
    platform::Screen::main().setNativeScale(1);
}

TEST(TextSelectionView, AnEmptyTextGivesASmallTransparentImage) {
    Panel panel(false);
    QTest::mouseClick(panel.view->btnAddText, Qt::LeftButton);
    ASSERT_EQ(panel.delegate.images.size(), 1u);
    const QImage& image = panel.delegate.images.front();
    EXPECT_FALSE(image.isNull());
    // Only the pixel count is read, so the colour passed does not matter. A count of zero also
    // shows that no opaque placeholder text got into the image.
    EXPECT_EQ(inkOf(image, Qt::black).pixels, 0);
    EXPECT_LT(image.height(), 80);

    // With no width there is nothing to render, so the delegate must not be called; the count
    // stays at the one image from the first click.
    panel.view->textView->resize(0, 40);
    QTest::mouseClick(panel.view->btnAddText, Qt::LeftButton);
    EXPECT_EQ(panel.delegate.images.size(), 1u) << "no image, nothing sent";
}

TEST(TextSelectionView, BubbleFollowsTheSliderWhenThePanelMoves) {
    Panel panel(false);
    QWidget* window = panel.view->window();
    // The window is enlarged so that the panel fits at each position: at its lowest it spans 400
    // to 822 of the 900 available.
    panel.window.resize(500, 900);
    panel.view->setGeometry(0, 400, 359, 422);
    ColorSlider* slider = panel.view->colorSlider();
    ColorSliderPreviewing* bubble = slider->previewView();
    for (int y : {400, 300, 150, 60}) {  // a sheet sliding up
        SCOPED_TRACE(y);
        panel.view->move(20, y);
        // The bubble is a child of the window, so its geometry is in window coordinates, while
        // center() is in the slider's and has to be mapped. No events are processed between the
        // move and the checks, so the bubble must follow within the move itself. One pixel is
        // allowed for rounding.
        const QPoint centre = slider->mapTo(window, bubble->center().toPoint());
        EXPECT_NEAR(bubble->geometry().center().y(), centre.y(), 1);
        EXPECT_NEAR(bubble->geometry().center().x(), centre.x(), 1);
    }
}

// -- The controller ----------------------------------------------------------------------

TEST(TextSelectionController, PrefersTheIdiomsSize) {
    // These are the same two sizes that the Panel fixture gives its window, so a change to either
    // has to be made in both places.
    EXPECT_EQ(TextSelectionController::preferredContentSizeFor(true, QSize(1024, 768)), QSize(300, 300));
    EXPECT_EQ(TextSelectionController::preferredContentSizeFor(false, QSize(390, 844)), QSize(359, 422));
}

namespace {

// A bare root with a plain view, there only so that the panel has something to be presented over.
class Screen final : public ViewController<View> {
protected:
    QWidget* loadView() override { return View::create<View>(); }
};

// The panel presented over a window of the given size, as the drawing screen presents it.
struct Presented {
    // The order matters: the root must be in a visible window before it can present, and the
    // style, the popover's source and the delegate are all set before present() is called.
    Presented(QSize windowSize, UIModalPresentationStyle style) {
        registerTextStampFonts();
        window.resize(windowSize);
        root = new Screen;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        panel = new TextSelectionController;
        panel->modalPresentationStyle = style;
        if (style == UIModalPresentationStyle::popover) {
            panel->popoverPresentationController()->sourceView = root->view();
            // The popover points at a 44 by 44 area near the bottom right corner: in a 1024 by 768
            // window it starts at (964, 708) and ends 16 short of both edges.
            panel->popoverPresentationController()->sourceRect = QRect(windowSize.width() - 60, windowSize.height() - 60, 44, 44);
        }
        panel->delegate = receiver;
        root->present(panel, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->rootView()->colorSlider() != nullptr; }, 2000));
        QTest::qWait(400);  // the presentation's animation
    }
    ~Presented() {
        window.setRootViewController(nullptr);
        // processEvents() does not carry out deleteLater(), so the pending deletions are sent
        // explicitly. Nothing of one case is then left over when the next one starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Window window;
    Screen* root = nullptr;
    // A QPointer turns null when its object is deleted, which lets a test see that dismissal
    // really destroyed the controller.
    QPointer<TextSelectionController> panel;
    std::shared_ptr<RecordingDelegate> receiver = std::make_shared<RecordingDelegate>();
};

}  // namespace

TEST(TextSelectionController, PresentedItTakesItsSizeAndStampsTheTypedText) {
    const struct {
        const char* label;
        QSize window;
        UIModalPresentationStyle style;
    } cases[] = {
        {"sheet on a tablet", {1024, 768}, UIModalPresentationStyle::pageSheet},
        {"popover", {1024, 768}, UIModalPresentationStyle::popover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Presented presented(c.window, c.style);
        ASSERT_EQ(presented.root->presentedViewController(), presented.panel.data());
        TextSelectionView* view = presented.panel->rootView();
        // The idiom is read from the view and not from the case table, so the expected size
        // follows whatever idiom the controller chose.
        const QSize expected = TextSelectionController::preferredContentSizeFor(view->padIdiom(), c.window);
        EXPECT_EQ(presented.panel->preferredContentSize, expected);
        EXPECT_EQ(view->size(), expected);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(view->textView->hasFocus()) << "ready to type";

        // The bubble sits over the slider wherever the presentation put the panel.
        ColorSlider* slider = view->colorSlider();
        ColorSliderPreviewing* bubble = slider->previewView();
        // Mapping to the slider's own window() keeps the comparison valid for either presentation
        // style.
        const QPoint centre = slider->mapTo(slider->window(), bubble->center().toPoint());
        EXPECT_NEAR(bubble->geometry().center().x(), centre.x(), 1);
        EXPECT_NEAR(bubble->geometry().center().y(), centre.y(), 1);
        EXPECT_TRUE(bubble->isVisible());

        QTest::keyClicks(view->textView->viewport(), "Hi");
        QTest::mouseClick(view->btnAddText, Qt::LeftButton);
        ASSERT_EQ(presented.receiver->images.size(), 1u);
        EXPECT_EQ(presented.root->presentedViewController(), nullptr) << "the panel is dismissed";
        // The dismissed controller is deleted later and not at once, so the deletion is forced
        // here before the pointer is checked. From this point the view, slider and bubble pointers
        // must not be used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(presented.panel.isNull());
    }
}

// The face picker says which face it shows, and the wheel and Left and Right turn it a face at
// a time; the colour slider starts on the text's colour.
TEST(TextSelectionView, TheFacePickerNamesItsFaceAndTurnsByWheelAndKeys) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        Panel panel(pad);
        panel.window.activateWindow();
        // Qt gives keyboard focus only inside the active window, so the focus and key checks below
        // depend on this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel.window));
        TextSelectionView& view = *panel.view;
        auto face = [&] { return view.textView->fontName(); };
        auto faceAt = [](int index) { return QString(textStampFonts()[size_t(index)].postScriptName); };
        EXPECT_EQ(view.lblFontName->text(), "Cabin");
        EXPECT_TRUE(view.lblFontName->isVisible());
        EXPECT_FALSE(view.lblFontName->toolTip().isEmpty());
        EXPECT_EQ(view.lblFontName->accessibleName(), "Font: Cabin");
        EXPECT_EQ(view.colorSlider()->color().rgb(), view.textView->color().rgb()) << "the slider starts on black";

        // A wheel delta of 120 is one notch, and a negative one turns forward, from face 0 to face
        // 1.
        person::wheel(view.pickerView(), QPoint(0, -120));
        EXPECT_TRUE(QTest::qWaitFor([&] { return face() == faceAt(1); }, 1000)) << face().toStdString();
        EXPECT_TRUE(view.lblFontName->text().contains(TextSelectionView::fontDisplayName(1)));
        person::wheel(view.pickerView(), QPoint(0, -60));  // half a notch: not yet
        // The pause gives a wrong turn time to show, since a check made at once could pass before
        // the picker had reacted.
        QTest::qWait(50);
        EXPECT_EQ(face(), faceAt(1));
        // Partial turns add up: this second -60 completes the notch begun above and moves from
        // face 1 to face 2. The +240 that follows is two notches back, to face 0.
        person::wheel(view.pickerView(), QPoint(0, -60));
        EXPECT_TRUE(QTest::qWaitFor([&] { return face() == faceAt(2); }, 1000));
        person::wheel(view.pickerView(), QPoint(0, 240));
        EXPECT_TRUE(QTest::qWaitFor([&] { return face() == faceAt(0); }, 1000));

        // A click gives the picker the keyboard; Left at the first face stays there.
        person::click(view.pickerView());
        EXPECT_TRUE(view.pickerView()->hasFocus());
        EXPECT_EQ(view.lblFontName->palette().color(QPalette::WindowText), palette::accent()) << "the name shows the keys work";
        const struct { Qt::Key key; int index; } presses[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                                                             {Qt::Key_Left, 0}, {Qt::Key_Left, 0}};
        for (const auto& press : presses) {
            // The key is given to the window and not to the picker, so it arrives only if the
            // click above really moved the focus there.
            person::pressKey(&panel.window, press.key);
            EXPECT_TRUE(QTest::qWaitFor([&] { return face() == faceAt(press.index); }, 1000)) << press.index;
            EXPECT_EQ(view.pickerView()->selectedIndex(), press.index);
        }
        // The presses end at face 0, and its name must stand in the label exactly once, even after
        // the Left that had nowhere to go.
        EXPECT_EQ(view.lblFontName->text().count(TextSelectionView::fontDisplayName(0)), 1);
    }
}

// A text of many lines makes the presented panel taller, so every line is in sight.
TEST(TextSelectionController, ThePanelGrowsToShowEveryLine) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "sheet on a tablet" : "popover on a phone");
        Presented presented(pad ? QSize(1024, 768) : QSize(390, 844),
                            pad ? UIModalPresentationStyle::pageSheet : UIModalPresentationStyle::popover);
        TextSelectionView* view = presented.panel->rootView();
        const int before = view->height();
        QWidget* window = &presented.window;
        // Five words, each followed by Return, and a last word without one make six lines, more
        // than the panel's starting height has to show.
        for (int line = 0; line < 5; ++line) {
            person::typeKeys(window, "Harbour");
            person::pressKey(window, Qt::Key_Return);
        }
        person::typeKeys(window, "end");
        QTest::qWait(200);
        EXPECT_GT(view->height(), before);
        // The height needed is asked for at the text view's present width, since wrapping depends
        // on it. The 1 added below absorbs rounding from fractional to whole sizes.
        const QSizeF text = view->textView->sizeThatFits(QSizeF(view->textView->width(), 0));
        EXPECT_LE(text.height(), view->textView->height() + 1) << "every line in sight";
        // A scroll value of 0 shows that the text view itself grew; scrolling to the cursor would
        // also have kept the last line visible, but at the cost of the first.
        EXPECT_EQ(view->textView->verticalScrollBar()->value(), 0) << "nothing scrolled away";
        const QRect panel(view->mapTo(window, QPoint()), view->size());
        EXPECT_TRUE(window->rect().contains(panel)) << "inside the window";
        EXPECT_TRUE(view->btnAddText->isVisible());
    }
}

// Here the controller is used on its own, with no presenter to dismiss it, and the image must
// still travel from the view to the controller and on to the controller's delegate.
TEST(TextSelectionController, PassesTheRenderedTextOn) {
    registerTextStampFonts();
    TextSelectionController controller;
    auto receiver = std::make_shared<RecordingDelegate>();
    controller.delegate = receiver;
    // Asking for the view is what loads it, so this comes before the check that the loaded view
    // reports to the controller.
    QWidget* view = controller.view();
    EXPECT_EQ(controller.rootView()->delegate, &controller);
    view->resize(359, 422);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QTest::keyClicks(controller.rootView()->textView->viewport(), "Hello");
    QTest::mouseClick(controller.rootView()->btnAddText, Qt::LeftButton);
    ASSERT_EQ(receiver->images.size(), 1u);
    EXPECT_FALSE(receiver->images.front().isNull());
}
