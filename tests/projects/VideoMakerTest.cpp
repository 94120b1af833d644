// The video maker through the project manager and the real video dialog: frames read back from the AVI
// (geometry, turns, colours, the fade to black), Esc within one frame, the errors that must leave the user's
// files alone, and the sound step against a fake ffmpeg that records its arguments and one real ffmpeg run.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

#include "FileSizeLimit.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "VideoTestSupport.h"
#include "platform/core/Application.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"
#include "platform/media/AviWriter.h"
#include "platform/media/MediaFiles.h"
#include "projects/LongJob.h"
#include "projects/UnitMakeVideo.h"
#include "projects/UnitProject1.h"
#include "projects/UnitRecom.h"
#include "projects/VideoMaker.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"

namespace {

const QRgb kLeft = qRgb(200, 60, 20);  // left half of the portrait
const QRgb kRight = qRgb(40, 180, 90); // right half of the portrait
const QRgb kWide = qRgb(60, 120, 180); // the first slide, as wide as the video
const QRgb kBase = qRgb(30, 90, 200);  // the turned slide
const QRgb kMark = qRgb(250, 230, 20); // its top-left corner

TIEBitmap Flat(int w, int h, QRgb colour) {
    TIEBitmap b(w, h);
    b.Fill(QColor(colour));
    return b;
}

QString Save(const QString& path, const TIEBitmap& b) {
    EXPECT_TRUE(TImageIO().SaveToFile(path, b, nullptr));
    return path;
}

// A portrait 1:2 in two colours, so its edges show against bars of its average colour.
TIEBitmap Portrait() {
    TIEBitmap b(20, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) b.SetPixel(x, y, x < 10 ? kLeft : kRight);
    return b;
}

// A landscape picture with its top-left corner marked.
TIEBitmap Marked() {
    TIEBitmap b = Flat(40, 24, kBase);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) b.SetPixel(x, y, kMark);
    return b;
}

QStringList Leftovers(const QString& outputFolder) {
    QStringList found =
        QDir(outputFolder)
            .entryList({QStringLiteral("qvtm_*"), QStringLiteral(".show.avi*")}, QDir::Files | QDir::Hidden);
    found += QDir(TempDir).entryList({QStringLiteral("qvtm_*")}, QDir::Files);
    return found;
}

class VideoMakerTest : public testing::Test {
protected:
    void SetUp() override {
        if (TempDir.isEmpty()) TempDir = Paths::TempDir();
        Settings = TSettings();
        Settings.FilePath = fDir.path();
        Settings.FileName = QStringLiteral("show");
        Settings.ResX = 192;
        Settings.ResY = 108;
        Settings.FrameRate = 25;
        Settings.AVICodec = QStringLiteral("MJPG");
        Settings.Effect = 1; // Cross Fade
        Settings.Duration = 1000;
        Settings.ProcessCompletedSound.clear();
        fOldPath = qgetenv("PATH");
        fFfmpegLog = Path(QStringLiteral("ffmpeg.log"));
        ProjectMessageHook = [this](TProjectMessageKind kind, const QString& caption, const QString& text) {
            fMessages << caption + u'|' + text;
            fKinds << kind;
            if (kind == TProjectMessageKind::Question && caption != QLatin1String("Process is completed."))
                return fReplace;
            return QMessageBox::No;
        };
        TApplication::SetExceptionSink(
            [this](const QString& m) { fMessages << QStringLiteral("error|") + m; });
        RegisterMakeVideoCommand();
        fForm = std::make_unique<TFormProjectNew>();
        fForm->FormShow();
        fForm->show();
        FormSound = &fSound;
    }
    void TearDown() override {
        fForm.reset();
        FormSound = nullptr;
        ProjectMessageHook = nullptr;
        TApplication::SetExceptionSink(nullptr);
        VideoFrameHook = nullptr;
        VideoSlideDecodeHook = nullptr;
        VideoDecodeBeginsHook = nullptr;
        qputenv("PATH", fOldPath);
        EXPECT_TRUE(Leftovers(fDir.path()).isEmpty()) << Leftovers(fDir.path()).join(u' ').toStdString();
    }

