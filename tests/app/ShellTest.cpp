// The shell's rules: orientation classification, queue timing, padded labels, disabled
// buttons, the tablet rule and remote settings.
#include "ui/APOrientationManager.h"
#include "app/AppDelegate.h"
#include "app/RemoteConfigManagement.h"
#include "app/SingleInstance.h"
#include "ui/Shell.h"
#include "ui/View.h"
#include "services/testing/CountingRatingPrompt.h"
#include "core/Bundle.h"
#include "core/Log.h"
#include "../support/QtTestApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Fixture for the tests that need a running QApplication, for widgets, timers or queued work. The
// tests written with plain TEST call their functions directly and do without it.
class ShellTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so these tests share one application. The button
    // rule goes on the application rather than on single buttons, which is why the buttons made
    // later in the tests need no set-up of their own.
    static void SetUpTestSuite() {
        app = &qtTestApp(false);
        inkvale::installButtonAlphaRule(*app);
    }
    static inline QApplication* app = nullptr;
};

// Keeps each orientation it is told, in order, so a test can check the number of calls as well as
// their values.
struct Listener final : inkvale::APOrientationManagerDelegate {
    std::vector<int> told;
    void orientationChanged(int orientation) override { told.push_back(orientation); }
};

// The threshold of 0.75 is inclusive: 0.75 classifies and 0.7499 does not. When both axes pass it,
// x wins even if y is larger, so (0.8, -0.9) is landscape left. No value means that the reading
// says nothing about the orientation.
TEST(Orientation, ClassifiesXBeforeYAndIgnoresAFlatDevice) {
    using namespace inkvale;
    struct Row { const char* label; double x, y; std::optional<int> expected; };
    const Row rows[] = {
        {"x exactly 0.75", 0.75, 0, UIInterfaceOrientationLandscapeLeft},
        {"x −0.75", -0.75, 0, UIInterfaceOrientationLandscapeRight},
        {"y exactly −0.75", 0, -0.75, UIInterfaceOrientationPortrait},
        {"y 0.75", 0, 0.75, UIInterfaceOrientationPortraitUpsideDown},
        {"x tests come first", 0.8, -0.9, UIInterfaceOrientationLandscapeLeft},
        {"lying flat", 0.3, -0.2, std::nullopt},
        {"just under the threshold", 0.7499, 0.7499, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(APOrientationManager::classify(row.x, row.y), row.expected);
    }
}

TEST_F(ShellTest, OrientationChangesReachTheDelegateOnceAndErrorsArePrinted) {
    auto manager = std::make_shared<inkvale::APOrientationManager>();
    auto listener = std::make_shared<Listener>();
    manager->delegate = listener;
    auto owned = std::make_unique<platform::FakeAccelerometer>();
    // Taken before the move, because start() receives ownership and leaves `owned` empty. The raw
    // pointer lets the test go on feeding readings to the fake.
    auto* accelerometer = owned.get();
    manager->start(std::move(owned));
    EXPECT_EQ(accelerometer->interval, 0.2);

    std::vector<std::string> printed;
    // The sink writes into a local vector by reference, so the previous sink has to be back in
    // place before that vector goes away.
    auto previous = platform::setLogSink([&](std::string_view line) { printed.emplace_back(line); });
    accelerometer->push({0, -1, 0});
    accelerometer->push({0.1, -0.98, 0});  // still portrait
    accelerometer->push({0.1, 0.1, -1});   // flat
    accelerometer->fail("The sensor stopped");
    accelerometer->push({1, 0, 0});
    platform::setLogSink(previous);
    // Five events give two calls: the first upright reading tells 1, the second repeats it, the
    // flat one has no orientation, the error only prints, and the last reading tells 4, landscape
    // left.
    EXPECT_EQ(listener->told, (std::vector<int>{1, 4}));
    EXPECT_EQ(printed, (std::vector<std::string>{"The sensor stopped"}));

    // With the test's own hold on the listener gone, a new reading must still be taken in and
    // update the last orientation.
    listener.reset();
    manager->accelerationChanged(-1, 0);
    EXPECT_EQ(manager->orientationLast, inkvale::UIInterfaceOrientationLandscapeRight);
}

TEST_F(ShellTest, WithoutASensorTheErrorIsPrintedAndNothingBreaks) {
    auto manager = std::make_shared<inkvale::APOrientationManager>();
    // Reports its error from inside startUpdates, so the handler runs while the manager's start()
    // is still under way.
    struct Broken final : platform::Accelerometer {
        void setUpdateInterval(double) override {}
        void startUpdates(Handler handler) override { handler(std::nullopt, QString("No accelerometer is available on this device.")); }
    };
    std::vector<std::string> printed;
    auto previous = platform::setLogSink([&](std::string_view line) { printed.emplace_back(line); });
    manager->start(std::make_unique<Broken>());
    platform::setLogSink(previous);
    EXPECT_EQ(printed, (std::vector<std::string>{"No accelerometer is available on this device."}));
    // No reading ever arrived, so the orientation stays at 0, its value before any classification.
    EXPECT_EQ(manager->orientationLast, 0);
}

// The manager's updates hold it weakly: when its owner lets go, the manager ends and takes
// its accelerometer (and so the sensor's updates) with it.
TEST_F(ShellTest, AManagerEndsWithItsOwner) {
    // Keeps the handler as a working sensor would. If that handler held the manager strongly,
    // manager, accelerometer and handler would own each other in a ring, and none would be
    // destroyed. The flag is set on construction and cleared on destruction, so the test can see
    // the end.
    struct Tracked final : platform::Accelerometer {
        explicit Tracked(bool& alive) : alive(alive) { alive = true; }
        ~Tracked() override { alive = false; }
        void setUpdateInterval(double) override {}
        void startUpdates(Handler handler) override { this->handler = std::move(handler); }
        bool& alive;
        Handler handler;
    };
    // Declared before the manager so that it outlives the accelerometer, whose destructor writes
    // to it through a reference.
    bool accelerometerAlive = false;
    auto manager = std::make_shared<inkvale::APOrientationManager>();
    // A weak pointer watches the manager without adding to its owners, so the reset below drops
    // the last outside hold.
    std::weak_ptr<inkvale::APOrientationManager> watch = manager;
    manager->start(std::make_unique<Tracked>(accelerometerAlive));
    EXPECT_TRUE(accelerometerAlive);
    manager.reset();
    EXPECT_TRUE(watch.expired()) << "the manager keeps itself alive through its accelerometer's handler";
    EXPECT_FALSE(accelerometerAlive);
}

// The fraction of a nanosecond is cut, not rounded up: 1.0000000004 s is 1000000000.4 ns and
// becomes 1000000000. A signed 64-bit count ends near 9.22 × 10¹⁸ ns, so the 10¹⁰ seconds of the
// last case must end the process instead of wrapping round.
TEST(QueueHelpers, DelaysAreTruncatedToWholeNanoseconds) {
    EXPECT_EQ(inkvale::truncatedDelay(0.5).count(), 500000000);
    EXPECT_EQ(inkvale::truncatedDelay(1.0000000004).count(), 1000000000);
    EXPECT_EQ(inkvale::truncatedDelay(0).count(), 0);
    EXPECT_DEATH(inkvale::truncatedDelay(1e10), "");  // 10¹⁹ ns does not fit
}

TEST_F(ShellTest, WorkRunsAfterTheCurrentEventOrAfterItsDelay) {
    bool ran = false;
    // The work is only queued here. It needs the event loop, which qWaitFor turns while it waits.
    inkvale::runOnMain([&] { ran = true; });
    EXPECT_FALSE(ran);  // not inside the caller
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 1000));

    QElapsedTimer clock;
    clock.start();
    // Minus one marks "not yet fired", as zero would be a possible elapsed time.
    qint64 firedAt = -1;
    inkvale::runAfter(0.5, [&] { firedAt = clock.elapsed(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return firedAt >= 0; }, 3000));
    EXPECT_GE(firedAt, 500);  // never early
}

