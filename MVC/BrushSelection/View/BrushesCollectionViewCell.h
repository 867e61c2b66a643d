#pragma once
// A brush thumbnail of the brush picker: the texture drawn as a tinted template inside a
// frame whose border marks the chosen brush.
#include <QAbstractButton>
#include <QLabel>

// A rounded frame with a border of `borderWidth` in `borderColor` (none at width 0).
class SelectionFrameView : public QWidget {
    Q_OBJECT
public:
    explicit SelectionFrameView(QWidget* parent = nullptr);
    double borderWidth = 0;
    QColor borderColor = Qt::transparent;
    static constexpr double kCornerRadius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class BrushesCollectionViewCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "BrushesCollectionViewCell";
    static constexpr int kImageInset = 8;
    explicit BrushesCollectionViewCell(QWidget* parent = nullptr);

    SelectionFrameView* viewBgSelection = nullptr;
    QLabel* imgViewBrush = nullptr;

    // The texture at `path` as a template in `tint`: its alpha shapes, the tint colours.
    // Nothing changes when the file cannot be read. Returns whether an image was set.
    bool setTemplateImage(const QString& path, const QColor& tint);
    const QImage& templateImage() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImage();
    QImage image_;
};

// The picture's alpha filled with `tint` (premultiplied ARGB).
QImage tintedTemplate(const QImage& picture, const QColor& tint);
