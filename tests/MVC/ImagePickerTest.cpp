// Picking pictures: reading files (bad ones give a message and nothing else), the
// permission answers on any thread, and the photo library's file dialog driven by keys.
#include "ImageEditor/ImagePicker.h"
#include "ImageEditor/PictureFile.h"
#include "core/Log.h"
#include "ui/AlertController.h"
#include "permissions/testing/ScriptedPermissions.h"
#include "../support/PersonInput.h"
#include "../support/QtTestApp.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace inkvale;

namespace {

// ---- fixtures made on the fly

QByteArray encode(const QImage& image, const char* format) {
    // The picture is encoded in memory so that tests can cut the bytes short or put a segment into
    // them before they are written to a file.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// A picture whose left half is red and right half blue.
QImage halves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // An odd width gives the extra column to the blue side, since the half is rounded down.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// A JPEG with an Exif orientation tag: 6 = the stored picture is shown turned a quarter
// clockwise (as a phone held upright writes it).
QByteArray jpegWithOrientation(const QImage& image, uint16_t orientation) {
    QByteArray jpeg = encode(image, "JPEG");
    // The length is passed along with each of these byte strings because they contain zero bytes;
    // without it QByteArray would stop at the first one.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                         // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);  // Orientation, SHORT, 1 value
    // The value goes in with its high byte first, so 6 becomes the bytes 0 and 6.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xFF);
    tiff += QByteArray("\x00\x00\x00\x00\x00\x00", 6);  // padding, no next IFD
    QByteArray app1 = QByteArray("Exif\x00\x00", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker. Here that is 6 + 26 + 2
    // = 34.
    const int length = app1.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += app1;
    // The segment goes right after the two bytes that open every JPEG, ahead of the encoder's own
    // segments.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A 1-bit grey PNG of the given size: tiny on disk, enormous when decoded.
std::string writeBombPNG(const QString& path, png_uint_32 width, png_uint_32 height) {
    // An empty return means the file was written; otherwise the text says what failed, and the
    // caller's ASSERT_EQ shows it.
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file) return "cannot open";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it has to be set before the first
    // call that writes. The branch then frees libpng's structures and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return "libpng failed";
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One bit for each pixel, rounded up to whole bytes: a width of 20000 takes 2500 bytes, and
    // 20001 would take 2501. The same row is written for every line, so the full picture is never
    // held in memory.
    std::vector<png_byte> row((width + 7) / 8, 0);
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return {};
}

// The file is closed when the function returns, which also writes out what is buffered, so callers
// can read the returned path at once.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// ---- a delegate that records what it hears, and on which thread

class RecordingDelegate : public QObject, public ImagePickerDelegate {
public:
    std::vector<std::string> calls;
    std::vector<QImage> images;
    bool allOnMainThread = true;

    void didPickImage(const QImage& image) override { note("picked"), images.push_back(image); }
    void didCancelPicking() override { note("cancelled"); }
    void cameraAccessRefused() override { note("camera refused"); }
    void galleryAccessRefused() override { note("gallery refused"); }

private:
    // Once one answer has come on another thread the flag stays false, so a single check at the
    // end of a test covers all answers before it.
    void note(const char* what) {
        calls.push_back(what);
        allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
    }
};

class ImagePickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qtTestApp(false); }

    void SetUp() override {
        // The sink writes into this fixture, so it must be taken out again before the fixture is
        // gone.
        previousSink = platform::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
        permissions = std::make_shared<ScriptedPermissions>();
        picker = std::make_unique<ImagePicker>(nullptr, permissions);
        picker->delegate = &delegate;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        // The order matters: first the other thread finishes, then closing the windows also runs
        // whatever it queued, and only then is the log sink put back, since that work may still
        // log.
        permissions->join();
        closeWindows();
        platform::setLogSink(previousSink);
    }

    // Lets queued work (answers moved to the GUI thread) run.
    static void settle() {
        // One round may not be enough, as work that runs in one can queue more for the next, for
        // instance an answer that opens a dialog.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    template <class Kind>
    static Kind* visible(const char* name = nullptr) {
        // Hidden windows are passed over, so a dialog that was closed but not yet deleted counts
        // as gone. The result is null when nothing fits.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* kind = qobject_cast<Kind*>(widget); kind && kind->isVisible() && (!name || kind->objectName() == name))
                return kind;
        return nullptr;
    }
    // The app's alert telling why a picked file gave no picture, in a window of its own (the
    // recording delegate has no screen to show it over).
    static UIAlertController* problemAlert() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                if (auto* alert = widget->findChild<UIAlertController*>("pickingProblemAlert")) return alert;
        return nullptr;
    }
    static void closeWindows() {
        // The list is a copy, so windows that close don't disturb the loop. Closing the photo
        // library's dialog counts as cancelling it, and the settle() that follows lets the
        // delegate hear of it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) widget->close();
        settle();
    }

    QTemporaryDir dir;
    RecordingDelegate delegate;
    std::shared_ptr<ScriptedPermissions> permissions;
    // Members are destroyed in reverse order, so the picker goes before the permissions and the
    // delegate it uses.
    std::unique_ptr<ImagePicker> picker;
    std::vector<std::string> logged;
    platform::LogSink previousSink;
};

// ---- reading files

TEST_F(ImagePickerTest, AnOrientationTaggedPhotoStandsUpright) {
    const QString path = write(dir, "phone.jpg", jpegWithOrientation(halves(40, 20), 6));
    const PictureResult result = readPicture(path);
    // The error text is read only if the check fails. On success the result holds no PictureError,
    // and std::get would throw.
    ASSERT_TRUE(std::holds_alternative<QImage>(result)) << std::get<PictureError>(result).message.toStdString();
    const QImage& upright = std::get<QImage>(result);
    // Turning by a quarter swaps the sides, 40 x 20 to 20 x 40. The colours are read at y = 5 and
    // y = 35, well away from the border at 20, and with wide limits, because JPEG changes colours
    // a little and blurs edges.
    ASSERT_EQ(upright.size(), QSize(20, 40));
    // The stored left half (red) is now the top half.
    EXPECT_GT(qRed(upright.pixel(10, 5)), 200);
    EXPECT_LT(qBlue(upright.pixel(10, 5)), 60);
    EXPECT_GT(qBlue(upright.pixel(10, 35)), 200);
    EXPECT_LT(qRed(upright.pixel(10, 35)), 60);
}

TEST_F(ImagePickerTest, BadFilesGiveAMessageAndNoPicture) {
    struct Case {
        std::string label;
        QString path;
    };
    std::vector<Case> cases;
    for (const QString& name : QDir(INKVALE_TESTDATA "/pngsuite").entryList({"x*.png"}))
        cases.push_back({name.toStdString(), QString(INKVALE_TESTDATA "/pngsuite/") + name});
    // If the folder is missing the list is empty and the loop below would quietly test less, so a
    // least number of files is demanded.
    ASSERT_GE(cases.size(), 14u);
    const QByteArray jpeg = encode(halves(400, 300), "JPEG");
    cases.push_back({"truncated JPEG", write(dir, "cut.jpg", jpeg.left(jpeg.size() / 2))});
    const QByteArray png = encode(halves(400, 300), "PNG");
    // Only the last 40 bytes are cut off, so a picture that is nearly complete must be refused as
    // well.
    cases.push_back({"truncated PNG", write(dir, "cut.png", png.left(png.size() - 40))});
    // The name ends in .png, but the content is text: the ending alone must not make it a picture.
    cases.push_back({"text file", write(dir, "notes.png", "These are not the pixels you are looking for.\n")});
    cases.push_back({"empty file", write(dir, "empty.jpg", {})});
    cases.push_back({"missing file", dir.filePath("nowhere.png")});
    const QString bomb = dir.filePath("bomb.png");
    // Decoded at four bytes a pixel this would take 1.6 GB, while the file is small because its
    // rows are all zero.
    ASSERT_EQ(writeBombPNG(bomb, 20000, 20000), "");
    cases.push_back({"20000 x 20000 PNG", bomb});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const PictureResult result = readPicture(c.path);
        ASSERT_TRUE(std::holds_alternative<PictureError>(result));
        const QString message = std::get<PictureError>(result).message;
        // The message has to name the file, whatever went wrong with it, including one that
        // doesn't exist.
        EXPECT_TRUE(message.contains(QFileInfo(c.path).fileName())) << message.toStdString();
    }
    EXPECT_TRUE(std::get<PictureError>(readPicture(bomb)).message.contains("20000 × 20000"));
}

