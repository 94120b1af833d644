// The player's show on packages laid out as the writer lays them out: the end of the show and its repeat,
// backwards and random order, mixed TIFF and JPEG records read to their exact ends, the effects the player
// draws differently, the caption, the closing, and entries that cannot be read.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

#include "PackageFixture.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "player/Unit1.h"
#include "show/SettingsStore.h"
#include "show/UnitTransitionList.h"
#include "transitions/TIETransitionEffects.h"

using namespace SlidePackage;

namespace {

// Fills a w by h bitmap with one colour and encodes it in memory; a failed encode marks the test
// failed but the possibly empty bytes are still returned and stored.
QByteArray Encoded(TIOFileType type, QColor color, int w = 6, int h = 4) {
    TIEBitmap b(w, h);
    b.Fill(color);
    QByteArray out;
    EXPECT_TRUE(TImageIO::EncodeToMemory(b, type, out, nullptr));
    return out;
}

// One record as the writer stores it: the stream header and picture, then the parameter record unless the
// source was a TIFF file.
void AddRecord(TBuilder& b, TIOFileType type, const QByteArray& picture, const QString& sourcePath,
               const QString& rotation = QString(), const QString& effect = QStringLiteral("0"),
               int intervalMs = 0) {
    // start and end bracket only the stream header and the picture, so the entry's offsets never
    // include the parameter record that may follow.
    const qint64 start = b.Pos();
    b.bytes += StreamHeaderBytes(type, quint32(picture.size())) + picture;
    const qint64 end = b.Pos();
    if (type != ioTIFF) {
        TParamsBlock p;
        p.FileType = type;
        p.FileName = sourcePath;
        p.IPTCCaption = QStringLiteral("Sunset");
        p.EXIFTitle = QStringLiteral("Evening");
        b.bytes += EncodeParamsBlock(p);
    }
    // Entries are appended in record order, so entry i describes the i-th AddRecord call unless a
    // test edits b.entries afterwards.
    b.entries << FormatImageEntry(start, end, rotation, effect, intervalMs);
}

// Builds packages in memory, opens them through Put as a TFormMain, and drives the show by calling
// Timer1Timer directly instead of waiting for the timer.
class PlayerLoopTest : public TPlayerTestBase {
protected:
    // count PNG slides of distinct colours, without a panorama motion; transitions off unless the options
    // say otherwise.
    QByteArray Slides(int count, const QByteArray& options) {
        TBuilder b;
        // Enable Transition=0 is added only when the caller's options do not name that key, so a
        // caller's own value never meets a second line for the same key.
        const QByteArray still = options.contains("Enable Transition") ? "" : "Enable Transition=0\n";
        b.Ini("[Options]\nPanoramaMode=0\n" + still + options);
        // Colours step with the index: slide 0 is (10, 0x40, 0xC0) and slide 1 is (30, 0x40,
        // 0xB6), the two colours the grid test samples.
        for (int i = 0; i < count; ++i)
            AddRecord(b, ioPNG, Encoded(ioPNG, QColor(10 + 20 * i, 0x40, 0xC0 - 10 * i)),
                      QStringLiteral("/pictures/p%1.png").arg(i));
        return b.Finish();
    }
    // After this the first slide, or the first page in grid mode, is already shown before any
    // tick, which is why the tests start counting from there.
    static void Start(TFormMain& form) { ShowPlayer(form); }
};

} // namespace

