// The browser's preview as a small editor, driven through the real window from the main window's "Browse"
// command: the Edit and File menus and their states, undo, the image tool dialogs (red-eye, resize, crop,
// threshold, channels), every page of the preview dialog, saving with the metadata kept, Save As and the
// clipboard. Dialogs are answered through the modal hook, in the order they come.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "EventWait.h"
#include "TestFiles.h"
#include "browser/UnitBrowse.h"
#include "browser/UnitCrop.h"
#include "browser/UnitGetRGB.h"
#include "browser/UnitPreviews.h"
#include "browser/UnitRedEye.h"
#include "browser/UnitResize.h"
#include "browser/UnitThreshold.h"
#include "platform/core/Application.h"
#include "platform/core/Paths.h"
#include "platform/core/SafeReplace.h"
#include "platform/image/ImageTestUtil.h"
#include "platform/image/MetadataFixtures.h"
#include "platform/image/TImageProc.h"
#include "platform/media/FakeAudioBackend.h"
#include "show/LangChanger.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"
#include "widgets/TImageSelection.h"
#include "widgets/WindowModes.h"

namespace {

using TReply = std::function<int(QDialog&)>;

class PreviewEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(Paths::SettingsFile());
        TApplication::SetExceptionSink([this](const QString& m) { fErrors << m; });
        SetModalDialogHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) fQuestions << box->text();
            if (fReplies.empty()) {
                ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
                return int(QDialog::Rejected);
            }
            const TReply reply = fReplies.front();
            fReplies.pop_front();
            QCoreApplication::processEvents(); // the dialog's layout settles before it is looked at
            return reply(dialog);
        });
        OpenProgramWindows(fMain, fSound, fTransitions);
    }
    void TearDown() override {
        CloseProgramWindows(fMain, fSound, fTransitions);
        SetModalDialogHook(nullptr);
        TApplication::SetExceptionSink(nullptr);
        EXPECT_TRUE(fReplies.empty()) << fReplies.size() << " dialogs expected but not shown";
    }

    QString Path(const QString& name) const { return fDir.path() + "/" + name; }
    // Browses the test folder and opens the named picture in the preview by a click on its cell.
    TFormBrowse& Open(const QString& name) {
        fMain->ButtonBrowseClick();
        TFormBrowse& b = *FormBrowse;
        b.ShowTreeFolder(fDir.path());
        ClickCell(b, name);
        return b;
    }
    int CellOf(TFormBrowse& b, const QString& name) {
        for (int i = 0; i < b.ImageMView1->ImageCount(); ++i)
            if (b.ImageMView1->ImageBottomText(i) == name) return i;
        return -1;
    }
    void ClickCell(TFormBrowse& b, const QString& name) {
        const int i = CellOf(b, name);
        ASSERT_GE(i, 0) << name.toStdString();
        b.ImageMView1->EnsureVisible(i);
        QTest::mouseClick(b.ImageMView1->viewport(), Qt::LeftButton, {}, b.ImageMView1->CellRect(i).center());
        ASSERT_EQ(b.Preview.FileName(), Path(name));
    }
    // A picture whose pixels all differ from their neighbours and whose channels differ.
    void Picture(const QString& name, int w, int h) {
        ASSERT_TRUE(ImageTest::CoordBitmap(w, h).Image().save(Path(name)));
    }
    void Solid(const QString& name, int w, int h, QRgb rgb) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(rgb);
        ASSERT_TRUE(img.save(Path(name)));
    }
    // Opens the Edit or File menu as the user does, which sets the states of its items.
    static void ShowMenu(TFormBrowse& b, const char* menu) { emit b.findChild<QMenu*>(menu)->aboutToShow(); }
    // The preview's view shows the document's picture.
    static void ExpectShown(TFormBrowse& b) {
        EXPECT_EQ(b.ImageView1->IEBitmap().Image(), b.Preview.Picture().Image());
    }
    void Reply(TReply reply) { fReplies.push_back(std::move(reply)); }
    void Answer(int button) {
        Reply([button](QDialog&) { return button; });
    }

    QTemporaryDir fDir;
    std::unique_ptr<TFormMain> fMain;
    std::unique_ptr<TFormSound> fSound;
    std::unique_ptr<TFormTransitionList> fTransitions;
    std::deque<TReply> fReplies;
    QStringList fErrors;
    QStringList fQuestions;
};

// Types a full path into a file dialog's name box, as a user may.
void Choose(QDialog& dialog, const QString& path) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText(path);
}