TEST_F(ImagePickerTest, APictureLargerThanATextureIsScaledDownToFit) {
    // The height shrinks in proportion and is rounded. With a limit of 8192, for example, the
    // picture would be 9000 x 90 and its height 90 × 8192 / 9000 = 81.92, so 82.
    const QString path = write(dir, "panorama.png", encode(halves(kMaxTextureSide + 808, 90), "PNG"));
    const PictureResult result = readPicture(path);
    ASSERT_TRUE(std::holds_alternative<QImage>(result));
    EXPECT_EQ(std::get<QImage>(result).size(), QSize(kMaxTextureSide, 82));
    // A picture within the limit keeps its size. In the extreme case after it a height of 1 would
    // shrink to a third and round to 0; it has to stay at 1, or there would be no picture left.
    EXPECT_EQ(fittedToTextureLimit({100, 50}), QSize(100, 50));
    EXPECT_EQ(fittedToTextureLimit({3 * kMaxTextureSide, 1}), QSize(kMaxTextureSide, 1));
}

// ---- the picker's answer

TEST_F(ImagePickerTest, TheEditedPictureWinsOverTheOriginal) {
    // The two sizes differ, so the size that arrives tells which picture was chosen.
    const QImage edited = halves(8, 4), original = halves(6, 6);
    struct Case {
        std::string label;
        QVariantMap info;
        QSize expected;
    };
    // In the last case the edited entry is there but holds text, and the picker has to fall back
    // on the original rather than give up.
    const Case cases[] = {
        {"both", {{UIImagePickerControllerEditedImage, edited}, {UIImagePickerControllerOriginalImage, original}}, {8, 4}},
        {"original only", {{UIImagePickerControllerOriginalImage, original}}, {6, 6}},
        {"edited is not an image", {{UIImagePickerControllerEditedImage, QString("x")}, {UIImagePickerControllerOriginalImage, original}}, {6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delegate.images.clear();
        picker->didFinishPickingMediaWithInfo(*picker->controller, c.info);
        ASSERT_EQ(delegate.images.size(), 1u);
        EXPECT_EQ(delegate.images.back().size(), c.expected);
        EXPECT_EQ(picker->selectedImage->size(), c.expected);
    }
}

TEST_F(ImagePickerTest, NoUsablePictureLogsAndShowsTheReasonAndKeepsTheLastPicture) {
    // A good pick comes first so that there is a last picture to keep. The calls are then cleared,
    // so an empty list below means the failed pick told the delegate nothing, not even that it was
    // cancelled.
    picker->didFinishPickingMediaWithInfo(*picker->controller, {{UIImagePickerControllerOriginalImage, halves(6, 6)}});
    delegate.calls.clear();
    const QString bad = write(dir, "cut.jpg", encode(halves(400, 300), "JPEG").left(900));
    picker->didFinishPickingMediaWithInfo(*picker->controller, ImagePickerController::infoForFile(bad));
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(picker->selectedImage->size(), QSize(6, 6));
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Something went wrong"), logged.end());
    EXPECT_TRUE(picker->lastProblem().contains("cut.jpg"));
    UIAlertController* alert = problemAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), picker->lastProblem());
    // Return answers it and its window goes.
    QWidget* window = alert->view()->window();
    EXPECT_EQ(window->windowTitle(), "Inkvale");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    person::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return problemAlert() == nullptr; }, 2000));
}