// With three slides two ticks reach index 2 and the third tick decides: show.exe with Repeat=0
// closes, Repeat=1 wraps to 0, and show.scr wraps even with Repeat=0.
TEST_F(PlayerLoopTest, EndOfShow_ClosesWithoutRepeatWrapsWithRepeatAndAsScreenSaver) {
    struct Case {
        const char* options;
        const char* name;
        bool closes;
    } cases[] = {
        {"Repeat=0\n", "show.exe", true},
        {"Repeat=1\n", "show.exe", false},
        {"Repeat=0\n", "show.scr", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + c.name);
        // The .scr case has the same options as the first case; only the stored package name
        // differs.
        TFormMain form(Put(Slides(3, c.options), QString::fromLatin1(c.name)));
        Start(form);
        EXPECT_EQ(CurrentSlideIndex, 0);
        form.Timer1Timer();
        form.Timer1Timer();
        EXPECT_EQ(CurrentSlideIndex, 2);
        EXPECT_TRUE(form.isVisible());
        form.Timer1Timer();
        EXPECT_EQ(form.isVisible(), !c.closes);
        if (!c.closes) {
            EXPECT_EQ(CurrentSlideIndex, 0);
            // The second round reads the records again from the first.
            form.Timer1Timer();
            EXPECT_EQ(CurrentSlideIndex, 1);
            // Position equals where record 2 starts, so reading record 1 in the second round
            // consumed its picture and parameter record just as in the first round.
            EXPECT_EQ(
                form.PackageStream().Position(), qint64(0) + [&] {
                    TImageEntry e;
                    ParseImageEntry(SlideList[2], e);
                    return e.ImageOffset;
                }());
        }
        form.close();
    }
}

// Backwards from index 0 without Repeat there is nowhere to go, so the first tick closes; with
// Repeat it wraps to the last index, 2, and then counts down.
TEST_F(PlayerLoopTest, Reverse_FromSlideZeroClosesAtOnceOrGoesToTheLast) {
    {
        TFormMain form(Put(Slides(3, "Forward=0\nRevers=1\nRepeat=0\n")));
        Start(form);
        form.Timer1Timer();
        EXPECT_FALSE(form.isVisible());
    }
    TFormMain form(Put(Slides(3, "Forward=0\nRevers=1\nRepeat=1\n")));
    Start(form);
    form.Timer1Timer();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(CurrentSlideIndex, 2);
    form.Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    form.close();
}

// The TIFF record has no parameter record, so after it the stream sits exactly at the JPEG
// record's start; after the JPEG and its parameters it sits at the index offset.
TEST_F(PlayerLoopTest, TiffThenJpeg_StreamEndsAtEachRecordAndCaptionFollows) {
    TBuilder b;
    b.Ini("[Options]\nEnable Transition=0\nPanoramaMode=0\nRepeat=0\nShow Caption=1\n");
    // The 8x4 TIFF is stored with rotation p90, which is why the checks below expect it 4 wide and
    // 8 high.
    AddRecord(b, ioTIFF, Encoded(ioTIFF, QColor(0x10, 0x80, 0xF0), 8, 4), QString(), QStringLiteral("p90"));
    AddRecord(b, ioJPEG, Encoded(ioJPEG, QColor(0xF0, 0x80, 0x10), 16, 8),
              QStringLiteral("/home/ann/Photos/harbour.jpg"));
    TFormMain form(Put(b.Finish()));
    Start(form);
    TImageEntry second;
    ASSERT_TRUE(ParseImageEntry(SlideList[1], second));

    // The TIFF slide: turned, without a name, and the stream at the next record.
    EXPECT_EQ(form.ImageView1->IEBitmap().Width(), 4);
    EXPECT_EQ(form.ImageView1->IEBitmap().Height(), 8);
    EXPECT_EQ(form.PackageStream().Position(), second.ImageOffset);
    EXPECT_TRUE(CurrentSlidePath.isEmpty());
    // The title is the application name, [position/count] and the file name; the TIFF has no
    // source path, so only the trailing space remains after the brackets.
    EXPECT_EQ(form.windowTitle(), QApplication::applicationName() + QStringLiteral(" [1/2] "));
    EXPECT_TRUE(form.LabelCaption->text().isEmpty());

    form.Timer1Timer();
    EXPECT_EQ(form.PackageStream().Position(), form.PackageStream().IndexOffset());
    EXPECT_EQ(form.ImageView1->IEBitmap().Width(), 16);
    // Only the last component of the stored path is kept as the slide's name.
    EXPECT_EQ(CurrentSlidePath, QStringLiteral("harbour.jpg"));
    EXPECT_EQ(form.windowTitle(), QApplication::applicationName() + QStringLiteral(" [2/2] harbour.jpg"));
    EXPECT_EQ(form.LabelCaption->text(), QStringLiteral("harbour.jpg"));
    // Centre of the 16x8 JPEG, stored as (0xF0, 0x80, 0x10); the loose bounds allow for JPEG loss
    // while still telling it apart from the blue TIFF.
    const uint32_t px = form.ImageView1->IEBitmap().Pixel(8, 4);
    EXPECT_GT(qRed(px), 0xC0);
    EXPECT_LT(qBlue(px), 0x40);

    // Caption modes read the stored parameters: description, global text, EXIF title.
    const std::pair<int, QString> modes[] = {{1, QStringLiteral("Sunset")},
                                             {2, QStringLiteral("MyGlobalCaption")},
                                             {3, QStringLiteral("Evening")},
                                             {7, QString()}};
    // Modes 1 and 3 return the IPTCCaption and EXIFTitle that AddRecord stores in every non-TIFF
    // record; mode 7 yields an empty label.
    for (const auto& [mode, text] : modes) {
        Settings.CaptionSelection = mode;
        // Called directly after changing the setting, so each mode is checked on the same slide
        // without a tick.
        SetCaptionText(&form, CurrentSlidePath);
        EXPECT_EQ(form.LabelCaption->text(), text) << mode;
    }
    // Repeat=0 with two slides: this tick is past the last one and closes the form.
    form.Timer1Timer();
    EXPECT_FALSE(form.isVisible());
}

