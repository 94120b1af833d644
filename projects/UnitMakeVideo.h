// The video dialog: output folder and name, resolution (a list of common sizes or a custom one), frame rate
// and compressor, stored into the settings when START is pressed.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <memory>

namespace Ui {
class TFormMakeVideo;
}

class TFormMakeVideo;
extern TFormMakeVideo* FormMakeVideo;

// The FourCCs of the compressors this system has and their descriptions, in the same order; made at every
// show of the dialog and emptied when it closes.
extern QStringList CodecFourCCs;
extern QStringList CodecDescriptions;

// "1920 x 1080": the width before " x ", the height after it, both whole numbers of at least 1.
bool ParseResolution(const QString& text, int& width, int& height);

// The messages of settings the video cannot be made with.
QString ResolutionProblemText();
QString FrameRateProblemText();
QString NoCompressorText();

// Why a video of the settings cannot be started, translated (empty when it can): its output folder missing
// or not writable, or the compressor refusing the frame size or rate. The documents folder, where videos go
// by default, is made when it is missing.
QString VideoStartProblem();

class TFormMakeVideo : public QDialog {
    Q_OBJECT
public:
    explicit TFormMakeVideo(QWidget* parent = nullptr);
    ~TFormMakeVideo() override;

    QLineEdit* EditDirectory;
    QToolButton* EditDirectoryButton;
    QLineEdit* EditFileName;
    QComboBox* cbbExt;
    QComboBox* ResBox1;
    QSpinBox* ResEditX;
    QLabel* LabelX;
    QSpinBox* ResEditY;
    QSpinBox* FrameRateEdit;
    QComboBox* VideoCodecBox;
    QLabel* lblRec;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    void FormShow();
    void ResBox1Change();
    // Stores the dialog into the settings; false (with a message, the dialog staying open) when the
    // resolution is not "width x height", no compressor is chosen, or the video cannot be started with them
    // (the settings are stored then).
    bool BtnOkClick();
    void FormClose();
    void lblRecClick();
    void EditDirectoryButtonClick();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFormMakeVideo> ui;
    bool fShown = false;
};