// ---- permissions

TEST_F(ImagePickerTest, OnlyAuthorizedLibraryAccessPresentsTheLibrary) {
    struct Case {
        AuthorizationStatus status;
        // Null stands for the file dialog being shown instead of a refusal.
        const char* expected;
    };
    // Limited access counts as a refusal too; full authorization is the one status that opens the
    // library.
    const Case cases[] = {
        {AuthorizationStatus::authorized, nullptr},
        {AuthorizationStatus::limited, "gallery refused"},
        {AuthorizationStatus::denied, "gallery refused"},
        {AuthorizationStatus::restricted, "gallery refused"},
        {AuthorizationStatus::notDetermined, "gallery refused"},
    };
    permissions->answerOnOtherThread = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.status));
        delegate.calls.clear();
        permissions->libraryAnswer = c.status;
        picker->requestGallery();
        // After the join the other thread has given its answer. That the delegate has still heard
        // nothing shows the answer is queued for the GUI thread and not delivered from the other
        // one.
        permissions->join();
        EXPECT_TRUE(delegate.calls.empty());  // nothing before the GUI thread's next turn
        settle();
        if (c.expected) {
            EXPECT_EQ(delegate.calls, std::vector<std::string>{c.expected});
            EXPECT_EQ(visible<QFileDialog>(), nullptr);
        } else {
            EXPECT_TRUE(delegate.calls.empty());
            EXPECT_NE(visible<QFileDialog>(), nullptr);
            closeWindows();
            EXPECT_EQ(delegate.calls, std::vector<std::string>{"cancelled"});
        }
    }
    EXPECT_TRUE(delegate.allOnMainThread);
}

TEST_F(ImagePickerTest, CameraRefusalsReachTheDelegateOnTheMainThread) {
    permissions->answerOnOtherThread = true;
    for (AuthorizationStatus status : {AuthorizationStatus::notDetermined, AuthorizationStatus::denied, AuthorizationStatus::restricted}) {
        SCOPED_TRACE(toString(status));
        delegate.calls.clear();
        permissions->camera = status;
        permissions->cameraGrant = false;
        picker->requestCamera();
        permissions->join();
        settle();
        EXPECT_EQ(delegate.calls, std::vector<std::string>{"camera refused"});
    }
    // Three requests for three statuses: the picker asks even when the status already says denied
    // or restricted, and goes by the answer.
    EXPECT_EQ(permissions->cameraRequests, 3);
    EXPECT_TRUE(delegate.allOnMainThread);
}