// Every sliding window of five picks must hold all five indices, which forces pick i+5 to equal
// pick i: over 40 ticks the order repeats one fixed permutation, rounds included.
TEST_F(PlayerLoopTest, Random_FiveSlidesGiveFiveDifferentInEveryFive) {
    TFormMain form(Put(Slides(5, "Forward=0\nRandom=1\n")));
    Start(form);
    // Seeded after Start, so only the ticks' picks depend on it; the window check must hold
    // whatever permutation comes out.
    TRandom::Global().Seed(20261214);
    std::vector<int> picks;
    for (int i = 0; i < 40; ++i) {
        form.Timer1Timer();
        picks.push_back(CurrentSlideIndex);
    }
    for (size_t i = 0; i + 5 <= picks.size(); ++i) {
        const std::set<int> window(picks.begin() + long(i), picks.begin() + long(i) + 5);
        EXPECT_EQ(window.size(), 5u) << "at pick " << i;
    }
    EXPECT_TRUE(form.isVisible());
    form.close();
}

// Both records carry effect 214 and Duration=5000, so the transition started by the tick is still
// in place when inspected, with PlayerVariants set.
TEST_F(PlayerLoopTest, Effect214RunsAs214) {
    TBuilder b;
    b.Ini("[Options]\nDuration=5000\nPanoramaMode=0\n");
    AddRecord(b, ioPNG, Encoded(ioPNG, QColor(0x20, 0x30, 0x40)), QStringLiteral("a.png"), {},
              QStringLiteral("214"));
    AddRecord(b, ioPNG, Encoded(ioPNG, QColor(0x60, 0x30, 0x40)), QStringLiteral("b.png"), {},
              QStringLiteral("214"));
    TFormMain form(Put(b.Finish()));
    Start(form);
    form.Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_EQ(CurrentEffect, 214);
    ASSERT_NE(form.ImageView1->Transition(), nullptr);
    EXPECT_EQ(int(form.ImageView1->Transition()->Transition()), 214);
    EXPECT_TRUE(form.ImageView1->TransitionParams().PlayerVariants);
    form.close();
    // Closing the form ends a transition that is still running.
    EXPECT_FALSE(form.ImageView1->TransitionRunning());
}