    QString Out() const { return fDir.filePath(QStringLiteral("show.avi")); }
    // A 64 x 36 video of the same wide picture `slides` times, 1.5 s each, cross fades between them.
    TVideoJob CrossFadesOfOnePicture(int slides) const {
        TVideoJob job;
        job.ResX = 64;
        job.ResY = 36;
        const QString wide = Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide));
        for (int j = 0; j < slides; ++j) job.Slides.push_back({wide, 0, 1.5});
        job.Effects.assign(size_t(slides), 1);
        return job;
    }
    QString Path(const QString& name) const { return fDir.filePath(name); }

    void SetRows(const QList<std::pair<QString, int>>& slides,
                 const QString& interval = QStringLiteral("3")) {
        QList<TProjectRow> rows;
        for (const auto& [path, imageIndex] : slides)
            rows.push_back({imageIndex, path, QStringLiteral("5"), interval});
        fForm->SetRows(rows);
    }
    QList<std::pair<QString, int>> ThreePictures() {
        return {{Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide)), 0},
                {Save(Path(QStringLiteral("portrait.png")), Portrait()), 0},
                {Save(Path(QStringLiteral("marked.png")), Marked()), 1}};
    }

    // "Make VIDEO ...": the dialog shows the settings, before() may change it, then START is pressed. A
    // dialog still or again open afterwards (START refused) is a failure, and is cancelled.
    void MakeVideoThroughDialog(const std::function<void(TFormMakeVideo&)>& before = {}) {
        bool pressed = false;
        QTimer again;
        QObject::connect(&again, &QTimer::timeout, [&] {
            if (!FormMakeVideo || !FormMakeVideo->isVisible()) return;
            if (pressed) {
                ADD_FAILURE() << "the video dialog is open after START";
                FormMakeVideo->reject();
                return;
            }
            if (before) before(*FormMakeVideo);
            pressed = true;
            FormMakeVideo->BtnOk->click();
        });
        again.start(5);
        fForm->ButtonVideoClick();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(FormMakeVideo, nullptr);
    }

    // A fake ffmpeg on PATH: it records every run's arguments; mode "real" passes them on to the real
    // program, "fail" writes junk into the output of the mux and fails, "omit" makes no output but exits 0,
    // "full" lets the real program mux and then does what it does on a full disk: cuts the file short, says
    // so and exits 0 all the same.
    QString InstallFakeFfmpeg(const QString& mode) {
        // Found on the test's own PATH, not on one a fake installed before.
        const QString real = QStandardPaths::findExecutable(
            QStringLiteral("ffmpeg"), QString::fromLocal8Bit(fOldPath).split(u':', Qt::SkipEmptyParts));
        const QString folder = Path(QStringLiteral("fakebin"));
        QDir().mkpath(folder);
        const QString script = folder + QStringLiteral("/ffmpeg");
        QString body = QStringLiteral("#!/bin/sh\n"
                                      "{ echo '--run'; for a in \"$@\"; do echo \"$a\"; done; } >> '%1'\n"
                                      "for a in \"$@\"; do last=\"$a\"; done\n"
                                      "case \" $* \" in *\" -vcodec \"*) mux=1;; *) mux=0;; esac\n")
                           .arg(fFfmpegLog);
        if (mode == QLatin1String("real"))
            body += QStringLiteral("exec '%1' -nostdin -loglevel error \"$@\"\n").arg(real);
        else if (mode == QLatin1String("full"))
            body += QStringLiteral("'%1' -nostdin -loglevel error \"$@\" || exit $?\n"
                                   "[ $mux = 1 ] || exit 0\n"
                                   "truncate -s 20000 \"$last\"\n"
                                   "echo \"Error writing trailer of $last: No space left on device\" >&2\n")
                        .arg(real);
        else if (mode == QLatin1String("fail"))
            body +=
                QStringLiteral("[ $mux = 1 ] && { echo junk > \"$last\"; exit 1; }\necho cut > \"$last\"\n");
        else
            body += QStringLiteral("[ $mux = 1 ] && exit 0\necho cut > \"$last\"\n");
        EXPECT_TRUE(WriteAll(script, body.toUtf8()));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(folder));
        return real;
    }
    QList<QStringList> FfmpegRuns() const {
        QList<QStringList> runs;
        for (const QString& line : QString::fromUtf8(ReadAll(fFfmpegLog)).split(u'\n', Qt::SkipEmptyParts)) {
            if (line == QLatin1String("--run"))
                runs.push_back({});
            else if (!runs.isEmpty())
                runs.back() << line;
        }
        return runs;
    }
    // A second of 8-bit mono silence per second asked.
    QString Wav(const QString& name, int seconds) {
        QByteArray wav = WavHeader(8000, 1, 8, quint32(8000 * seconds));
        wav.append(8000 * seconds, char(0x80));
        const QString path = Path(name);
        EXPECT_TRUE(WriteAll(path, wav));
        return path;
    }

    QTemporaryDir fDir;
    std::unique_ptr<TFormProjectNew> fForm;
    TFormSound fSound;
    QStringList fMessages;
    QList<TProjectMessageKind> fKinds;
    QMessageBox::StandardButton fReplace = QMessageBox::Yes;
    QByteArray fOldPath;
    QString fFfmpegLog;
};

// Takes the "file:" addresses the program asks the desktop to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls << url; }
};

QString Told(const QString& text) {
    return QApplication::applicationName() + u'|' + text;
}
const QString kNoSound = QStringLiteral("The sound could not be added; the video was saved without sound.");
const QString kCompleted =
    QStringLiteral("Process is completed.|Would you like to watch the resulting video?");

} // namespace

TEST_F(VideoMakerTest, SlidePicturesAreTurnedScaledAndCentredOnTheirAverageColour) {
    TIEBitmap frame;
    ASSERT_TRUE(PrepareVideoFrame(Save(Path(QStringLiteral("p.png")), Portrait()), 0, 192, 108, true, frame));
    ASSERT_EQ(frame.Width(), 192);
    ASSERT_EQ(frame.Height(), 108);
    const QRgb average = TImageProc::CalcAverageRGB(Portrait(), 500).rgb();
    // 54 x 108 at x 69, between bars of the picture's average colour.
    for (int y : {0, 54, 107}) {
        EXPECT_EQ(frame.Pixel(68, y), average);
        EXPECT_EQ(frame.Pixel(69, y), kLeft);
        EXPECT_EQ(frame.Pixel(122, y), kRight);
        EXPECT_EQ(frame.Pixel(123, y), average);
    }
    // Index 1 turns a quarter clockwise: the marked top-left corner ends top-right.
    ASSERT_TRUE(PrepareVideoFrame(Save(Path(QStringLiteral("m.png")), Marked()), 1, 192, 108, true, frame));
    EXPECT_EQ(frame.Pixel(117, 12), kMark);
    EXPECT_EQ(frame.Pixel(75, 12), kBase);
    EXPECT_EQ(frame.Pixel(75, 100), kBase);
    EXPECT_EQ(frame.Pixel(117, 100), kBase);

    WriteAll(Path(QStringLiteral("bad.jpg")), "not a picture");
    EXPECT_FALSE(PrepareVideoFrame(Path(QStringLiteral("bad.jpg")), 0, 32, 16, true, frame));
    EXPECT_EQ(frame.Width(), 32);
    EXPECT_EQ(frame.Pixel(10, 10), qRgb(0, 0, 0));
}

