// Every form of the program in a test language made from its own template: "Get Language" writes the texts
// of every form, each text is given a marked translation, and every form, translated and shown as its
// command shows it, must show no English text of the template (not even one a show handler writes again).
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>

#include "TestFiles.h"
#include "browser/UnitBrowse.h"
#include "browser/UnitCrop.h"
#include "browser/UnitFileReplace.h"
#include "browser/UnitGetRGB.h"
#include "browser/UnitInfo.h"
#include "browser/UnitMoveCopy.h"
#include "browser/UnitRedEye.h"
#include "browser/UnitRename.h"
#include "browser/UnitResize.h"
#include "browser/UnitThreshold.h"
#include "projects/UnitAbout.h"
#include "projects/UnitDescription.h"
#include "projects/UnitMakeVideo.h"
#include "projects/UnitPrint.h"
#include "projects/UnitProject1.h"
#include "projects/UnitWebGallery.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "show/UnitFullScr.h"
#include "show/UnitZoomLevel.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/UnitBrowseFolder.h"
#include "viewer/UnitGotoPage.h"
#include "viewer/UnitMonitoring.h"
#include "viewer/UnitMultipleImages.h"
#include "viewer/UnitOptions.h"
#include "viewer/UnitText.h"
#include "viewer/UnitWatermark.h"

namespace {

class LanguageWalkTest : public MainWindowFixture {
protected:
    void TearDown() override {
        QFile::remove(NativeLngPath());
        QFile::remove(Paths::DataFolder() + kWalk);
        MainWindowFixture::TearDown();
    }

    // The texts of a template: the values of its form sections.
    static QStringList TemplateTexts() {
        const TIniFile native(NativeLngPath());
        QStringList texts;
        for (const char* section : {"Translations", "LngControls"})
            for (const QString& key : native.Keys(section))
                texts << native.ReadString(section, key, QString());
        return texts;
    }

    // A form made, translated and shown as its command shows it, its shown texts written into the template.
    template <class TForm, class... Owner> void Walk(Owner*... owner) {
        TForm form(owner...);
        TranslateDialog(&form, Settings.Language);
        form.show();
        QCoreApplication::processEvents();
        SaveShown(&form);
        form.hide();
    }
    void SaveShown(QWidget* form) {
        QString error;
        EXPECT_TRUE(LangChangerForMessages()->SaveProperties(form, skStringProperties, &error))
            << error.toStdString();
    }

    static inline const QString kWalk = QStringLiteral("Walk.lng");
};

TEST_F(LanguageWalkTest, EveryFormShowsOnlyTheTestLanguageMadeFromItsTemplate) {
    Start({fDir.path()});
    QFile::remove(NativeLngPath());
    fMain->ButtonGetLanguageClick();
    ASSERT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();
    const QStringList english = TemplateTexts();
    ASSERT_GT(english.size(), 500);

    // Every text of the template marked, as LngCaptions translates texts wherever they stand (the message
    // translation falls back to them too).
    QString walk = QStringLiteral("[LngCaptions]\r\n");
    for (const QString& text : QSet<QString>(english.begin(), english.end()))
        if (!text.contains(u'=')) walk += text + QStringLiteral("=<") + text + QStringLiteral(">\r\n");
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    ASSERT_TRUE(WriteAll(Paths::DataFolder() + kWalk, encoder(walk)));
    QFile::remove(NativeLngPath());
    Settings.Language = kWalk;

    // The forms that live for the whole run, then every other one as "Get Language" makes it.
    fMain->LangChanger1.SetLanguage(Settings.Language);
    for (QWidget* form : {static_cast<QWidget*>(fMain.get()), static_cast<QWidget*>(FormSound),
                          static_cast<QWidget*>(FormTransitionList)}) {
        fMain->LangChanger1.TranslateForm(form);
        form->show();
        QCoreApplication::processEvents();
        // The transition list's preview steps write its caption, as its timer does every two seconds.
        if (form == FormTransitionList) FormTransitionList->PicShow2Complete();
        SaveShown(form);
    }
    FormSound->hide();
    FormTransitionList->hide();
    QWidget* const owner = fMain.get();
    Walk<TFormAbout>(owner);
    Walk<TFormDescription>(owner);
    Walk<TFormOptions>(owner);
    Walk<TFormBrowseFolder>(owner);
    Walk<TFormRename>(owner);
    Walk<TFormMoveCopy>(owner);
    Walk<TFormFileReplace>(owner);
    Walk<TFormInfo>(owner);
    Walk<TFormPrint>(owner);
    Walk<TZoomLevel>(owner);
    Walk<TFormProjectNew>(owner);
    Walk<TFormResizeIm>(owner);
    Walk<TFormCrop>(owner);
    Walk<TFormThreshold>(owner);
    Walk<TFormRedEye>(owner);
    {
        TFormProjectNew project(owner);
        Walk<TFormWebGallery>(&project);
    }
    Walk<TFormWatermark>(owner);
    Walk<TFormGetRGB>(owner);
    Walk<TFormMultipleImages>(owner);
    Walk<TFormMakeVideo>(owner);
    Walk<TFormText>(owner);
    Walk<TFormMonitoring>(owner);
    Walk<TFormGotoPage>(owner);
    Walk<TFormFullScr>(owner);

    // A shown text that is an English text of the template, alone or followed by a number, was not
    // translated. Labels that show a setting's value (a font's name and size) hold data, and a text with
    // "=" cannot be a key of a language file.
    const QSet<QString> known(english.begin(), english.end());
    const QSet<QString> data = {"FormOptions.LabelFontName.Caption", "FormOptions.LabelFontSize.Caption",
                                "FormText.LabelFontName.Caption", "FormText.LabelFontSize.Caption"};
    static const QRegularExpression number(QStringLiteral("[\\s\\d.,:]+$"));
    const TIniFile shown(NativeLngPath());
    QStringList englishLeft;
    for (const char* section : {"Translations", "LngControls"})
        for (const QString& key : shown.Keys(section)) {
            const QString text = shown.ReadString(section, key, QString());
            const QString word = QString(text).remove(number);
            if (data.contains(key) || text.contains(u'=')) continue;
            if (known.contains(text) || known.contains(word) || known.contains(word + u':'))
                englishLeft << key + u'=' + text;
        }
    EXPECT_TRUE(englishLeft.isEmpty()) << englishLeft.join('\n').toStdString();
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();
}

} // namespace