// Steps are out of 1024: 128 gives 12.5 and rounds to 12, 384 gives 37.5 and rounds to 38, 1019
// gives 99.5 and rounds to 100; 5 gives 0.49 and 6 gives 0.59.
TEST(PlayerTransitions, WholePercentRoundsHalfToEvenOnlyForItsRanges) {
    struct Case {
        int step, percent;
    } cases[] = {{0, 0}, {5, 0}, {6, 1}, {128, 12}, {384, 38}, {512, 50}, {1019, 100}, {1024, 100}};
    for (const Case& c : cases) EXPECT_EQ(TIETransitionEffects::PlayerPercent(c.step), c.percent) << c.step;
    EXPECT_EQ(TIETransitionEffects::PlayerStep(100, 512), 512);
    // 130 of 1024 is 12.7 %, rounded to 13, and 13 % of 1024 is 133.12, so the step becomes 133.
    EXPECT_EQ(TIETransitionEffects::PlayerStep(100, 130), 133); // 13 %
    // 1019 is 99.5 %, rounded to even 100, which maps back to the full 1024.
    EXPECT_EQ(TIETransitionEffects::PlayerStep(214, 1019), 1024);
    // The two lists sit on either side of range edges, such as 30 and 31 or 185 and 186; effects
    // outside the ranges keep the step as given.
    for (const int unchanged : {1, 30, 186, 189, 215, 222, 237, 240, 250})
        EXPECT_EQ(TIETransitionEffects::PlayerStep(unchanged, 130), 130) << unchanged;
    for (const int quantised : {31, 185, 190, 214, 223, 236, 241, 249})
        EXPECT_TRUE(TIETransitionEffects::PlayerDrawsFromPercent(quantised)) << quantised;
    // Effects 6 and 12 are drawn as 5 and 11, while 13 is drawn as itself.
    EXPECT_EQ(TIETransitionEffects::PlayerDrawnEffect(6), 5);
    EXPECT_EQ(TIETransitionEffects::PlayerDrawnEffect(12), 11);
    EXPECT_EQ(TIETransitionEffects::PlayerDrawnEffect(13), 13);
}