TEST_F(VideoMakerTest, ThreePicturesBecomeTheirFramesEndingInBlack) {
    SetRows(ThreePictures());
    const QByteArray old("an older video");
    WriteAll(Out(), old);
    bool oldKeptWhileRendering = false;
    VideoFrameHook = [&](int frames) {
        if (frames == 100) oldKeptWhileRendering = ReadAll(Out()) == old;
    };
    MakeVideoThroughDialog();

    ASSERT_EQ(fMessages.size(), 2);
    EXPECT_TRUE(fMessages[0].contains(QStringLiteral("exists. \r\n")));
    EXPECT_EQ(fMessages[1], kCompleted);
    EXPECT_TRUE(oldKeptWhileRendering) << "the old file is replaced only at the end";
    EXPECT_EQ(fForm->StatusText(), CompletedText);
    EXPECT_EQ(fForm->ProgressBar1->value(), 0);
    EXPECT_TRUE(fForm->ButtonVideo->isEnabled());

    const mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(Out()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the video gets a new file's usual permissions";
    const TMediaFileInfo info = ProbeMediaFile(Out());
    EXPECT_EQ(info.VideoCodec, QStringLiteral("mjpeg"));
    EXPECT_FALSE(info.HasAudio);
    const std::vector<QImage> frames = DecodeVideoFrames(Out());
    ASSERT_EQ(frames.size(), 225u); // (50 held + 25 of transition) per slide
    EXPECT_TRUE(Near(frames[10].pixel(5, 5), kWide, 6));
    EXPECT_TRUE(Near(frames[49].pixel(186, 100), kWide, 6));
    // The cross fade halfway between the first two slides.
    const QRgb average = TImageProc::CalcAverageRGB(Portrait(), 500).rgb();
    const QRgb mid = qRgb((qRed(kWide) + qRed(average)) / 2, (qGreen(kWide) + qGreen(average)) / 2,
                          (qBlue(kWide) + qBlue(average)) / 2);
    EXPECT_TRUE(Near(frames[62].pixel(20, 54), mid, 10));
    // The portrait between bars of its average colour.
    const QImage& portrait = frames[100];
    EXPECT_TRUE(Near(portrait.pixel(64, 54), average, 8));
    EXPECT_TRUE(Near(portrait.pixel(73, 54), kLeft, 12));
    EXPECT_TRUE(Near(portrait.pixel(118, 54), kRight, 12));
    EXPECT_TRUE(Near(portrait.pixel(127, 54), average, 8));
    // The turned picture: its marked corner at the top right.
    EXPECT_TRUE(Near(frames[175].pixel(117, 12), kMark, 12));
    EXPECT_TRUE(Near(frames[175].pixel(75, 12), kBase, 12));
    // The last slide fades to black.
    EXPECT_TRUE(Near(frames[212].pixel(117, 12), qRgb(125, 115, 10), 16));
    EXPECT_TRUE(Near(frames[224].pixel(96, 54), qRgb(0, 0, 0), 3));
    EXPECT_TRUE(Near(frames[224].pixel(117, 12), qRgb(0, 0, 0), 3));
}

TEST_F(VideoMakerTest, EscStopsWithinAFrameLeavingAPlayableShorterVideo) {
    SetRows(ThreePictures());
    Wav(QStringLiteral("song.wav"), 2);
    ASSERT_TRUE(fSound.AddSoundLine(Path(QStringLiteral("song.wav"))));
    InstallFakeFfmpeg(QStringLiteral("real"));
    VideoFrameHook = [&](int frames) {
        if (frames == 60) QTest::keyClick(fForm.get(), Qt::Key_Escape);
    };
    MakeVideoThroughDialog();
    // 60 frames at 25 per second.
    EXPECT_EQ(
        fMessages.join(u'\n').toStdString(),
        Told(QStringLiteral("The video was stopped. The saved video is 00:00:02.4 long.")).toStdString());
    EXPECT_TRUE(FfmpegRuns().isEmpty()) << "no sound step after Esc";
    EXPECT_FALSE(AbortFlag);
    EXPECT_EQ(fForm->ProgressBar1->value(), 0);
    EXPECT_FALSE(fForm->JvProgressBar1->isVisible());
    EXPECT_TRUE(fForm->ButtonVideo->isEnabled());
    const TMediaFileInfo info = ProbeMediaFile(Out(), true);
    EXPECT_EQ(info.VideoFrames, 60);
    EXPECT_EQ(DecodeVideoFrames(Out()).size(), 60u);
}

// What stops a video before it starts is said as an error with its reason, and the dialog stays open with
// what was entered; a missing documents folder, where videos go by default, is made.
TEST_F(VideoMakerTest, ErrorsSayWhyAndKeepTheDialogOpen_DefaultFolderIsMade) {
    SetRows(ThreePictures());
    const QString missing = Path(QStringLiteral("no/such/folder"));
    struct TCase {
        const char* name;
        std::function<void(TFormMakeVideo&)> set;
        QString says;
    };
    const TCase cases[] = {
        {"a compressor refusing the size",
         [](TFormMakeVideo& d) {
             d.ResBox1->setCurrentIndex(d.ResBox1->findText(QStringLiteral("1366 x 768")));
             d.VideoCodecBox->setCurrentIndex(int(CodecFourCCs.indexOf(QStringLiteral("MSVC"))));
         },
         QStringLiteral(
             "refuses 1366 x 768 at 25 frames per second: width and height must be multiples of 4")},
        {"a missing output folder", [&](TFormMakeVideo& d) { d.EditDirectory->setText(missing); },
         QStringLiteral("The output folder \"%1\" does not exist.").arg(missing)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fMessages.clear();
        fKinds.clear();
        bool stayedOpen = false;
        QString entered;
        QTimer::singleShot(0, [&] {
            TFormMakeVideo& dialog = *FormMakeVideo;
            c.set(dialog);
            dialog.EditFileName->setText(QStringLiteral("typed"));
            dialog.BtnOk->click();
            stayedOpen = dialog.isVisible();
            entered = dialog.EditFileName->text();
            dialog.BtnCancel->click();
        });
        fForm->ButtonVideoClick();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(entered, QStringLiteral("typed"));
        ASSERT_EQ(fMessages.size(), 1);
        EXPECT_EQ(fKinds[0], TProjectMessageKind::Error);
        EXPECT_TRUE(fMessages[0].contains(c.says)) << fMessages[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("typed.avi"))));
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_TRUE(fForm->ButtonVideo->isEnabled());
        EXPECT_FALSE(TLongJobGuard::Running());
    }

    // The default output folder is the documents folder, which a new account may not have yet.
    Settings.AVICodec = QStringLiteral("MJPG");
    Settings.ResX = 192;
    Settings.ResY = 108;
    Settings.FileName = QStringLiteral("show");
    const QString oldDocuments = MyDocumentsDir;
    MyDocumentsDir = Path(QStringLiteral("Documents/"));
    Settings.FilePath = MyDocumentsDir;
    fMessages.clear();
    MakeVideoThroughDialog();
    MyDocumentsDir = oldDocuments;
    EXPECT_EQ(fMessages, QStringList{kCompleted});
    EXPECT_TRUE(ProbeMediaFile(Path(QStringLiteral("Documents/show.avi"))).HasVideo);
}