TEST_F(ShellTest, PaddedLabelsGrowByTheirPaddingAndDrawInside) {
    inkvale::UIPaddedLabel label;
    label.setText("Pad me");
    EXPECT_EQ(label.padding, QMargins());
    const QSize natural = label.intrinsicContentSize();
    label.setPadding(QMargins(8, 4, 8, 4));  // left, top, right, bottom
    EXPECT_EQ(label.intrinsicContentSize(), natural + QSize(16, 8));
    EXPECT_EQ(label.sizeHint(), natural + QSize(16, 8));
    // The text rectangle is the outer one less the padding: it starts at (8, 4), and 116 - 16 by
    // 28 - 8 leaves 100 by 20.
    EXPECT_EQ(label.textRect(QRect(0, 0, 116, 28)), QRect(8, 4, 100, 20));
}

// A widget holds one graphics effect at a time, and setting another deletes the first. Fading a
// button by giving it an opacity effect would therefore lose its shadow, so the shadowed row
// checks that the same kind of effect is still there with its colour, offset and blur unchanged.
TEST_F(ShellTest, DisabledButtonsAreHalfTransparentAndKeepTheirShadow) {
    struct Row { const char* label; std::function<QAbstractButton*()> make; bool shadowed; };
    const Row rows[] = {
        {"a push button", [] { return new QPushButton("Undo"); }, false},
        {"a tool button", [] { return new QToolButton; }, false},
        {"a tool button with a shadow",
         [] {
             auto* button = new QToolButton;
             auto* shadow = new QGraphicsDropShadowEffect;
             shadow->setColor(QColor(0, 0, 0, 128));
             shadow->setOffset(0, 2);
             shadow->setBlurRadius(6);
             button->setGraphicsEffect(shadow);
             return button;
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::unique_ptr<QAbstractButton> button(row.make());
        EXPECT_EQ(inkvale::buttonAlpha(*button), 1.0);
        // Disabling a second time shows that the alpha is set afresh each time: if it were
        // multiplied instead, the value would drift away from 0.5.
        for (bool enabled : {false, true, false}) {
            button->setEnabled(enabled);
            EXPECT_EQ(button->isEnabled(), enabled);
            EXPECT_EQ(inkvale::buttonAlpha(*button), enabled ? 1.0 : 0.5);
            auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(button->graphicsEffect());
            ASSERT_EQ(shadow != nullptr, row.shadowed);
            if (!shadow) continue;
            EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 128));
            EXPECT_EQ(shadow->offset(), QPointF(0, 2));
            EXPECT_EQ(shadow->blurRadius(), 6);
        }
    }

    // Fading is seen: a disabled shadowed button paints at half strength.
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    window.resize(60, 60);
    auto* button = new QToolButton(&window);
    button->setStyleSheet("background: black; border: none;");
    button->setGeometry(10, 10, 30, 30);
    button->setGraphicsEffect(new QGraphicsDropShadowEffect);
    auto centreRed = [&] { return window.grab().toImage().pixelColor(12, 12).red(); };  // clear of the shadow
    EXPECT_LT(centreRed(), 20);
    button->setEnabled(false);
    // Black at half strength over white gives about 127.5 in the red channel. The margin of 12
    // leaves room for rounding and style differences.
    EXPECT_NEAR(centreRed(), 128, 12);
}

