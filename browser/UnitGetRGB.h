// The channels dialog of the browser's preview: the red, green and blue channels as grey pictures, each
// saved on its own or all three at once.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <memory>

#include "platform/image/TIEBitmap.h"
#include "widgets/TImageView.h"

class TLangChanger;

namespace Ui {
class TFormGetRGB;
}

// The name of one channel's file: the source name without its extension, the suffix ("_Red"), then the
// source's extension.
QString ChannelName(const QString& sourceFileName, const QString& suffix);
// The name Save ALL writes a channel to when the dialog returned chosen: chosen's folder and base name, the
// suffix, then the source's extension (chosen's own when the source has none).
QString ChannelNameForAll(const QString& chosen, const QString& sourceFileName, const QString& suffix);

class TFormGetRGB : public QDialog {
    Q_OBJECT
public:
    explicit TFormGetRGB(QWidget* owner = nullptr);
    ~TFormGetRGB() override;

    TImageView *ImageViewRed, *ImageViewGreen, *ImageViewBlue;
    QPushButton *BitBtnSaveRed, *BitBtnSaveGreen, *BitBtnSaveBlue, *BitBtn1, *BtnCancel;
    // The file name (without folder) the channels are named after, and the name last proposed to or
    // returned by a save dialog.
    QString SourceFileName;
    QString ChannelFileName;

    // Splits the picture into the three views.
    void SetPicture(const TIEBitmap& picture);

    void FormShow();
    void BitBtnSaveRedClick();
    void BitBtnSaveGreenClick();
    void BitBtnSaveBlueClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SaveChannel(TImageView* view, const QString& suffix);
    // Writes a view's picture to path after asking about replacing a file there; a failure is shown.
    bool WriteChannel(TImageView* view, const QString& path);

    std::unique_ptr<Ui::TFormGetRGB> ui;
    bool fShown = false;
};

// The browser's channels command: the dialog (created with owner, translated) for picture, its channels
// named after sourceFileName (the preview's file, without folder).
void ShowChannels(QWidget* owner, const TLangChanger& translator, const TIEBitmap& picture,
                  const QString& sourceFileName);