TEST_F(VideoMakerTest, DialogRefusesWhatCannotBeRendered) {
    SetRows(ThreePictures());
    fReplace = QMessageBox::No;
    // A typed resolution that is not "width x height", then no compressor: a message, the dialog stays.
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        TFormMakeVideo& dialog = *FormMakeVideo;
        dialog.ResBox1->setEditText(QStringLiteral("640x480"));
        dialog.BtnOk->click();
        dialog.ResBox1->setEditText(QStringLiteral("0 x 480"));
        dialog.BtnOk->click();
        dialog.ResBox1->setCurrentIndex(dialog.ResBox1->findText(QStringLiteral("852 x 480")));
        dialog.VideoCodecBox->setCurrentIndex(-1);
        dialog.BtnOk->click();
        stayedOpen = dialog.isVisible();
        dialog.BtnCancel->click();
    });
    fForm->ButtonVideoClick();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(fMessages.size(), 3);
    EXPECT_TRUE(fMessages[0].contains(QStringLiteral("1920 x 1080")));
    EXPECT_EQ(fMessages[1], fMessages[0]);
    EXPECT_TRUE(fMessages[2].endsWith(QStringLiteral("Please choose a video compressor.")));
    EXPECT_EQ(Settings.ResX, 192);

    // A frame rate out of range (only a settings file can hold one): a message, nothing written.
    TVideoJob job;
    job.OutputPath = Out();
    job.FourCC = QStringLiteral("MJPG");
    job.FrameRate = 0;
    job.Slides = {{Path(QStringLiteral("wide.png")), 0, 1.0}};
    EXPECT_EQ(MakeVideo(job).Outcome, TVideoOutcome::CreateFailed);
    EXPECT_FALSE(QFileInfo::exists(Out()));

    // "No" to replacing keeps the old file and writes nothing.
    fMessages.clear();
    WriteAll(Out(), "old");
    MakeVideoThroughDialog([](TFormMakeVideo& dialog) {
        dialog.ResBox1->setCurrentIndex(dialog.ResBox1->findText(QStringLiteral("Custom")));
        EXPECT_TRUE(dialog.ResEditX->isVisibleTo(&dialog));
        dialog.ResEditX->setValue(320);
        dialog.ResEditY->setValue(200);
    });
    EXPECT_EQ(fMessages.size(), 1);
    EXPECT_EQ(ReadAll(Out()), QByteArray("old"));
    EXPECT_EQ(Settings.ResX, 320) << "the dialog's settings are stored on START";
    EXPECT_EQ(Settings.ResY, 200);
}

TEST_F(VideoMakerTest, DialogShowsTheSettings) {
    const QList<std::tuple<int, int, QString, bool>> cases = {
        {1280, 720, QStringLiteral("1280 x 720"), false},
        {1000, 500, QStringLiteral("Custom"), true},
    };
    for (const auto& [w, h, text, custom] : cases) {
        Settings.ResX = w;
        Settings.ResY = h;
        Settings.AVICodec = QStringLiteral("FMP4");
        Settings.FrameRate = 30;
        TFormMakeVideo dialog;
        dialog.show();
        EXPECT_EQ(dialog.ResBox1->currentText(), text);
        EXPECT_EQ(dialog.ResEditX->isVisible(), custom);
        EXPECT_EQ(dialog.LabelX->isVisible(), custom);
        if (custom) {
            EXPECT_EQ(dialog.ResEditX->value(), w);
        }
        EXPECT_EQ(CodecFourCCs.size(), CodecDescriptions.size());
        EXPECT_EQ(CodecFourCCs.value(dialog.VideoCodecBox->currentIndex()), QStringLiteral("FMP4"));
        EXPECT_EQ(dialog.FrameRateEdit->value(), 30);
        dialog.reject();
        EXPECT_TRUE(CodecFourCCs.isEmpty());
    }
    Settings.AVICodec = QStringLiteral("fmp4"); // FourCCs compare exactly
    TFormMakeVideo dialog;
    dialog.show();
    EXPECT_EQ(dialog.VideoCodecBox->currentIndex(), -1);
}

