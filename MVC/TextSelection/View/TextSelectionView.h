#pragma once
// The text stamp panel's root view: the text being composed, the font picker, the size
// fader, the colour slider, the three alignment buttons and the add button. The add
// button renders the text into a transparent image and hands it to the delegate.
#include "PlaceholderTextView.h"
#include "ui/View.h"

#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QToolButton;
class QPushButton;

namespace inkvale {
class CollectionPickerView;
class ColorSlider;
class LiveFaderView;
}  // namespace inkvale

class TextSelectionDelegate {
public:
    virtual ~TextSelectionDelegate() = default;
    virtual void didAddTextWithImage(const QImage& image) = 0;
};

class TextSelectionView : public inkvale::View {
    Q_OBJECT
public:
    // Sizes follow the device's idiom (a tablet or not) unless one is given.
    explicit TextSelectionView(QWidget* parent = nullptr, std::optional<bool> padIdiom = std::nullopt);
    ~TextSelectionView() override;

    // Phone and tablet numbers.
    static constexpr double kStartSizePhone = 0.3;
    static constexpr double kStartSizePad = 0.4;
    static constexpr double kMinSize = 0.2;
    static constexpr double kMaxSize = 1.0;
    static constexpr double kPointsPerSize = 100;
    static constexpr double kCellSpacingPhone = 15;
    static constexpr double kCellSpacingPad = 50;
    static constexpr double kCellSizePhone = 140;
    static constexpr double kCellSizePad = 200;
    static constexpr double kSampleSizePhone = 20;
    static constexpr double kSampleSizePad = 26;
    static constexpr double kColorSliderDelay = 0.05;
    static constexpr double kColorSliderInsetX = 12;
    static constexpr double kColorSliderInsetY = 3;
    static inline const QString kSampleText = "Draw Text";
    static constexpr int kTextViewMinimumHeight = 44;  // grows with the text

    void setup() override;
    bool padIdiom() const { return pad_; }

    // Outlets.
    inkvale::CollectionPickerView* pickerView() const { return pickerView_; }
    // Configures the picker as the font picker, with this view as its data source and delegate.
    void setPickerView(inkvale::CollectionPickerView* picker);
    QLabel* lblFontName = nullptr;  // the picked face's name, under the picker
    inkvale::LiveFaderView* sliderSize = nullptr;
    QLabel* lblSize = nullptr;
    PlaceholderTextView* textView = nullptr;
    QWidget* viewColor = nullptr;
    TextSelectionDelegate* delegate = nullptr;  // not owned: the panel's controller

    QToolButton* btnLeftAlign = nullptr;
    QToolButton* btnCenterAlign = nullptr;
    QToolButton* btnRightAlign = nullptr;
    QPushButton* btnAddText = nullptr;
    // The colour slider, made a moment after setup; nothing until then.
    inkvale::ColorSlider* colorSlider() const { return colorSlider_; }

    // Actions.
    void sliderSizeValueDidChange();
    void changedColor();
    void btnLeftAlignTapped();
    void btnCenterAlignTapped();
    void btnRightAlignTapped();
    void btnAddTextTapped();

    // The font picker's data and selection.
    int numberOfFonts() const;
    void didSelectFont(int index);
    // The next face (+1) or the one before (-1), as the wheel and Left and Right turn the picker.
    void turnFontPicker(int steps);
    // The name a face is shown under (its family, as the font file names it).
    static QString fontDisplayName(int index);

    // The panel's height that shows every line of the text at the view's width (the other
    // controls at their sizes); the controller grows the panel to it.
    int heightForText() const;

signals:
    // The text's lines changed in number: the panel may need another height.
    void textHeightChanged();

private:
    class FontPickerSource;
    void makeColorSlider();
    void placeColorSlider();
    void align(TextAlignment alignment);
    bool eventFilter(QObject* watched, QEvent* event) override;

    void fitTextView();
    void showFontName();

    bool pad_;
    int wheelAngle_ = 0;  // what the wheel turned short of a whole notch
    int textHeight_ = 0;   // the text view's height that shows every line
    inkvale::CollectionPickerView* pickerView_ = nullptr;
    std::shared_ptr<FontPickerSource> pickerSource_;
    inkvale::ColorSlider* colorSlider_ = nullptr;  // a child of viewColor
};