// Mouse events as a user makes them over a selection layer, at bitmap points of its view.
void Drag(TImageSelection* layer, TImageView* view, QPointF from, QPointF to,
          Qt::KeyboardModifiers modifiers = {}) {
    auto send = [&](QEvent::Type type, QPointF bitmapPoint, Qt::MouseButtons buttons) {
        const QPointF at = view->BitmapToView(bitmapPoint);
        QMouseEvent event(type, at, layer->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(layer, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST_F(PreviewEditingTest, UndoKeepsFiveStepsAndTheMenusFollowTheStore) {
    Picture("p.png", 6, 4);
    TFormBrowse& b = Open("p.png");
    ShowMenu(b, "ItemEdit");
    EXPECT_FALSE(b.TBUndo->isEnabled());
    EXPECT_TRUE(b.TBRot90->isEnabled());
    ShowMenu(b, "TBFileMenu");
    EXPECT_FALSE(b.TBSave->isEnabled());
    // Undo on an empty store only disables it.
    const QImage original = b.Preview.Picture().Image();
    b.TBUndo->setEnabled(true);
    b.TBUndo->trigger();
    EXPECT_FALSE(b.TBUndo->isEnabled());
    EXPECT_EQ(b.Preview.Picture().Image(), original);

    // Six edits: the store keeps the last five, so five undos give the picture after the first.
    b.TBRot90->trigger();
    const QImage afterFirst = b.Preview.Picture().Image();
    ExpectShown(b);
    for (QAction* edit : {b.TBNegative, b.TBFlipHor, b.TBRot180, b.TBFlipVer, b.TBConverttogray})
        edit->trigger();
    EXPECT_EQ(b.Preview.UndoCount(), 5);
    ShowMenu(b, "TBEditMenu");
    EXPECT_TRUE(b.TBUndo->isEnabled());
    ShowMenu(b, "TBFileMenu");
    EXPECT_TRUE(b.TBSave->isEnabled());
    for (int i = 0; i < 5; ++i) b.TBUndo->trigger();
    EXPECT_EQ(b.Preview.Picture().Image(), afterFirst);
    ExpectShown(b);
    b.TBUndo->trigger();
    EXPECT_FALSE(b.TBUndo->isEnabled());
    EXPECT_EQ(b.Preview.Picture().Image(), afterFirst);

    // Flip twice, undo once: flipped once.
    b.TBFlipHor->trigger();
    b.TBFlipHor->trigger();
    ShowMenu(b, "ItemEdit");
    b.TBUndo->trigger();
    TIEBitmap flipped;
    flipped.Assign(afterFirst);
    TImageProc::Flip(flipped, fdHorizontal);
    EXPECT_EQ(b.Preview.Picture().Image(), flipped.Image());
    ShowMenu(b, "PopEditMenu");
    EXPECT_TRUE(b.TBUndo->isEnabled());
    // The three fixed turns move pixels: "270" and "90" undo each other.
    b.TBRot270->trigger();
    b.TBRot90->trigger();
    EXPECT_EQ(b.Preview.Picture().Image(), flipped.Image());
}

// The store forgets the oldest of six edits, but the picture still differs from its file: Save stays on and
// leaving the picture asks. Edits undone back to the file leave nothing to ask about.
TEST_F(PreviewEditingTest, AnEditPastTheUndoLimitStillCountsAsAChange) {
    Picture("p.png", 6, 4);
    Picture("q.png", 5, 3);
    TFormBrowse& b = Open("p.png");
    for (QAction* edit : {b.TBRot90, b.TBNegative, b.TBFlipHor}) edit->trigger();
    for (int i = 0; i < 3; ++i) b.TBUndo->trigger();
    ShowMenu(b, "TBFileMenu");
    EXPECT_FALSE(b.TBSave->isEnabled());
    ClickCell(b, "q.png");
    EXPECT_TRUE(fQuestions.isEmpty());

    ClickCell(b, "p.png");
    for (QAction* edit : {b.TBRot90, b.TBNegative, b.TBFlipHor, b.TBRot180, b.TBFlipVer, b.TBConverttogray})
        edit->trigger();
    for (int i = 0; i < 6; ++i) b.TBUndo->trigger();
    ASSERT_NE(b.Preview.Picture().Image(), QImage(Path("p.png")).convertToFormat(QImage::Format_RGB32));
    ShowMenu(b, "TBEditMenu");
    EXPECT_FALSE(b.TBUndo->isEnabled());
    ShowMenu(b, "TBFileMenu");
    EXPECT_TRUE(b.TBSave->isEnabled());
    Answer(QMessageBox::No);
    ClickCell(b, "q.png");
    ASSERT_EQ(fQuestions.size(), 1);
    EXPECT_TRUE(fQuestions[0].contains("has changed")) << fQuestions[0].toStdString();
}

// A turn changes the picture's shape: the preview shows the whole turned picture, whatever zoom it had, and
// the status bar says the new zoom. An edit that keeps the shape keeps the zoom.
TEST_F(PreviewEditingTest, ATurnedPictureIsShownWhole) {
    Picture("wide.png", 1000, 100);
    TFormBrowse& b = Open("wide.png");
    b.resize(1400, 500); // a preview wider than high
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    TImageView* view = b.ImageView1;
    ASSERT_GT(view->width(), view->height());
    // Zoomed by hand to where the picture fits.
    b.ItemZoomInClick();
    b.ItemZoomOutClick();
    ASSERT_FALSE(view->AutoFit());
    const double zoom = view->Zoom();
    b.TBFlipHor->trigger();
    EXPECT_DOUBLE_EQ(view->Zoom(), zoom);
    for (QAction* turn : {b.TBRot90, b.TBRot270, b.TBRot90}) {
        turn->trigger();
        EXPECT_TRUE(view->rect().contains(view->PictureRect()))
            << turn->text().toStdString() << ": picture at " << view->PictureRect().y() << " height "
            << view->PictureRect().height() << " in a view " << view->height() << " high";
    }
    EXPECT_EQ(b.StatusPanel0->text(), "Zoom: " + QString::number(int(view->Zoom())) + "%");
    b.TBUndo->trigger();
    EXPECT_TRUE(view->rect().contains(view->PictureRect()));
}

TEST_F(PreviewEditingTest, AnEmptyPreviewDisablesTheTools) {
    Picture("p.png", 6, 4);
    TFormBrowse& b = Open("p.png");
    // The favourites tab without favourites: the preview is cleared.
    b.PageControl1->setCurrentIndex(1);
    ASSERT_TRUE(b.Preview.IsEmpty());
    ShowMenu(b, "ItemEdit");
    for (QAction* a : {b.TBResize, b.TBCrop, b.TBRemoveRedEye, b.TBRot90, b.TBAllColorAdjust, b.TBGetRGB})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    ShowMenu(b, "TBFileMenu");
    EXPECT_FALSE(b.TBSaveAs->isEnabled());
    // Reached anyway, the commands do nothing and ask nothing.
    b.TBResizeClick();
    b.TBCropClick();
    b.PopSaveAsClick();
    EXPECT_TRUE(b.Preview.IsEmpty());
}

TEST_F(PreviewEditingTest, ResizeDialogArithmetic) {
    struct TCase {
        QSize current;
        bool keep;
        const char* edit; // the up-down typed into
        int value;
        QSize size;
        int widthPercent, heightPercent;
    };
    const std::vector<TCase> cases = {
        {{4000, 3000}, true, "EditWidthNew", 1000, {1000, 750}, 25, 25},
        {{4000, 3000}, false, "EditWidthIncr", 50, {2000, 3000}, 50, 100},
        {{333, 100}, true, "EditWidthNew", 100, {100, 30}, 30, 30},
        {{333, 100}, true, "EditHeightIncr", 29, {96, 29}, 28, 29},
        {{100, 0}, true, "EditWidthNew", 50, {50, 50}, 50, 1}, // no height: aspect 1
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.edit);
        TFormResizeIm dialog;
        dialog.SetCurrentSize(c.current);
        dialog.CheckBoxMAR->setChecked(c.keep);
        dialog.show();
        EXPECT_FALSE(dialog.Updating);
        EXPECT_EQ(dialog.EditWidthCur->text(), QString::number(c.current.width()));
        dialog.findChild<QSpinBox*>(c.edit)->setValue(c.value);
        EXPECT_EQ(QSize(dialog.UpDownWN->value(), dialog.UpDownHN->value()), c.size);
        EXPECT_EQ(dialog.UpDownWI->value(), c.widthPercent);
        EXPECT_EQ(dialog.UpDownHI->value(), c.heightPercent);
    }
    // The up-downs reach a panorama's own size.
    TFormResizeIm wide;
    wide.SetCurrentSize({40000, 2000});
    EXPECT_EQ(wide.UpDownWN->value(), 40000);
}

TEST_F(PreviewEditingTest, ResizeStartsFromThePreviewsSizeAndChangesOnlyWhenAsked) {
    Picture("p.png", 333, 100);
    Solid("wide.png", 40000, 4, qRgb(10, 20, 30));
    TFormBrowse& b = Open("p.png");
    // A crop first: the dialog starts from the cropped size.
    Reply([](QDialog& d) {
        auto& crop = dynamic_cast<TFormCrop&>(d);
        crop.Selection->SetShapes({{QRectF(10, 10, 200, 50), false}});
        return int(QDialog::Accepted);
    });
    b.TBCrop->trigger();
    ASSERT_EQ(b.Preview.Picture().Image().size(), QSize(200, 50));
    Reply([](QDialog& d) {
        auto& r = dynamic_cast<TFormResizeIm&>(d);
        EXPECT_EQ(r.EditWidthCur->text(), "200");
        EXPECT_EQ(r.EditHeightCur->text(), "50");
        r.UpDownWI->setValue(50);
        return int(QDialog::Accepted);
    });
    b.TBResize->trigger();
    EXPECT_EQ(b.Preview.Picture().Image().size(), QSize(100, 25));
    EXPECT_EQ(b.Preview.UndoCount(), 2);
    ExpectShown(b);

    // Too many pixels: refused with a message, nothing changes.
    Reply([](QDialog& d) {
        auto& r = dynamic_cast<TFormResizeIm&>(d);
        r.CheckBoxMAR->setChecked(false);
        r.CheckBoxMARClick();
        r.UpDownWN->setValue(32767);
        r.UpDownHN->setValue(32767);
        return int(QDialog::Accepted);
    });
    b.TBResize->trigger();
    EXPECT_EQ(fErrors.size(), 1);
    EXPECT_EQ(b.Preview.UndoCount(), 2);

    // A panorama wider than 32767 left as it is: no change, no step.
    Answer(QMessageBox::No); // the edits of p.png are not kept
    ClickCell(b, "wide.png");
    Answer(QDialog::Accepted);
    b.TBResize->trigger();
    EXPECT_EQ(b.Preview.Picture().Width(), 40000);
    EXPECT_FALSE(b.Preview.CanUndo());
    // Cancel changes nothing either.
    Reply([](QDialog& d) {
        dynamic_cast<TFormResizeIm&>(d).UpDownWI->setValue(10);
        return int(QDialog::Rejected);
    });
    b.TBResize->trigger();
    EXPECT_FALSE(b.Preview.CanUndo());
}

TEST_F(PreviewEditingTest, CropKeepsTheDrawnRectangleOnlyWithASelection) {
    Picture("p.png", 80, 60);
    TFormBrowse& b = Open("p.png");
    const QImage original = b.Preview.Picture().Image();
    Answer(QDialog::Accepted); // OK without a selection
    b.TBCrop->trigger();
    EXPECT_EQ(b.Preview.Picture().Image(), original);
    EXPECT_FALSE(b.Preview.CanUndo());

    Reply([](QDialog& d) {
        auto& crop = dynamic_cast<TFormCrop&>(d);
        EXPECT_EQ(crop.Label2->text(), "Position:");
        EXPECT_EQ(crop.ImageView1->IEBitmap().Width(), 80);
        Drag(crop.Selection, crop.ImageView1, QPointF(10, 5), QPointF(50, 35));
        EXPECT_EQ(crop.Label2->text(), "Position: X=50, Y=35");
        EXPECT_EQ(crop.Selection->SelectionRect(), QRect(10, 5, 40, 30));
        // Dragged inside, the rectangle moves.
        Drag(crop.Selection, crop.ImageView1, QPointF(20, 20), QPointF(25, 22));
        EXPECT_EQ(crop.Selection->SelectionRect(), QRect(15, 7, 40, 30));
        return int(QDialog::Accepted);
    });
    b.TBCrop->trigger();
    EXPECT_EQ(b.Preview.Picture().Image(), original.copy(15, 7, 40, 30));
    EXPECT_EQ(b.Preview.UndoCount(), 1);
    ExpectShown(b);
    Reply([](QDialog& d) {
        dynamic_cast<TFormCrop&>(d).Selection->SetShapes({{QRectF(1, 1, 5, 5), false}});
        return int(QDialog::Rejected);
    });
    b.TBCrop->trigger();
    EXPECT_EQ(b.Preview.UndoCount(), 1);
}

TEST_F(PreviewEditingTest, ThresholdConvertsAtTheSliderValueHoweverTheDialogCloses) {
    QImage img(3, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 255, 255));
    img.setPixel(1, 0, qRgb(254, 254, 254));
    img.setPixel(2, 0, qRgb(120, 130, 140));
    ASSERT_TRUE(img.save(Path("t.png")));
    TFormBrowse& b = Open("t.png");
    Answer(QDialog::Accepted); // confirmed at once: 255
    b.TBConvertToBWThreshold->trigger();
    EXPECT_EQ(b.Preview.Picture().Pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(b.Preview.Picture().Pixel(1, 0), qRgb(0, 0, 0));
    b.TBUndo->trigger();
    Reply([](QDialog& d) {
        auto& t = dynamic_cast<TFormThreshold&>(d);
        EXPECT_FALSE(t.windowFlags() & Qt::WindowCloseButtonHint);
        t.RxSlider1->setValue(101); // the slider moves in steps of 5
        EXPECT_EQ(t.RxSlider1->value(), 100);
        EXPECT_EQ(t.Label1->text(), "Threshold = 100");
        return int(QDialog::Rejected);
    });
    b.TBConvertToBWThreshold->trigger();
    EXPECT_EQ(b.Preview.Picture().Pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(b.Preview.Picture().Pixel(2, 0), qRgb(255, 255, 255)); // Y 128
    EXPECT_EQ(b.Preview.UndoCount(), 1);
}

TEST_F(PreviewEditingTest, ChannelsAreNamedAfterThePreviewsFileAndEverySaveAsksBeforeReplacing) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(qRgb(200, 100, 50));
    ASSERT_TRUE(img.save(Path("photo.jpg"), nullptr, 100));
    Picture("zz.png", 4, 4);
    ASSERT_TRUE(QDir(fDir.path()).mkdir("out"));
    TFormBrowse& b = Open("photo.jpg");
    // The grid's current entry moves on; the preview still shows photo.jpg.
    b.ImageMView1->SetSelectedImage(CellOf(b, "zz.png"));

    Reply([&](QDialog& d) -> int {
        auto& rgb = dynamic_cast<TFormGetRGB&>(d);
        EXPECT_EQ(rgb.SourceFileName, "photo.jpg");
        EXPECT_EQ(ImageTest::ColourDistance(rgb.ImageViewGreen->IEBitmap().Pixel(1, 1), qRgb(100, 100, 100)),
                  0);
        Reply([&](QDialog& fd) {
            EXPECT_TRUE(dynamic_cast<QFileDialog&>(fd).selectedFiles().value(0).endsWith("/photo_Red.jpg"));
            Choose(fd, Path("out/red.png"));
            return int(QDialog::Accepted);
        });
        rgb.BitBtnSaveRed->click();
        EXPECT_EQ(rgb.ChannelFileName, Path("out/red.png"));
        EXPECT_EQ(QImage(Path("out/red.png")).pixel(0, 0), qRgb(200, 200, 200));
        // Save ALL: the chosen name's extension gives way to the source's.
        EXPECT_TRUE(WriteAll(Path("out/all_Green.jpg"), "keep me"));
        Reply([&](QDialog& fd) {
            EXPECT_TRUE(dynamic_cast<QFileDialog&>(fd).selectedFiles().value(0).endsWith("/photo.jpg"));
            Choose(fd, Path("out/all.png"));
            return int(QDialog::Accepted);
        });
        Answer(QMessageBox::No); // all_Green.jpg exists: kept
        rgb.BitBtn1->click();
        EXPECT_TRUE(QFileInfo::exists(Path("out/all_Red.jpg")));
        EXPECT_TRUE(QFileInfo::exists(Path("out/all_Blue.jpg")));
        EXPECT_FALSE(QFileInfo::exists(Path("out/all.png")));
        EXPECT_EQ(ReadAll(Path("out/all_Green.jpg")), "keep me");
        // A channel saved over an existing file is asked about too.
        Reply([&](QDialog& fd) {
            Choose(fd, Path("out/red.png"));
            return int(QDialog::Accepted);
        });
        Answer(QMessageBox::Yes);
        rgb.BitBtnSaveBlue->click();
        EXPECT_EQ(QImage(Path("out/red.png")).pixel(0, 0), qRgb(50, 50, 50));
        return int(QDialog::Rejected);
    });
    b.TBGetRGB->trigger();
    EXPECT_EQ(fQuestions.size(), 2);
    EXPECT_FALSE(b.Preview.CanUndo());
}

TEST(ChannelNames, ProposalsAndSaveAllNames) {
    EXPECT_EQ(ChannelName("photo.jpg", "_Red"), "photo_Red.jpg");
    EXPECT_EQ(ChannelName("my.photo.png", "_Blue"), "my.photo_Blue.png");
    EXPECT_EQ(ChannelName("noext", "_Green"), "noext_Green");
    EXPECT_EQ(ChannelNameForAll("/d/out.png", "photo.jpg", "_Red"), "/d/out_Red.jpg");
    EXPECT_EQ(ChannelNameForAll("/d/out.png", "noext", "_Red"), "/d/out_Red.png");
    EXPECT_EQ(ChannelNameForAll("/d/out", "photo.jpg", "_Blue"), "/d/out_Blue.jpg");
}

TEST_F(PreviewEditingTest, RedEyeDialogHandsBackOneStepAndLeavesRedBetweenTheEyes) {
    Solid("eyes.png", 40, 16, qRgb(200, 40, 40));
    TFormBrowse& b = Open("eyes.png");
    b.TBFlipHor->trigger(); // a step already in the store
    Reply([&](QDialog& d) -> int {
        auto& eye = dynamic_cast<TFormRedEye&>(d);
        EXPECT_FALSE(eye.TBUndo->isEnabled());
        Reply([](QDialog& box) {
            EXPECT_EQ(dynamic_cast<QMessageBox&>(box).text(), TFormRedEye::HelpText());
            return int(QMessageBox::Ok);
        });
        eye.TBHelp->trigger();
        EXPECT_TRUE(TFormRedEye::HelpText().startsWith(
            "Select Red Eye: click and move mouse to select the region.\n"));
        // Left eye, then the right one added with Shift.
        Drag(eye.Selection, eye.ImageView1, QPointF(2, 2), QPointF(14, 14));
        Drag(eye.Selection, eye.ImageView1, QPointF(26, 2), QPointF(38, 14), Qt::ShiftModifier);
        EXPECT_EQ(eye.Selection->Shapes().size(), 2u);
        eye.TBRemove->trigger();
        EXPECT_TRUE(eye.TBUndo->isEnabled());
        // A second removal elsewhere (a new region without Shift), then undone.
        Drag(eye.Selection, eye.ImageView1, QPointF(16, 0), QPointF(24, 16));
        EXPECT_EQ(eye.Selection->Shapes().size(), 1u);
        eye.TBRemove->trigger();
        EXPECT_EQ(eye.ImageView1->IEBitmap().Pixel(20, 8), qRgb(0, 30, 20));
        eye.TBUndo->trigger();
        EXPECT_TRUE(eye.TBUndo->isEnabled());
        eye.TBZoomIn->trigger();
        EXPECT_NEAR(eye.ImageView1->Zoom(), 141.42, 0.01);
        eye.TBExit->trigger();
        return int(QDialog::Accepted);
    });
    b.TBRemoveRedEye->trigger();
    const TIEBitmap& p = b.Preview.Picture();
    EXPECT_EQ(p.Pixel(8, 8), qRgb(0, 30, 20));    // inside the left eye
    EXPECT_EQ(p.Pixel(32, 8), qRgb(0, 30, 20));   // inside the right eye
    EXPECT_EQ(p.Pixel(20, 8), qRgb(200, 40, 40)); // between them: the undone removal is gone
    EXPECT_EQ(p.Pixel(2, 2), qRgb(200, 40, 40));  // a corner of the left ellipse's box
    EXPECT_EQ(b.Preview.UndoCount(), 2);
    ExpectShown(b);

    // Exit without a removal, and the close box after one: the preview and its store stay.
    const QImage before = p.Image();
    Reply([](QDialog& d) {
        dynamic_cast<TFormRedEye&>(d).TBExit->trigger();
        return int(QDialog::Accepted);
    });
    b.TBRemoveRedEye->trigger();
    Reply([](QDialog& d) {
        dynamic_cast<TFormRedEye&>(d).TBRemove->trigger();
        d.close();
        return int(QDialog::Rejected);
    });
    b.TBRemoveRedEye->trigger();
    EXPECT_EQ(b.Preview.Picture().Image(), before);
    EXPECT_EQ(b.Preview.UndoCount(), 2);
}

TEST_F(PreviewEditingTest, EveryPageOfThePreviewDialogAppliesAsOneUndoStep) {
    Picture("p.png", 60, 40);
    TFormBrowse& b = Open("p.png");
    const QImage original = b.Preview.Picture().Image();

    auto slider = [](QDialog& d, const char* name, int value) {
        QSlider* s = d.findChild<QSlider*>(name);
        ASSERT_TRUE(s) << name;
        s->setValue(value);
    };
    struct TCase {
        QAction* command;
        TPreviewEffect page;
        std::function<void(QDialog&)> set; // a setting that changes the picture
    };
    const std::vector<TCase> cases = {
        {b.TBContrast, peContrast, [&](QDialog& d) { slider(d, "ContrastAmount", 60); }},
        {b.TBHSV, peHSV, [&](QDialog& d) { slider(d, "HsvHue", 90); }},
        {b.TBHSL, peHSL, [&](QDialog& d) { slider(d, "HslSaturation", -100); }},
        {b.TBRGB, peRGB, [&](QDialog& d) { slider(d, "RgbBlue", 80); }},
        {b.TBUserFilt, peUserFilt, [](QDialog&) {}},
        {b.TBEqualize, peEqualize, [](QDialog&) {}},
        {b.TBBumpMap, peBumpMap, [](QDialog&) {}},
        {b.TBLens, peLens, [](QDialog&) {}},
        {b.TBMorph, peMorph,
         [&](QDialog& d) { d.findChild<QComboBox*>("MorphOperation")->setCurrentIndex(1); }},
        {b.TBRotCustom, peRotate, [&](QDialog& d) { slider(d, "RotateAngle", 300); }},
        {b.TBFFT, peFFT,
         [](QDialog& d) {
             auto* region = d.findChild<TImageSelection*>();
             region->SetShapes({{QRectF(20, 10, 20, 20), false}});
         }},
        {b.TBGamma, peGamma, [&](QDialog& d) { slider(d, "GammaValue", 220); }},
        {b.TBAllColorAdjust, peSharpen, [](QDialog&) {}},
        {b.TBItem1, peResize, [](QDialog& d) { d.findChild<QSpinBox*>("ResizeWidth")->setValue(30); }},
        {b.TBItem1, peSoftShadow, [](QDialog&) {}},
        {b.TBAllColorAdjust, peAutoEnhance, [](QDialog&) {}},
        {b.TBItem1, peCrop, [&](QDialog& d) { slider(d, "CropLeft", 10); }},
        {b.TBAllColorAdjust, peColorCurve,
         [](QDialog& d) {
             d.findChild<TCurveEditor*>("Curve")->SetPoints({{0, 0}, {128, 30}, {255, 255}});
         }},
        {b.TBAllColorAdjust, peLevels, [&](QDialog& d) { slider(d, "LevelsInBlack", 60); }},
        {b.TBAllColorAdjust, peOtherColor, [](QDialog&) {}},
        {b.TBWave, peOtherEffects, [](QDialog&) {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.page));
        Reply([&](QDialog& d) -> int {
            auto& dialog = dynamic_cast<TFormPreviews&>(d);
            dialog.SetCurrentPage(c.page);
            EXPECT_EQ(dialog.CurrentPage()->Effect(), c.page);
            c.set(d);
            // The reduced copy shows the effect before anything is applied.
            dialog.RefreshPreview();
            EXPECT_NE(dialog.ImageAfter->IEBitmap().Image(), dialog.ImageBefore->IEBitmap().Image());
            EXPECT_EQ(b.Preview.Picture().Image(), original);
            return int(QDialog::Accepted);
        });
        c.command->trigger();
        EXPECT_NE(b.Preview.Picture().Image(), original);
        EXPECT_EQ(b.Preview.UndoCount(), 1);
        ExpectShown(b);
        b.TBUndo->trigger();
        EXPECT_EQ(b.Preview.Picture().Image(), original);
    }
    // Cancel applies nothing; the two "All" commands list their pages in order.
    Reply([](QDialog& d) {
        auto& dialog = dynamic_cast<TFormPreviews&>(d);
        QStringList pages;
        for (int i = 0; i < dialog.PageList->count(); ++i) pages << dialog.PageList->item(i)->text();
        EXPECT_EQ(pages, QStringList({"User filter", "Bump map", "Lens", "Morph", "Rotate", "Resize",
                                      "Soft shadow", "Crop", "Other effects"}));
        return int(QDialog::Rejected);
    });
    b.TBItem1->trigger();
    Reply([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<TFormPreviews&>(d).PageList->count(), 12);
        return int(QDialog::Rejected);
    });
    b.TBAllColorAdjust->trigger();
    EXPECT_FALSE(b.Preview.CanUndo());
}

// The page lists of the two "All" commands show every page name whole.
TEST_F(PreviewEditingTest, ThePageListsShowEveryNameWhole) {
    Picture("p.png", 60, 40);
    TFormBrowse& b = Open("p.png");
    for (QAction* command : {b.TBItem1, b.TBAllColorAdjust}) {
        SCOPED_TRACE(command->text().toStdString());
        Reply([](QDialog& d) {
            QListWidget* list = dynamic_cast<TFormPreviews&>(d).PageList;
            EXPECT_TRUE(list->isVisible());
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem* item = list->item(i);
                // The text's room: the item's cell in the list's viewport, less the cell's own margins.
                QStyleOptionViewItem option;
                option.initFrom(list);
                option.text = item->text();
                option.features = QStyleOptionViewItem::HasDisplay;
                option.rect = list->visualItemRect(item);
                const QRect text = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
                const int needed = list->fontMetrics().horizontalAdvance(item->text());
                EXPECT_LE(text.left() + needed, list->viewport()->width())
                    << item->text().toStdString() << " needs " << needed << " pixels from " << text.left()
                    << " in a list " << list->viewport()->width() << " wide";
                EXPECT_LE(needed, text.width()) << item->text().toStdString();
            }
            return int(QDialog::Rejected);
        });
        command->trigger();
    }
}

TEST_F(PreviewEditingTest, SaveWritesTheTurnedPictureWithItsMetadataAndRefreshesTheCell) {
    TIEBitmap camera(64, 48);
    camera.Image().fill(qRgb(200, 30, 40));
    ASSERT_TRUE(WriteAll(Path("camera.jpg"), MetadataFixtures::CameraJpeg(camera)));
    TFormBrowse& b = Open("camera.jpg");
    ASSERT_EQ(b.Preview.Picture().Image().size(), QSize(48, 64)); // upright
    const int cell = CellOf(b, "camera.jpg");
    ASSERT_TRUE(WaitForEvent([&] { return b.ImageMView1->ThumbState(cell) == TImageMView::tsReady; }));
    EXPECT_LT(b.ImageMView1->Thumbnail(cell).width(), b.ImageMView1->Thumbnail(cell).height());
    b.TBRot90->trigger();

    // A failed rename first: the file stays as it was, and so do the steps.
    const QByteArray original = ReadAll(Path("camera.jpg"));
    TSafeReplace::SetFaultHook(
        [](TSafeReplace::TStep step, int, int) { return step == TSafeReplace::TStep::Rename ? ENOSPC : 0; });
    b.TBSave->trigger();
    TSafeReplace::SetFaultHook({});
    ASSERT_EQ(fErrors.size(), 1);
    EXPECT_EQ(ReadAll(Path("camera.jpg")), original);
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"camera.jpg"}));
    ShowMenu(b, "TBFileMenu");
    EXPECT_TRUE(b.TBSave->isEnabled());

    b.TBSave->trigger();
    EXPECT_EQ(fErrors.size(), 1);
    const TMetadataSummary m = MetadataFixtures::SummarizeFile(Path("camera.jpg"));
    EXPECT_EQ(m.Orientation, 1);
    EXPECT_EQ(m.DateTimeOriginal, "2021:06:05 14:03:02");
    EXPECT_EQ(m.Caption, "Lake at dawn");
    EXPECT_EQ(m.XmpTitle, "lang=\"x-default\" The lake");
    EXPECT_EQ(QSize(m.PixelX, m.PixelY), QSize(64, 48));
    QString error;
    TIEBitmap thumb;
    ASSERT_TRUE(TImageIO().LoadFromMemory(m.Thumbnail, thumb, &error));
    EXPECT_GT(thumb.Width(), thumb.Height());
    TIEBitmap saved;
    ASSERT_TRUE(TImageIO().LoadFromFile(Path("camera.jpg"), saved, &error));
    EXPECT_EQ(saved.Image().size(), QSize(64, 48));
    ShowMenu(b, "TBFileMenu");
    EXPECT_FALSE(b.TBSave->isEnabled());
    // The grid's cell shows the saved picture: wide now.
    EXPECT_TRUE(WaitForEvent([&] {
        const QImage t = b.ImageMView1->Thumbnail(cell);
        return !t.isNull() && t.width() > t.height();
    }));
}