TEST_F(VideoMakerTest, UnreadableSlidesAreBlackAndNamedOnce_DurationZeroHasNoTransition) {
    WriteAll(Path(QStringLiteral("notes.jpg")), "not a picture");
    SetRows({{Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide)), 0},
             {Path(QStringLiteral("notes.jpg")), 0},
             {Path(QStringLiteral("notes.jpg")), 0}},
            QStringLiteral("0.5"));
    Settings.Duration = 0;
    MakeVideoThroughDialog();
    ASSERT_EQ(fMessages.size(), 2);
    EXPECT_EQ(fMessages[0],
              Told(QStringLiteral("These pictures could not be read; the video shows black frames "
                                  "in their place:\n") +
                   Path(QStringLiteral("notes.jpg"))));
    EXPECT_EQ(fMessages[1], kCompleted);
    const std::vector<QImage> frames = DecodeVideoFrames(Out());
    ASSERT_EQ(frames.size(), 39u); // 13 per slide, no transition frames
    EXPECT_TRUE(Near(frames[12].pixel(96, 54), kWide, 6));
    EXPECT_TRUE(Near(frames[13].pixel(96, 54), qRgb(0, 0, 0), 3));
}

TEST_F(VideoMakerTest, RenderErrorKeepsTheOldFile) {
    SetRows(ThreePictures());
    WriteAll(Out(), "old");
    // The file system refuses to let the video grow past 20 KB.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 20 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    MakeVideoThroughDialog();
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_EQ(fMessages.size(), 2);
    EXPECT_TRUE(fMessages[1].startsWith(Told(QStringLiteral("The video could not be written: "))))
        << fMessages[1].toStdString();
    EXPECT_EQ(ReadAll(Out()), QByteArray("old"));
    EXPECT_TRUE(fForm->ButtonVideo->isEnabled());
}

TEST_F(VideoMakerTest, SoundIsCutAndMuxedByTwoFfmpegRuns) {
    SetRows({{Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide)), 0}}, QStringLiteral("2.5"));
    const QString real = InstallFakeFfmpeg(QStringLiteral("real"));
    ASSERT_FALSE(real.isEmpty()) << "the ffmpeg program is needed";
    const QString mp3 = Path(QStringLiteral("tone.MP3"));
    QProcess make;
    make.start(real, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=4"), mp3});
    ASSERT_TRUE(make.waitForFinished(kProgramWaitMs) && make.exitCode() == 0);
    ASSERT_TRUE(fSound.AddSoundLine(mp3));
    MakeVideoThroughDialog();

    EXPECT_EQ(fMessages, QStringList{kCompleted});
    const QString t1 = TempDir + QStringLiteral("/qvtm_misic_temp1.MP3");
    const QString t2 = TempDir + QStringLiteral("/qvtm_misic_temp2.MP3");
    const QList<QStringList> runs = FfmpegRuns();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], (QStringList{"-i", t1, "-ss", "00:00:00", "-to", "00:00:02", "-c", "copy", "-y", t2}));
    // ffmpeg writes a temporary file beside the output, which then replaces it; it prints only errors.
    ASSERT_EQ(runs[1].size(), 14);
    EXPECT_EQ(runs[1].mid(0, 3), (QStringList{"-loglevel", "error", "-i"}));
    EXPECT_EQ(runs[1].mid(4, 9),
              (QStringList{"-i", t2, "-acodec", "copy", "-vcodec", "copy", "-f", "avi", "-y"}));
    EXPECT_TRUE(QFileInfo(runs[1][3]).fileName().startsWith(QStringLiteral("qvtm_video_temp1-")));
    EXPECT_EQ(QFileInfo(runs[1][3]).path(), fDir.path());
    EXPECT_EQ(QFileInfo(runs[1][13]).path(), fDir.path());
    EXPECT_NE(runs[1][13], Out());
    const TMediaFileInfo info = ProbeMediaFile(Out(), true);
    EXPECT_TRUE(info.HasVideo);
    EXPECT_TRUE(info.HasAudio);
    EXPECT_EQ(info.VideoFrames, 63); // 38 held, 25 fading out
}

TEST_F(VideoMakerTest, SoundThatCannotBeAddedLeavesTheSilentVideo) {
    struct TCase {
        const char* name;
        const char* ffmpeg; // mode of the fake, or "none" for no program at all
        const char* sound;
        const char* interval;
        int runs; // ffmpeg runs expected
    };
    const TCase cases[] = {
        {"missing program", "none", "song.wav", "2", 0},        {"failing mux", "fail", "song.wav", "2", 2},
        {"mux without output", "omit", "song.wav", "2", 2},     {"MIDI", "real", "song.mid", "2", 0},
        {"video under a second", "real", "song.wav", "0.8", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fMessages.clear();
        fSound.ListView1->clear();
        QFile::remove(fFfmpegLog);
        WriteAll(Out(), "old");
        SetRows({{Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide)), 0}},
                QLatin1String(c.interval));
        if (QLatin1String(c.ffmpeg) == QLatin1String("none")) {
            QDir().mkpath(Path(QStringLiteral("empty")));
            qputenv("PATH", QFile::encodeName(Path(QStringLiteral("empty"))));
        } else {
            InstallFakeFfmpeg(QLatin1String(c.ffmpeg));
        }
        const QString sound = QLatin1String(c.sound).endsWith(QLatin1String(".mid"))
                                  ? Path(QStringLiteral("song.mid"))
                                  : Wav(QStringLiteral("song.wav"), 2);
        if (sound.endsWith(QLatin1String(".mid")))
            WriteAll(sound, QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x0C"
                                       "\0\x90\x3C\x40\x60\x80\x3C\x40\0\xFF\x2F\0",
                                       34));
        ASSERT_TRUE(fSound.AddSoundLine(sound));
        MakeVideoThroughDialog();

        ASSERT_EQ(fMessages.size(), 3);
        EXPECT_EQ(fMessages[1], Told(kNoSound));
        EXPECT_EQ(fMessages[2], kCompleted);
        EXPECT_EQ(FfmpegRuns().size(), c.runs);
        const TMediaFileInfo info = ProbeMediaFile(Out(), true);
        EXPECT_TRUE(info.HasVideo);
        EXPECT_FALSE(info.HasAudio);
        EXPECT_EQ(info.VideoCodec, QStringLiteral("mjpeg"));
        EXPECT_TRUE(Leftovers(fDir.path()).isEmpty()) << Leftovers(fDir.path()).join(u' ').toStdString();
    }
}

