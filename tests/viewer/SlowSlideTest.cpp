// A slide whose decode takes long never stops the main window: while it is held the window paints, answers
// keys and the slide timer, and closes; the newest slide asked for is the one shown; a page of several
// pictures is read the same way; the real program ends on SIGTERM while a decode hangs. A running show
// decodes its next slide during the delay, so the tick shows it at once.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/time.h>

#include "DecodeGate.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/ShutdownSignals.h"
#include "show/SettingsStore.h"
#include "show/SlideLoader.h"
#include "viewer/MainWindowFixture.h"

namespace {

constexpr int kBound = 60000; // far above the slowest honest run

class SlowSlideTest : public MainWindowFixture {
protected:
    void TearDown() override {
        // No worker outlives its test, held or not.
        fGate->Release();
        EXPECT_TRUE(TSlideLoader::WaitForDecodes(kBound));
        MainWindowFixture::TearDown();
    }
    // The window as the program starts it, decoding its slides on workers through the gate.
    void OpenOnWorkers(const QStringList& args) {
        fMain = std::make_unique<TFormMain>(args);
        fMain->SlideLoader->RunInline = false;
        fMain->SlideLoader->BeforeDecode = [gate = fGate] { gate->Pass(); };
        fSound = std::make_unique<TFormSound>();
        FormSound = fSound.get();
        fTransitions = std::make_unique<TFormTransitionList>();
        FormTransitionList = fTransitions.get();
        fMain->show();
    }
    // The same, once the first slide is shown.
    void StartOnWorkers(const QStringList& args) {
        OpenOnWorkers(args);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return fMain->ImageView1->IEBitmap().Width() == 40 && !fMain->SlideLoading(); },
            kBound));
    }
    // Holds the next decode and waits until it has reached the gate.
    void HoldNext(const std::function<void()>& command) {
        fGate->Hold();
        const int before = fGate->Held();
        command();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fGate->Held() > before; }, kBound));
        ASSERT_FALSE(fGate->ReachedOnWindowThread()) << "the slide was decoded on the window's thread";
    }
    QString Title(int number) const {
        return QStringLiteral("Quorvane %1 [%2/3] %3/img%2.png")
            .arg(VersionString)
            .arg(number)
            .arg(fDir.path());
    }

    std::shared_ptr<TDecodeGate> fGate = std::make_shared<TDecodeGate>();
};

TEST_F(SlowSlideTest, WindowPaintsAnswersKeysAndTicksWhileASlideDecodes) {
    StoreOption("Enable Transition", "0");
    ASSERT_NO_FATAL_FAILURE(StartOnWorkers({fDir.path()}));
    ASSERT_NO_FATAL_FAILURE(HoldNext([this] { fMain->ButtonRightClick(); }));
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_TRUE(fMain->SlideLoading());
    // The slide before stays on screen meanwhile.
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 40);
    EXPECT_EQ(fMain->windowTitle(), Title(1));

    TPaintCounter counter;
    fMain->ImageView1->installEventFilter(&counter);
    fMain->ImageView1->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, kBound));
    fMain->ImageView1->removeEventFilter(&counter);

    // Down starts the show; a tick while the slide is on its way is passed over, as during a transition.
    QTest::keyClick(fMain.get(), Qt::Key_Down);
    EXPECT_TRUE(Settings.Timed);
    EXPECT_TRUE(fMain->Timer1->isActive());
    fMain->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);

    fGate->Release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fMain->SlideLoading(); }, kBound));
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 50);
    EXPECT_EQ(fMain->windowTitle(), Title(2));
    EXPECT_EQ(Settings.SlideIndex, 1);
}

TEST_F(SlowSlideTest, RunningShowDecodesTheNextSlideBeforeItsTick) {
    // Files that have lain still for an hour: nothing is still writing them.
    for (int i = 1; i <= 3; ++i) {
        const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(
            ::utimes(QFile::encodeName(fDir.path() + QString("/img%1.png").arg(i)).constData(), hourAgo), 0);
    }
    // A delay the show's own timer does not reach while the test gives the ticks.
    ASSERT_NO_FATAL_FAILURE(StartOnWorkers({fDir.path(), "/showdelay=3600000"}));
    auto decodes = std::make_shared<std::atomic<int>>(0);
    fMain->SlideLoader->BeforeDecode = [decodes] { ++*decodes; };
    fMain->ButtonStartClick();
    ASSERT_TRUE(Settings.Timed);
    // While the first slide is on screen, the second is decoded on a worker.
    ASSERT_TRUE(QTest::qWaitFor([this] { return fMain->SlideLoader->AheadReady(); }, kBound));
    EXPECT_EQ(*decodes, 1);
    EXPECT_TRUE(fMain->SlideLoader->AheadKey().contains("/img2.png"));
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 40);
    // So is the memory of the tick's transition, three pictures at the view's size, taken during the delay.
    const TIETransitionEffects* engine = fMain->ImageView1->Transition();
    ASSERT_NE(engine, nullptr) << "no memory for the transition before its tick";
    const size_t view = size_t(fMain->ImageView1->width()) * size_t(fMain->ImageView1->height());
    const size_t held = engine->RetainedPixels();
    EXPECT_GE(held, 3 * view);

    // The tick shows it and starts its transition before the handler returns: nothing is left to decode.
    fMain->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_FALSE(fMain->SlideLoading());
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 50);
    EXPECT_EQ(fMain->windowTitle(), Title(2));
    EXPECT_TRUE(fMain->ImageView1->TransitionRunning());
    EXPECT_EQ(engine->RetainedPixels(), held) << "the transition took memory at its tick";
    // Meanwhile the third is on its way.
    EXPECT_TRUE(fMain->SlideLoader->AheadKey().contains("/img3.png"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return fMain->SlideLoader->AheadReady(); }, kBound));
    EXPECT_EQ(*decodes, 2);

    // A file changed since it was decoded ahead is read again at its tick.
    QImage changed(70, 30, QImage::Format_RGB32);
    changed.fill(Qt::red);
    ASSERT_TRUE(changed.save(fDir.path() + "/img3.png"));
    fMain->ImageView1->AbortTransition();
    fMain->Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fMain->SlideLoading(); }, kBound));
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 70);
}

