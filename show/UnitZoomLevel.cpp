// The zoom dialog.
#include "show/UnitZoomLevel.h"

#include "platform/core/Application.h"
#include "show/LangChanger.h"
#include "ui_TZoomLevel.h"
#include "widgets/WindowModes.h"

TZoomLevel* ZoomLevel = nullptr;

TZoomLevel::TZoomLevel(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TZoomLevel>()) {
    ui->setupUi(this);
    Zoom = ui->Zoom;
    ZoomBox1 = ui->ZoomBox1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A typed number is taken as typed: no completion to a longer item ("40" is not "400"), and Return is OK.
    ZoomBox1->setCompleter(nullptr);
    ZoomBox1->setInsertPolicy(QComboBox::NoInsert);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The newest dialog is published here; the destructor clears it only while it still points to
    // this one.
    ZoomLevel = this;
}

TZoomLevel::~TZoomLevel() {
    if (ZoomLevel == this) ZoomLevel = nullptr;
}

bool ReadZoomText(const QString& text, int& percent) {
    const QString t = text.trimmed();
    // Over five characters no value can be in range, so such text is refused before conversion.
    if (t.isEmpty() || t.size() > 5) return false;
    // Only digits pass, so "+40", "40%" and "-5" are refused here.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    const int value = t.toInt();
    if (value < 1 || value > 10000) return false;
    percent = value;
    return true;
}

std::optional<int> AskZoomLevel(QWidget* owner, const TLangChanger& translator, double currentPercent) {
    TZoomLevel dialog(owner);
    translator.TranslateForm(&dialog);
    // The percentage is truncated for display: 150.7 shows "150".
    dialog.ZoomBox1->setCurrentText(QString::number(int(currentPercent)));
    if (ExecModal(dialog) != QDialog::Accepted) return std::nullopt;
    const QString text = dialog.ZoomBox1->currentText();
    int percent = 0;
    if (ReadZoomText(text, percent)) return percent;
    bool whole = false;
    // Only text that is not a whole number is reported: "abc" or "4.5" gets the message, while
    // "0", "-5" or "20000" are dropped silently.
    text.trimmed().toInt(&whole, 10);
    if (!whole)
        TApplication::ShowException(
            translator.TranslateMessage(QStringLiteral("'%s' is not a valid integer value"))
                .replace(QLatin1String("%s"), text));
    return std::nullopt;
}