// The disk fills while ffmpeg muxes the sound: ffmpeg cannot finish its file, says so, and still ends with
// success. The cut file replaces nothing: the earlier video stays, nothing of the run is left, and the
// message names ffmpeg's reason. Once under a real file-size limit, which ffmpeg meets as this process does,
// and once as ffmpeg reports a full disk.
TEST_F(VideoMakerTest, SoundOnAFullDiskKeepsTheEarlierVideoAndSaysWhy) {
    const QString real = InstallFakeFfmpeg(QStringLiteral("real"));
    ASSERT_FALSE(real.isEmpty()) << "the ffmpeg program is needed";
    SetRows({{Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide)), 0}}, QStringLiteral("3.5"));
    // The silent video first, to learn its size: the limit then leaves room for it and not for its sound.
    MakeVideoThroughDialog();
    const qint64 silentBytes = QFileInfo(Out()).size();
    ASSERT_GT(silentBytes, 0);
    ASSERT_TRUE(fSound.AddSoundLine(Wav(QStringLiteral("song.wav"), 3)));
    struct TCase {
        const char* name;
        const char* ffmpeg;
        bool limited;
        const char* reason;
    };
    const TCase cases[] = {
        {"file-size limit", "real", true, "File too large"},
        {"full disk", "full", false, "No space left on device"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFakeFfmpeg(QLatin1String(c.ffmpeg));
        WriteAll(Out(), "old");
        fMessages.clear();
        {
            std::optional<TFileSizeLimit> limit;
            if (c.limited) {
                ASSERT_TRUE(limit.emplace(silentBytes + 4096).Set());
            }
            MakeVideoThroughDialog();
        }
        EXPECT_EQ(FfmpegRuns().size() % 2, 0);
        ASSERT_EQ(fMessages.size(), 2) << fMessages.join(u'\n').toStdString();
        EXPECT_TRUE(fMessages[1].startsWith(Told(QStringLiteral("The video could not be written: "))))
            << fMessages[1].toStdString();
        EXPECT_TRUE(fMessages[1].contains(QLatin1String(c.reason))) << fMessages[1].toStdString();
        EXPECT_EQ(ReadAll(Out()), QByteArray("old"));
        EXPECT_TRUE(Leftovers(fDir.path()).isEmpty()) << Leftovers(fDir.path()).join(u' ').toStdString();
        EXPECT_TRUE(
            QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".qv")).isEmpty());
        EXPECT_TRUE(fForm->ButtonVideo->isEnabled());
    }
}

TEST_F(VideoMakerTest, RecommendationsLeadToTheHelpOnEncoders) {
    // The page itself, as the build puts it beside the program: a link to a page never installed opens
    // nothing.
    const QString page = Paths::ProgramFolder() + QStringLiteral("help/video_encoders.htm");
    ASSERT_TRUE(QFileInfo(page).isFile()) << "the build puts the help pages beside the program";
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    TFormMakeVideo dialog;
    dialog.show();
    QString caption;
    QTimer::singleShot(0, [&] {
        caption = FormRecom ? FormRecom->windowTitle() : QString();
        if (!FormRecom) return;
        QTest::mouseClick(FormRecom->LabelKLite1, Qt::LeftButton);
        QTest::mouseClick(FormRecom->LabelKLiteMega, Qt::LeftButton);
        FormRecom->BtnOk->click();
    });
    QTest::mouseClick(dialog.lblRec, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(caption, QStringLiteral("Recommendations"));
    EXPECT_EQ(catcher.Urls, (QList<QUrl>{QUrl::fromLocalFile(page), QUrl::fromLocalFile(page)}));
    EXPECT_EQ(FormRecom, nullptr);
}

// A slide is converted once for its hold and for what shows it again: the cut to it and the last frame of a
// cross fade into it are its held frame, which the writer then writes again instead of coding it again.
TEST_F(VideoMakerTest, HeldSlidesAndCutsAreConvertedOnce) {
    TVideoJob job;
    job.ResX = 64;
    job.ResY = 36;
    job.Effects = {1, 1};
    const QString wide = Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide));
    const QString base = Save(Path(QStringLiteral("base.png")), Flat(64, 36, kBase));
    job.Slides = {{wide, 0, 3.0}, {base, 0, 2.2}};
    TAviFrameConverter converter(64, 36, AV_PIX_FMT_YUV420P);
    for (bool transitions : {true, false}) {
        SCOPED_TRACE(transitions);
        job.EnableTransition = transitions;
        QStringList calls; // "repeat" per converted frame, "|slide" after each slide
        // Kept alive, so the same frame is told by its address.
        std::vector<std::shared_ptr<const TAviFrame>> frames;
        RenderVideoFrames(job, converter,
                          [&](std::shared_ptr<const TAviFrame> frame, int64_t repeat, int done) {
                              calls << (frame ? QString::number(repeat) : u'|' + QString::number(done));
                              if (frame) frames.push_back(std::move(frame));
                              return true;
                          });
        const QString between =
            transitions ? QStringList(25, QStringLiteral("1")).join(u' ') : QStringLiteral("25");
        ASSERT_EQ(calls.join(u' '), QStringLiteral("50 %1 |0 31 %1 |1").arg(between));
        // The second slide's hold follows what leads into it.
        const size_t secondHold = transitions ? 26 : 2;
        EXPECT_EQ(frames[secondHold - 1].get(), frames[secondHold].get());
        EXPECT_NE(frames[0].get(), frames[secondHold].get());
        if (transitions) {
            // Near halfway (52 %), the cross fade is about the two slides' mean, blended as frames are
            // stored.
            const AVFrame* half = frames[13]->Frame();
            const AVFrame *a = frames[0]->Frame(), *b = frames[secondHold]->Frame();
            for (int plane = 0; plane < 3; ++plane) {
                const int mean = (a->data[plane][0] + b->data[plane][0]) / 2;
                EXPECT_NEAR(half->data[plane][0], mean, 2) << "plane " << plane;
            }
        }
    }
}