TEST_F(PreviewEditingTest, SavingOverAFileWithTransparencyAsksFirst) {
    QImage alpha(8, 8, QImage::Format_ARGB32);
    alpha.fill(qRgba(200, 100, 50, 90));
    ASSERT_TRUE(alpha.save(Path("a.png")));
    const QByteArray original = ReadAll(Path("a.png"));
    TFormBrowse& b = Open("a.png");
    b.TBConvertto24bit->trigger();
    Answer(QMessageBox::No);
    b.TBSave->trigger();
    EXPECT_EQ(ReadAll(Path("a.png")), original);
    EXPECT_TRUE(fErrors.isEmpty());
    EXPECT_EQ(b.Preview.UndoCount(), 1);
    ASSERT_EQ(fQuestions.size(), 1);
    EXPECT_TRUE(fQuestions[0].contains("transparency"));
}

TEST_F(PreviewEditingTest, SaveAsProposesTheBaseNameAndThePreviewFollowsTheNewFile) {
    Solid("photo.jpg", 20, 10, qRgb(200, 30, 40));
    Solid("taken.png", 4, 4, qRgb(1, 2, 3));
    TFormBrowse& b = Open("photo.jpg");
    const QByteArray jpg = ReadAll(Path("photo.jpg"));
    b.TBRot90->trigger();

    // An existing name: asked, and No writes nothing.
    Reply([&](QDialog& d) -> int {
        auto& fd = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(fd.selectedFiles().value(0), Path("photo.jpg")); // "photo" with the JPEG type's extension
        Choose(fd, Path("taken.png"));
        return int(QDialog::Accepted);
    });
    Answer(QMessageBox::No);
    b.PopSaveAs->trigger();
    EXPECT_EQ(QImage(Path("taken.png")).size(), QSize(4, 4));
    ASSERT_EQ(fQuestions.size(), 1);
    EXPECT_TRUE(fQuestions[0].contains("already exists"));

    Reply([&](QDialog& d) -> int {
        Choose(d, Path("photo.png"));
        return int(QDialog::Accepted);
    });
    b.TBSaveAs->trigger();
    EXPECT_EQ(QImage(Path("photo.png")).size(), QSize(10, 20));
    EXPECT_EQ(b.Preview.FileName(), Path("photo.png"));
    EXPECT_EQ(b.Preview.UndoCount(), 1);
    // The new file appears in the grid, selected, and the preview stays.
    EXPECT_GE(CellOf(b, "photo.png"), 0);
    EXPECT_EQ(b.ImageMView1->SelectedImage(), CellOf(b, "photo.png"));
    EXPECT_EQ(b.Preview.Picture().Image().size(), QSize(10, 20));
    ExpectShown(b);
    // A further edit and Save write photo.png; photo.jpg stays as it was.
    b.TBFlipVer->trigger();
    b.TBSave->trigger();
    EXPECT_TRUE(fErrors.isEmpty());
    EXPECT_EQ(QImage(Path("photo.png")).size(), QSize(10, 20));
    EXPECT_EQ(ReadAll(Path("photo.jpg")), jpg);
}