// The limit lies at 600 on the shorter side, inclusive: 600 by 960 is a tablet, while 1280 by 599
// is not, however wide it is. Turning the device cannot change the answer.
TEST(TabletRule, TheShorterSideDecides) {
    EXPECT_FALSE(inkvale::isPadScreen(390, 844));   // a phone
    EXPECT_TRUE(inkvale::isPadScreen(1024, 768));   // a tablet on its side
    EXPECT_TRUE(inkvale::isPadScreen(600, 960));
    EXPECT_FALSE(inkvale::isPadScreen(1280, 599));
}

TEST(RemoteSettings, PropertyListsParseOrFailCleanly) {
    QString error;
    auto values = platform::RemoteConfig::parsePlist(
        "<plist><dict><key>a</key><string>x</string><key>n</key><integer>5</integer>"
        "<key>on</key><true/><key>r</key><real>0.5</real></dict></plist>",
        &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(values["a"].toString(), "x");
    EXPECT_EQ(values["n"].toInt(), 5);
    EXPECT_TRUE(values["on"].toBool());
    EXPECT_EQ(values["r"].toDouble(), 0.5);
    // An unsupported element fails the whole list rather than leaving out one key. An empty result
    // could also come from an empty dict, so the error text is what tells the two apart.
    EXPECT_TRUE(platform::RemoteConfig::parsePlist("<plist><dict><key>a</key><data>AA==</data></dict></plist>", &error).empty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(platform::RemoteConfig::parsePlist("not xml", &error).empty());
}

TEST_F(ShellTest, LaunchReadsTheDefaultsAndShrugsOffAFailedFetch) {
    inkvale::AppDelegate delegate;
    // Atomic, so that the callback may come from another thread. The status is stored before the
    // count goes up, so once the wait sees a count, the status is already there.
    std::atomic<int> outcomes{0};
    std::atomic<bool> failed{false};
    inkvale::RemoteConfigManagement::shared().onFetched = [&](platform::RemoteConfigFetchStatus status, QString) {
        failed = status == platform::RemoteConfigFetchStatus::failure;
        ++outcomes;
    };
    EXPECT_TRUE(delegate.didFinishLaunching());
    EXPECT_TRUE(platform::RemoteConfig::isConfigured());
    EXPECT_TRUE(platform::KeyboardAvoidance::shared().enable);
    auto& management = inkvale::RemoteConfigManagement::shared();
    EXPECT_TRUE(management.defaultsLoaded);
    EXPECT_EQ(management.remoteConfig->configSettings.minimumFetchInterval, 0);
    // The default answers before the fetch has ended, and the same check after the failure shows
    // that a failed fetch does not wipe it.
    EXPECT_EQ(management.remoteConfig->configValue("welcome_message").toString(), "Welcome to Inkvale");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes > 0; }, 3000));
    EXPECT_EQ(outcomes, 1);
    EXPECT_TRUE(failed);
    EXPECT_EQ(management.remoteConfig->configValue("welcome_message").toString(), "Welcome to Inkvale");
    // The management object is shared and outlives this test, while the callback refers to locals,
    // so it must be cleared before they go.
    management.onFetched = nullptr;
}