TEST_F(VideoMakerTest, OnlyTheTransitionsTwoSlidesAndTheNextAreDecoded) {
    const TVideoJob job = CrossFadesOfOnePicture(6);
    int decodedUpTo = -1;
    VideoSlideDecodeHook = [&](int slide) { decodedUpTo = std::max(decodedUpTo, slide); };
    TAviFrameConverter converter(64, 36, AV_PIX_FMT_YUV420P);
    int slide = 0, frames = 0, furthestAhead = 0;
    RenderVideoFrames(job, converter, [&](std::shared_ptr<const TAviFrame> frame, int64_t, int done) {
        if (!frame) {
            slide = done + 1;
            return true;
        }
        ++frames;
        furthestAhead = std::max(furthestAhead, decodedUpTo - slide);
        return true;
    });
    // Slide j is held, then its transition to slide j + 1 renders: only j + 2 may be decoding meanwhile.
    EXPECT_EQ(furthestAhead, 2);
    EXPECT_EQ(decodedUpTo, 5);
    EXPECT_EQ(frames, 6 * 26);
}

// The first transition needs both of its slides: they are decoded at the same time, not one after the other.
TEST_F(VideoMakerTest, FirstTwoSlidesAreDecodedAtOnce) {
    const TVideoJob job = CrossFadesOfOnePicture(3);
    std::mutex lock;
    std::condition_variable begun;
    bool secondBegun = false, together = false;
    // The first slide's decoding holds until the second's has begun; the time limit only ends a wait that
    // would otherwise never end.
    VideoDecodeBeginsHook = [&](int slide) {
        std::unique_lock<std::mutex> held(lock);
        if (slide == 1) {
            secondBegun = true;
            begun.notify_all();
        } else if (slide == 0) {
            together = begun.wait_for(held, std::chrono::seconds(60), [&] { return secondBegun; });
        }
    };
    TAviFrameConverter converter(64, 36, AV_PIX_FMT_YUV420P);
    int frames = 0;
    RenderVideoFrames(job, converter, [&](std::shared_ptr<const TAviFrame> frame, int64_t, int) {
        frames += frame ? 1 : 0;
        return true;
    });
    EXPECT_TRUE(together) << "the second slide was decoded only after the first";
    EXPECT_EQ(frames, 3 * 26);
}

// Cinepak takes seconds a frame: the list says so, and while it runs the time left is shown.
TEST_F(VideoMakerTest, SlowCompressorIsMarkedAndShowsTheTimeLeft) {
    SetRows({{Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide)), 0}}, QStringLiteral("1.2"));
    Settings.AVICodec = QStringLiteral("cvid");
    QString listed;
    QStringList shown;
    VideoFrameHook = [&](int) { shown << fForm->StatusPanel1->text(); };
    MakeVideoThroughDialog([&](TFormMakeVideo& dialog) { listed = dialog.VideoCodecBox->currentText(); });
    EXPECT_EQ(listed.toStdString(), "Cinepak, very slow (cvid)");
    ASSERT_EQ(shown.size(), 30);
    const QRegularExpression left(QStringLiteral("^about [0-9]+ (s|min) left$"));
    for (const QString& text : shown) EXPECT_TRUE(left.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(fForm->StatusPanel1->text(), QString());
    EXPECT_EQ(ProbeMediaFile(Out()).VideoCodec, QStringLiteral("cinepak"));

    // The others are listed by their names alone, and show no time.
    for (const TVideoCodec& codec : AvailableVideoCodecs())
        EXPECT_EQ(codec.Slow, codec.FourCC == QLatin1String("cvid")) << codec.Description.toStdString();
    shown.clear();
    Settings.AVICodec = QStringLiteral("MJPG");
    MakeVideoThroughDialog();
    EXPECT_EQ(shown.size(), 30);
    EXPECT_EQ(shown.join(QString()), QString());
}

TEST_F(VideoMakerTest, RealFfmpegMuxesAWav) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "no ffmpeg program";
    SetRows({{Save(Path(QStringLiteral("wide.png")), Flat(64, 36, kWide)), 0}}, QStringLiteral("2.5"));
    ASSERT_TRUE(fSound.AddSoundLine(Wav(QStringLiteral("song.wav"), 2)));
    MakeVideoThroughDialog();
    EXPECT_EQ(fMessages, QStringList{kCompleted});
    const TMediaFileInfo info = ProbeMediaFile(Out(), true);
    EXPECT_TRUE(info.HasVideo);
    EXPECT_TRUE(info.HasAudio);
    EXPECT_EQ(info.VideoFrames, 63);
    EXPECT_NEAR(info.DurationMs, 2520, 100);
}