TEST_F(ImagePickerTest, AGrantedCameraShowsTheCaptureScreenWhichSaysWhenThereIsNoCamera) {
    permissions->camera = AuthorizationStatus::notDetermined;
    permissions->cameraGrant = true;
    picker->requestCamera();
    settle();
    auto* camera = visible<CameraCaptureView>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->btnShutter->accessibleName(), "Take Picture");
    // The test also runs on machines that have a camera; there the status text and the shutter are
    // left unchecked.
    if (QMediaDevices::videoInputs().isEmpty()) {
        EXPECT_TRUE(camera->lblStatus->isVisible());
        EXPECT_FALSE(camera->btnShutter->isEnabled());
    }
    QTest::mouseClick(camera->btnCancel, Qt::LeftButton);
    settle();
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"cancelled"});
    EXPECT_EQ(visible<CameraCaptureView>(), nullptr);
}

TEST_F(ImagePickerTest, AnswersForAGonePickerOrDelegateAreDropped) {
    permissions->answerOnOtherThread = true;
    permissions->libraryAnswer = AuthorizationStatus::denied;
    picker->requestGallery();
    picker->requestCamera();
    // Both answers are given and queued before the picker is destroyed, so settle() meets answers
    // whose receiver is gone.
    permissions->join();
    picker.reset();  // the picker goes before the answers reach the GUI thread
    settle();
    EXPECT_TRUE(delegate.calls.empty());

    picker = std::make_unique<ImagePicker>(nullptr, permissions);
    {
        // This delegate dies at the end of the block, after the answer was given but before the
        // GUI thread handles it. The picker is still alive then and has to notice that nobody is
        // left to tell.
        RecordingDelegate shortLived;
        picker->delegate = &shortLived;
        picker->requestGallery();
        permissions->join();
    }
    settle();  // no crash, nobody told
    EXPECT_EQ(visible<QFileDialog>(), nullptr);
}

TEST_F(ImagePickerTest, TheDesktopHasALibraryAndACameraOnlyWhenOneExists) {
    DesktopPermissions desktop;
    EXPECT_EQ(desktop.photoLibraryAuthorizationStatus(), AuthorizationStatus::authorized);
    const bool hasCamera = !QMediaDevices::videoInputs().isEmpty();
    EXPECT_EQ(desktop.cameraAuthorizationStatus(), hasCamera ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
    // An empty optional equals neither true nor false, so the check below also fails if the answer
    // hasn't come by the time the call returns.
    std::optional<bool> granted;
    desktop.requestCameraAccess([&](bool answer) { granted = answer; });
    EXPECT_EQ(granted, hasCamera);
}

// ---- the file dialog, as a person uses it

TEST_F(ImagePickerTest, APictureTypedIntoTheFileDialogIsPickedAndABrokenOneIsNot) {
    const QString good = write(dir, "good.png", encode(halves(30, 10), "PNG"));
    const QString broken = QString(INKVALE_TESTDATA "/pngsuite/xcsn0g01.png");
    struct Case {
        std::string label;
        QString path;
        std::vector<std::string> calls;
    };
    const Case cases[] = {{"good", good, {"picked"}}, {"broken", broken, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delegate.calls.clear();
        logged.clear();
        // The answer is passed in directly, so this test depends on the dialog alone and not on
        // the permission request.
        picker->handleGalleryAuthorization(AuthorizationStatus::authorized);
        settle();
        auto* dialog = visible<QFileDialog>("photoLibraryDialog");
        ASSERT_NE(dialog, nullptr);
        // This is the object name Qt gives the name field in its own file dialog. A native system
        // dialog has no such child, so the test needs the picker to use Qt's.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, c.path);
        QTest::keyClick(name, Qt::Key_Return);
        settle();
        EXPECT_EQ(delegate.calls, c.calls);
        EXPECT_EQ(visible<QFileDialog>("photoLibraryDialog"), nullptr);
        // An empty list of calls marks the broken file. The check works both ways: the good file
        // must bring neither the log line nor the alert.
        const bool failed = c.calls.empty();
        EXPECT_EQ(std::find(logged.begin(), logged.end(), "Something went wrong") != logged.end(), failed);
        EXPECT_EQ(problemAlert() != nullptr, failed);
        closeWindows();
    }
    // The images aren't cleared between the cases, so exactly one here means the broken file added
    // none.
    ASSERT_EQ(delegate.images.size(), 1u);
    EXPECT_EQ(delegate.images[0].size(), QSize(30, 10));
}

}  // namespace