// What a later launch hands over is checked before anything is done with it: only absolute
// file paths of a bounded length and number, in the one shape a launch writes.
TEST(SingleInstance, ARequestIsReadOnlyInTheShapeALaunchWrites) {
    using inkvale::SingleInstance;
    // One character over the limit, because the slash comes on top of the full count of letters.
    const QString longPath = "/" + QString(SingleInstance::kMaxPathLength, 'a');
    QByteArray many = "inkvale 1\n";
    // Counts up to and including the limit, which makes one file too many.
    for (int i = 0; i <= SingleInstance::kMaxFiles; ++i) many += "open /d/" + QByteArray::number(i) + ".inkvale\n";
    many += "end\n";
    // An empty list and no value differ: the first is a valid request that names no files, the
    // second is a refused one.
    struct Row { const char* label; QByteArray bytes; std::optional<QStringList> files; };
    // The rows built with request() test writer and reader together; the handwritten ones each
    // break or bend the format in one place. Accepted paths come back normalised, so
    // /home/a/../b/./Sea.inkvale is read as /home/b/Sea.inkvale.
    const Row rows[] = {
        {"show yourself", SingleInstance::request({}), QStringList()},
        {"two files", SingleInstance::request({"/home/a/Sea.inkvale", "/tmp/b c.inkvale"}),
         QStringList({"/home/a/Sea.inkvale", "/tmp/b c.inkvale"})},
        {"a path made plain", "inkvale 1\nopen /home/a/../b/./Sea.inkvale\nend\n", QStringList({"/home/b/Sea.inkvale"})},
        {"a relative path", "inkvale 1\nopen Sea.inkvale\nend\n", std::nullopt},
        {"an empty path", "inkvale 1\nopen \nend\n", std::nullopt},
        {"a control character", "inkvale 1\nopen /a\x1b[2J.inkvale\nend\n", std::nullopt},
        {"a NUL", QByteArray("inkvale 1\nopen /a\0b\nend\n", 22), std::nullopt},
        {"bytes that are not UTF-8", "inkvale 1\nopen /a\xff\xfe\nend\n", std::nullopt},
        {"a path too long", SingleInstance::request({longPath}), std::nullopt},
        {"too many files", many, std::nullopt},
        {"another greeting", "inkvale 2\nend\n", std::nullopt},
        {"another command", "inkvale 1\nrun /bin/sh\nend\n", std::nullopt},
        {"no end", "inkvale 1\nopen /a.inkvale\n", std::nullopt},
        {"more after the end", "inkvale 1\nend\nopen /a\nend\n", std::nullopt},
        {"too large", QByteArray("inkvale 1\n") + QByteArray(SingleInstance::kMaxRequestBytes, '\n') + "end\n", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(SingleInstance::parseRequest(row.bytes), row.files);
    }
}

}  // namespace

// The prompt and the counter are global, so the test starts the counter at zero and puts the
// former prompt back at the end; otherwise earlier counts would shift the fifth action.
TEST(RatingPrompt, EveryFifthCountedActionAsksOnce) {
    auto prompt = std::make_shared<inkvale::CountingRatingPrompt>();
    auto previous = inkvale::setDefaultRatingPrompt(prompt);
    inkvale::reviewPromptCounter = 0;
    // Running totals after each action: the fifth raises it to 1 and the tenth to 2. A request at
    // any other action would show at once.
    const int expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2};
    for (int action = 0; action < 10; ++action) {
        inkvale::countActionForReviewPrompt();
        EXPECT_EQ(prompt->requests, expected[action]) << "after action " << action + 1;
    }
    inkvale::setDefaultRatingPrompt(previous);
}