namespace {

// Whether the process is gone (or only its zombie is left, which nothing may reap in a container).
bool ProcessEnded(qint64 pid) {
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty()) return true;
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && stat.mid(close + 2, 1) == "Z";
}

} // namespace

// The program killed while ffmpeg muxes the sound: the earlier video under the output's name is untouched,
// and ffmpeg, which went on writing, dies with the program. The program here is this test run again as a
// child process that makes the video (it knows itself by the folder named in its environment).
TEST(VideoMakerKilled, DuringTheSoundStepKeepsTheOldVideoAndEndsFfmpeg) {
    const QString childDir = qEnvironmentVariable("QV_VIDEO_CHILD_DIR");
    if (!childDir.isEmpty()) {
        if (TempDir.isEmpty()) TempDir = Paths::TempDir();
        TVideoJob job;
        job.OutputPath = childDir + QStringLiteral("/show.avi");
        job.Slides = {{childDir + QStringLiteral("/slide.png"), 0, 1.5}};
        job.Effects = {1};
        job.ResX = 64;
        job.ResY = 36;
        job.FourCC = QStringLiteral("MJPG");
        job.Sound = childDir + QStringLiteral("/song.wav");
        job.FfmpegProgram = childDir + QStringLiteral("/ffmpeg");
        MakeVideo(job);
        ADD_FAILURE() << "the sound step ended although ffmpeg never does";
        return;
    }
    QTemporaryDir dir;
    const QString old("an older video");
    ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("show.avi")), old.toUtf8()));
    TIEBitmap slide(64, 36);
    slide.Fill(QColor(kWide));
    ASSERT_TRUE(TImageIO().SaveToFile(dir.filePath(QStringLiteral("slide.png")), slide, nullptr));
    QByteArray wav = WavHeader(8000, 1, 8, 8000 * 2);
    wav.append(8000 * 2, char(0x80));
    ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("song.wav")), wav));
    // ffmpeg's stand-in: the cut succeeds; the mux opens its output, says so and writes on for ever.
    const QString fake = dir.filePath(QStringLiteral("ffmpeg"));
    ASSERT_TRUE(WriteAll(fake, QStringLiteral("#!/bin/sh\n"
                                              "for a in \"$@\"; do last=\"$a\"; done\n"
                                              "case \" $* \" in *\" -vcodec \"*) ;; *) echo cut > \"$last\"; "
                                              "exit 0;; esac\n"
                                              "echo partial > \"$last\"\n"
                                              "echo $$ > '%1/mux.pid'\n"
                                              "while :; do echo more >> \"$last\"; sleep 0.05; done\n")
                                   .arg(dir.path())
                                   .toUtf8()));
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_VIDEO_CHILD_DIR"), dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=VideoMakerKilled.DuringTheSoundStepKeepsTheOldVideoAndEndsFfmpeg")});
    const auto stopChild = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    const QString pidFile = dir.filePath(QStringLiteral("mux.pid"));
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(pidFile).endsWith('\n') || child.waitForFinished(0); }));
    ASSERT_EQ(child.state(), QProcess::Running) << "the child ended before the sound step";
    const qint64 ffmpeg = ReadAll(pidFile).trimmed().toLongLong();
    ASSERT_GT(ffmpeg, 0);
    const auto stopFfmpeg = qScopeGuard([&] {
        if (!ProcessEnded(ffmpeg)) ::kill(pid_t(ffmpeg), SIGKILL);
    });
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(ffmpeg); }, 20000)) << "ffmpeg outlived the program";
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("show.avi"))).left(100).toStdString(), old.toStdString());
}

// A program keeps the memory a video freed, as it keeps a picture's: the next video reuses its pages instead
// of touching fresh ones, which on these machines costs more than rendering the frames. Run in a process of
// its own, whose allocator is set up as the programs set it up.
TEST(VideoMakerMemory, ASecondVideoReusesTheFirstOnesMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator takes the place of the one the programs set up";
#endif
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=VideoMakerMemoryChild.DISABLED_TwoVideos")});
    ASSERT_TRUE(child.waitForFinished(kProgramWaitMs));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(VideoMakerMemoryChild, DISABLED_TwoVideos) {
    TMemoryBudget::KeepFreedMemory();
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    QTemporaryDir dir;
    TVideoJob job;
    job.OutputPath = dir.filePath(QStringLiteral("show.avi"));
    job.ResX = 640;
    job.ResY = 360;
    job.FourCC = QStringLiteral("MJPG");
    for (int j = 0; j < 3; ++j) {
        TIEBitmap picture(1600, 1200);
        for (int y = 0; y < 1200; ++y)
            for (int x = 0; x < 1600; ++x)
                picture.SetPixel(x, y, qRgb(x * 255 / 1600, y * 255 / 1200, 60 * j));
        const QString path = dir.filePath(QStringLiteral("s%1.jpg").arg(j));
        ASSERT_TRUE(TImageIO().SaveToFile(path, picture, nullptr));
        job.Slides.push_back({path, 0, 1.5});
    }
    job.Effects.assign(3, 1);
    auto faultsOfAVideo = [&] {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        EXPECT_EQ(MakeVideo(job).Outcome, TVideoOutcome::Completed);
        getrusage(RUSAGE_SELF, &after);
        return after.ru_minflt - before.ru_minflt;
    };
    const long first = faultsOfAVideo();
    const long second = faultsOfAVideo();
    // Three 640 x 360 frames alone are some 700 pages. A second video that took fresh memory again takes
    // about as many as the first; threads, the encoder and the system add a varying few hundred to both.
    EXPECT_GT(first, 700);
    EXPECT_LT(second, first / 2) << "first " << first;
}

#include "VideoMakerTest.moc"