TEST_F(PreviewEditingTest, AfterSaveAsTheStatusBarDescribesTheNewFileAndCountsItsCell) {
    Solid("photo.jpg", 20, 10, qRgb(200, 30, 40));
    Solid("other.png", 4, 4, qRgb(1, 2, 3));
    ASSERT_TRUE(QDir(fDir.path()).mkpath("elsewhere"));
    TFormBrowse& b = Open("photo.jpg");
    EXPECT_TRUE(b.StatusPanel2->text().startsWith(Path("photo.jpg") + " (20 x 10 x "));
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 1 of 2");
    b.TBRot90->trigger();
    // Into the folder shown: a new cell, selected, counted and described.
    Reply([&](QDialog& d) -> int {
        Choose(d, Path("photo.png"));
        return int(QDialog::Accepted);
    });
    b.PopSaveAs->trigger();
    EXPECT_TRUE(b.StatusPanel2->text().startsWith(Path("photo.png") + " (10 x 20 x "))
        << b.StatusPanel2->text().toStdString();
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 1 of 3");
    // Into another folder: the grid stays, the status bar describes the file written.
    Reply([&](QDialog& d) -> int {
        Choose(d, Path("elsewhere/turned.bmp"));
        return int(QDialog::Accepted);
    });
    b.PopSaveAs->trigger();
    EXPECT_TRUE(b.StatusPanel2->text().startsWith(Path("elsewhere/turned.bmp") + " (10 x 20 x "))
        << b.StatusPanel2->text().toStdString();
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 1 of 3");
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join('\n').toStdString();
}

TEST_F(PreviewEditingTest, CopyPutsThePreviewOnTheClipboard) {
    Picture("p.png", 6, 4);
    TFormBrowse& b = Open("p.png");
    b.TBRot90->trigger();
    b.PopCopyClip->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              b.Preview.Picture().Image());
}

} // namespace