// At 50 % of a frame 40 pixels wide, columns 0 to 19 show the target, column 20 is red from top to
// bottom, and from column 21 on the source still shows.
TEST(PlayerTransitions, Wipe2DrawsTheStraightWipeWithARedEdge) {
    const QColor from(0x10, 0x20, 0x30), to(0xC0, 0xB0, 0x50);
    TIEBitmap source(40, 10), target(40, 10);
    source.Fill(from);
    target.Fill(to);
    for (const bool player : {false, true}) {
        TIETransitionEffects engine;
        // The engine is fresh on each pass, and PlayerVariants is set after PrepareBitmap but
        // before the frame is drawn.
        engine.SetTransition(TIETransitionType(6));
        engine.PrepareBitmap(source, target);
        engine.Params().PlayerVariants = player;
        TIEBitmap frame;
        engine.CreateBitmap(50, frame);
        if (!player) continue; // the main program's 6 is the zigzag wipe
        EXPECT_EQ(frame.Pixel(5, 5) & 0xFFFFFF, to.rgb() & 0xFFFFFF);
        EXPECT_EQ(frame.Pixel(20, 0) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(frame.Pixel(20, 9) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(frame.Pixel(21, 5) & 0xFFFFFF, from.rgb() & 0xFFFFFF);
        EXPECT_EQ(frame.Pixel(35, 5) & 0xFFFFFF, from.rgb() & 0xFFFFFF);
    }
}

// Row i of the list holds effect i+1, so rows 5 and 11 name effects 6 and 12 with the 2 suffix,
// while row 4 keeps the plain name of effect 5.
TEST(PlayerTransitions, ListNamesTheWipe2Effects) {
    TFormTransitionList list;
    NamePlayerTransitions(list);
    EXPECT_EQ(list.TransList->item(5)->text(), QStringLiteral("6 - Wipe Left to Right 2"));
    EXPECT_EQ(list.TransList->item(11)->text(), QStringLiteral("12 - Wipe Bottom to Top 2"));
    EXPECT_EQ(list.TransList->item(4)->text(), QStringLiteral("5 - Wipe Left to Right"));
    EXPECT_EQ(list.TransList->count(), TransitionCount);
}

// With zero records the view stays empty but the timer still runs; the forward show closes on its
// first tick, while the random show keeps ticking and stays open.
TEST_F(PlayerLoopTest, NoSlides_ForwardClosesAtTheFirstTickRandomStaysOpen) {
    {
        TFormMain form(Put(Slides(0, "Repeat=0\n")));
        Start(form);
        EXPECT_TRUE(form.ImageView1->IEBitmap().IsEmpty());
        EXPECT_TRUE(form.Timer1->isActive());
        form.Timer1Timer();
        EXPECT_FALSE(form.isVisible());
    }
    TFormMain form(Put(Slides(0, "Forward=0\nRandom=1\nRepeat=0\n")));
    Start(form);
    form.Timer1Timer();
    form.Timer1Timer();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.ImageView1->IEBitmap().IsEmpty());
    form.close();
}

// The first close runs the closing steps: TimedAtClose records that Settings.Timed was still true
// then, after which Timed is cleared and the slide list emptied.
TEST_F(PlayerLoopTest, CloseTwice_TheClosingStepsRunOnce) {
    TFormMain form(Put(Slides(2, "Repeat=1\n")));
    Start(form);
    EXPECT_TRUE(Settings.Timed);
    form.close();
    EXPECT_TRUE(CloseDone);
    EXPECT_TRUE(TimedAtClose);
    EXPECT_FALSE(Settings.Timed);
    EXPECT_TRUE(SlideList.isEmpty());
    // FormClose and a second close follow; TimedAtClose must still read true afterwards.
    form.FormClose();
    form.close();
    EXPECT_TRUE(TimedAtClose);
    // No settings file remains once the show has closed.
    EXPECT_FALSE(QFile::exists(Paths::SettingsFile()));
}

// The right button moves from slide 1 to 2 of 10; that slide's path uses backslashes and still
// yields beach.jpg for title and caption.
TEST_F(PlayerLoopTest, CaptionOfTheSecondOfTen) {
    TBuilder b;
    b.Ini("[Options]\nEnable Transition=0\nPanoramaMode=0\nShow Caption=1\n");
    for (int i = 0; i < 10; ++i)
        AddRecord(b, ioPNG, Encoded(ioPNG, QColor(0x20, 0x30, 0x40 + i)),
                  i == 1 ? QStringLiteral("C:\\Photos\\beach.jpg") : QStringLiteral("/x/other.png"));
    TFormMain form(Put(b.Finish()));
    Start(form);
    form.ButtonRightClick();
    EXPECT_EQ(form.windowTitle(), QApplication::applicationName() + QStringLiteral(" [2/10] beach.jpg"));
    EXPECT_EQ(form.LabelCaption->text(), QStringLiteral("beach.jpg"));
    form.close();
}

// Record intervals of 5 and 0 ms with ShowDelay=0 both end up at 100 ms or more, on the slide and
// on Timer1, for the first slide and after a tick.
TEST_F(PlayerLoopTest, ShortIntervalsAreRaisedTo100Ms) {
    TBuilder b;
    b.Ini("[Options]\nEnable Transition=0\nPanoramaMode=0\nShowDelay=0\n");
    AddRecord(b, ioPNG, Encoded(ioPNG, Qt::red), QStringLiteral("a.png"), {}, QStringLiteral("0"), 5);
    AddRecord(b, ioPNG, Encoded(ioPNG, Qt::red), QStringLiteral("b.png"), {}, QStringLiteral("0"), 0);
    TFormMain form(Put(b.Finish()));
    Start(form);
    EXPECT_GE(form.CurrentSlideInterval(), 100);
    EXPECT_GE(form.Timer1->interval(), 100);
    form.Timer1Timer();
    EXPECT_GE(form.CurrentSlideInterval(), 100);
    EXPECT_GE(form.Timer1->interval(), 100);
    form.close();
}

// The damaged record keeps a PNG signature, but the bytes after it do not decode into a picture.
TEST_F(PlayerLoopTest, UnreadableEntriesArePassedOverAndTheShowEnds) {
    const QByteArray notAPicture("\x89PNG\r\n\x1a\n this is no picture", 28);
    const QString outside = QStringLiteral("999999-9999999--0-0");
    {
        // A record whose picture does not decode, an entry outside the file, then the last slide.
        TBuilder b;
        b.Ini("[Options]\nEnable Transition=0\nPanoramaMode=0\nRepeat=0\n");
        AddRecord(b, ioPNG, notAPicture, QStringLiteral("bad.png"));
        AddRecord(b, ioPNG, Encoded(ioPNG, QColor(0x30, 0x60, 0x90)), QStringLiteral("good.png"));
        // Inserting at 1 moves the good record's entry to index 2, so the order is damaged,
        // outside, good; each tick still advances one index despite the failures, and the tick
        // after index 2 closes.
        b.entries.insert(1, outside);
        TFormMain form(Put(b.Finish()));
        Start(form);
        EXPECT_TRUE(form.PromptPanel0->text().contains(QStringLiteral("damaged")));
        form.Timer1Timer();
        EXPECT_EQ(CurrentSlideIndex, 1);
        form.Timer1Timer();
        EXPECT_EQ(CurrentSlideIndex, 2);
        EXPECT_EQ(CurrentSlidePath, QStringLiteral("good.png"));
        form.Timer1Timer();
        EXPECT_FALSE(form.isVisible());
    }
    // The last entry cannot be read, so the stream never reaches the index: the show still ends after it.
    TBuilder b;
    b.Ini("[Options]\nEnable Transition=0\nPanoramaMode=0\nRepeat=0\n");
    AddRecord(b, ioPNG, Encoded(ioPNG, QColor(0x30, 0x60, 0x90)), QStringLiteral("good.png"));
    AddRecord(b, ioPNG, notAPicture, QStringLiteral("bad.png"));
    // The damaged record stays in the bytes, but no entry points at it.
    b.entries[1] = outside;
    TFormMain form(Put(b.Finish()));
    Start(form);
    form.Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_TRUE(form.isVisible());
    form.Timer1Timer();
    EXPECT_FALSE(form.isVisible());
}

// The prompt bar shows the damaged message only while the slide or page holding record 2 is on
// screen, and the key help on every other turn of both rounds.
TEST_F(PlayerLoopTest, AMessageAboutADamagedSlideLastsWhileThatSlideIsShown) {
    const QString keyHelp = QStringLiteral("Stop/Resume slide show: Down Arrow key. Previous image: Left "
                                           "Arrow key. Next image: Right Arrow key.");
    const QByteArray notAPicture("\x89PNG\r\n\x1a\n this is no picture", 28);
    struct Case {
        const char* name;
        QByteArray options;
        int turns;       // slides or pages in the show
        int damagedTurn; // the one that holds the damaged third record
    };
    const Case cases[] = {{"slides", "", 4, 2},
                          {"pages of two", "ImagesPerSlide=1\nThumbWidth=2\nThumbHeight=1\n", 2, 1}};
    for (const Case& c : cases) {
        TBuilder b;
        b.Ini("[Options]\nEnable Transition=0\nPanoramaMode=0\nShow the Prompt Bar=1\nRepeat=1\n" +
              c.options);
        for (int i = 0; i < 4; ++i)
            AddRecord(b, ioPNG, i == 2 ? notAPicture : Encoded(ioPNG, QColor(40 * i, 0x60, 0x90)),
                      QStringLiteral("p%1.png").arg(i));
        TFormMain form(Put(b.Finish()));
        Start(form);
        // Twice round the show.
        for (int turn = 0; turn < 2 * c.turns; ++turn) {
            // turn % c.turns maps the second round onto the first: with four slides, turns 2 and 6
            // both show record 2.
            if (turn % c.turns == c.damagedTurn)
                EXPECT_TRUE(form.PromptPanel0->text().contains(QStringLiteral("damaged")))
                    << c.name << ", turn " << turn << ": " << form.PromptPanel0->text().toStdString();
            else
                EXPECT_EQ(form.PromptPanel0->text().toStdString(), keyHelp.toStdString())
                    << c.name << ", turn " << turn;
            form.Timer1Timer();
        }
        form.close();
    }
    // Back with the Left key onto the damaged slide and off it again.
    TBuilder b;
    // Three slides with the middle one damaged: two ticks reach index 2 with the key help, Left
    // goes back to 1 and shows the message, and a second Left reaches 0 and restores the help.
    b.Ini("[Options]\nEnable Transition=0\nPanoramaMode=0\nShow the Prompt Bar=1\n");
    for (int i = 0; i < 3; ++i)
        AddRecord(b, ioPNG, i == 1 ? notAPicture : Encoded(ioPNG, QColor(40 * i, 0x60, 0x90)),
                  QStringLiteral("p%1.png").arg(i));
    TFormMain form(Put(b.Finish()));
    Start(form);
    form.Timer1Timer();
    form.Timer1Timer();
    ASSERT_EQ(CurrentSlideIndex, 2);
    EXPECT_EQ(form.PromptPanel0->text().toStdString(), keyHelp.toStdString());
    form.ButtonLeftClick();
    EXPECT_TRUE(form.PromptPanel0->text().contains(QStringLiteral("damaged")));
    form.ButtonLeftClick();
    EXPECT_EQ(CurrentSlideIndex, 0);
    EXPECT_EQ(form.PromptPanel0->text().toStdString(), keyHelp.toStdString());
    form.close();
}

// A grid two wide and one high makes pages of two; CurrentSlideIndex names the last slide on the
// page, so page one reports 1 and page two reports 3.
TEST_F(PlayerLoopTest, ImagesPerSlide_PagesOfTheGridFromThePackage) {
    TFormMain form(Put(Slides(4, "ImagesPerSlide=1\nThumbWidth=2\nThumbHeight=1\nRepeat=0\n")));
    Start(form);
    // The first page: slides 1 and 2 side by side, the caption with both numbers.
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral("[1-2/4]")));
    const TIEBitmap& page = form.ImageView1->IEBitmap();
    ASSERT_FALSE(page.IsEmpty());
    const int w = page.Width(), h = page.Height();
    // One sample point lies in each half of the page, the second 10 pixels left of three quarters
    // of the width; the expected colours are those of slides 0 and 1 from Slides().
    EXPECT_EQ(page.Pixel(w / 4, h / 2) & 0xFFFFFF, QColor(10, 0x40, 0xC0).rgb() & 0xFFFFFF);
    EXPECT_EQ(page.Pixel(w * 3 / 4 - 10, h / 2) & 0xFFFFFF, QColor(30, 0x40, 0xB6).rgb() & 0xFFFFFF);
    form.Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 3);
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral("[3-4/4]")));
    // After the second page all four records have been read, so the stream sits at the index.
    EXPECT_EQ(form.PackageStream().Position(), form.PackageStream().IndexOffset());
    // Backwards a whole page.
    form.ButtonLeftClick();
    EXPECT_EQ(CurrentSlideIndex, 1);
    // From page one a tick shows page two, and the next tick passes the end with Repeat=0 and
    // closes.
    form.Timer1Timer();
    form.Timer1Timer();
    EXPECT_FALSE(form.isVisible());
}

// No transition runs for the first slide; the tick to slide 1 starts the Effect=5 transition,
// which lasts 5000 ms and is still running when checked.
TEST_F(PlayerLoopTest, Zoom_StartsWhenTheTransitionEndsNotOnTheFirstSlide) {
    TFormMain form(Put(Slides(3, "Enable Transition=1\nEffect=5\nZoomMode=1\nZoomIn=1\nDuration=5000\n")));
    Start(form);
    EXPECT_FALSE(form.ImageView1->TransitionRunning());
    form.Timer1Timer();
    ASSERT_TRUE(form.ImageView1->TransitionRunning());
    // The transition's end starts the zoom, which the next tick waits for.
    form.ImageView1->AbortTransition();
    // Aborting ends the transition, yet TransitionRunning stays true because the zoom has begun in
    // its place, and the following tick leaves the index at 1.
    EXPECT_TRUE(form.ImageView1->TransitionRunning());
    form.Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    form.close();
    EXPECT_FALSE(form.ImageView1->TransitionRunning());
}
