// The zoom dialog: takes a zoom percentage for the browser's preview.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <memory>
#include <optional>

class TLangChanger;

namespace Ui {
class TZoomLevel;
}

class TZoomLevel : public QDialog {
    Q_OBJECT
public:
    explicit TZoomLevel(QWidget* owner = nullptr);
    ~TZoomLevel() override;

    QGroupBox* Zoom;
    QComboBox* ZoomBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    std::unique_ptr<Ui::TZoomLevel> ui;
};

extern TZoomLevel* ZoomLevel;

// A zoom text as the dialog takes it: a whole number from 1 to 10000 in decimal, blanks around it allowed.
bool ReadZoomText(const QString& text, int& percent);

// The custom zoom command's dialog: created with owner, translated, showing currentPercent truncated. The
// chosen percentage after OK; nothing after Cancel or when the text is not a zoom, so the zoom stays. A text
// that is not a whole number is told as the conversion error ("'abc' is not a valid integer value").
std::optional<int> AskZoomLevel(QWidget* owner, const TLangChanger& translator, double currentPercent);