TEST_F(SlowSlideTest, NewerSlideSupersedesTheOneStillDecoding) {
    StoreOption("Enable Transition", "0");
    ASSERT_NO_FATAL_FAILURE(StartOnWorkers({fDir.path()}));
    ASSERT_NO_FATAL_FAILURE(HoldNext([this] { fMain->ButtonRightClick(); }));
    // The user moves on: the third slide is decoded and shown while the second still hangs.
    fMain->ButtonRightClick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fMain->SlideLoading(); }, kBound));
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 60);
    EXPECT_EQ(fMain->windowTitle(), Title(3));
    // The second slide's picture, when it finally comes, is dropped.
    fGate->Release();
    ASSERT_TRUE(TSlideLoader::WaitForDecodes(kBound));
    QCoreApplication::processEvents();
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 60);
    EXPECT_EQ(fMain->windowTitle(), Title(3));
    EXPECT_EQ(CurrentSlideIndex, 2);
    EXPECT_EQ(Settings.SlideIndex, 2);
}

TEST_F(SlowSlideTest, PageOfSeveralPicturesIsReadOffTheWindowsThread) {
    StoreOption("Enable Transition", "0");
    StoreOption("ImagesPerSlide", "1");
    StoreOption("ThumbWidth", "2");
    StoreOption("ThumbHeight", "1");
    OpenOnWorkers({fDir.path()});
    const QString first = QStringLiteral("Quorvane %1 [1-2/3] ").arg(VersionString);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fMain->windowTitle() == first && !fMain->SlideLoading(); }, kBound));
    ASSERT_NO_FATAL_FAILURE(HoldNext([this] { fMain->ButtonRightClick(); }));
    EXPECT_TRUE(fMain->SlideLoading());
    EXPECT_EQ(fMain->windowTitle(), first);
    fMain->Timer1Timer(); // passed over while the page is read
    EXPECT_EQ(CurrentSlideIndex, 2);
    fGate->Release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fMain->SlideLoading(); }, kBound));
    EXPECT_EQ(fMain->windowTitle(), QStringLiteral("Quorvane %1 [3-3/3] ").arg(VersionString));
}

TEST_F(SlowSlideTest, ClosesWhileASlideDecodesAndTheWorkerOutlivesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(StartOnWorkers({fDir.path(), "/showdelay=4321"}));
    ASSERT_NO_FATAL_FAILURE(HoldNext([this] { fMain->ButtonRightClick(); }));
    // What a shutdown signal does: the window closes and saves at once.
    CloseForShutdown(fMain.get());
    EXPECT_FALSE(fMain->isVisible());
    TIniFile ini(Paths::SettingsFile());
    EXPECT_EQ(ini.ReadString("Options", "ShowDelay", ""), "4321");
    EXPECT_EQ(ini.ReadString("Options", "SlideIndex", ""), "0");
    // The window is gone before the decode ends; the worker then finishes without touching it.
    fMain.reset();
    fGate->Release();
    EXPECT_TRUE(TSlideLoader::WaitForDecodes(kBound));
    QCoreApplication::processEvents();
}

// A metafile decoder that hangs until the test lets it go, beside a copy of the real program.
TEST(SlowSlideProgram, SigtermEndsTheProgramWhileADecodeHangs) {
    TProgramHome home;
    const QString folder = home.Path(QStringLiteral("program"));
    const QString pictures = home.Path(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_TRUE(QFile::copy(Paths::ProgramFolder() + QStringLiteral("quorvane"), folder + "/quorvane"));
    // It hangs while its mark exists: the test removes the mark, or the mark goes with the test's folder.
    const QString hanging = home.Path(QStringLiteral("decoder-hangs"));
    const QString decoder = folder + "/quorvane-decode";
    ASSERT_TRUE(
        WriteAll(decoder, QStringLiteral("#!/bin/sh\n: > '%1'\nwhile [ -e '%1' ]; do sleep 0.05; done\n"
                                         "exit 3\n")
                              .arg(hanging)
                              .toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(decoder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A placeable metafile header: the metafile goes to the decoder program.
    QByteArray wmf("\xD7\xCD\xC6\x9A", 4);
    wmf += QByteArray(40, '\0');
    ASSERT_TRUE(WriteAll(pictures + "/slow.wmf", wmf));

    QProcess program;
    home.Prepare(program);
    program.start(folder + "/quorvane", {pictures, QStringLiteral("/showdelay=4321")});
    ASSERT_TRUE(program.waitForStarted(kBound));
    const auto stop = KillAtScopeEnd(program);
    const auto letGo = qScopeGuard([&] { QFile::remove(hanging); });
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(hanging); }));

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    // The program ends while its decoder still hangs, having saved its settings and removed its temporary
    // folder.
    ASSERT_TRUE(program.waitForFinished(kBound));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(TIniFile(home.SettingsFile()).ReadInteger("Options", "ShowDelay", -1), 4321);
    EXPECT_TRUE(home.TempFolders().isEmpty());
}

} // namespace
