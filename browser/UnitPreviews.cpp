// The preview dialog and its pages.
#include "browser/UnitPreviews.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <functional>

#include "browser/PreviewDocument.h"
#include "platform/core/PlainText.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"
#include "show/LangChanger.h"
#include "ui_TFormPreviews.h"
#include "widgets/StandardDialogs.h"
#include "widgets/TImageSelection.h"
#include "widgets/WindowModes.h"

// The effect is stored once. Page and SetCurrentPage find a page by it.
TPreviewPage::TPreviewPage(TPreviewEffect effect, QWidget* parent) : QWidget(parent), fEffect(effect) {}

namespace {

// A size of the whole picture on the reduced copy, at least one pixel.
int Scaled(double size, double scale) {
    // Rounds to the nearest pixel and never returns less than 1. For example, 1000 at 0.3 gives
    // 300, while 2 at 0.1 rounds to 0 and so becomes 1.
    return std::max(1, int(std::lround(size * scale)));
}

// ---- pages made of parameters ----

struct TParam {
    // Slider pages get a slider plus an edit, Choice pages a combo box, and Colour pages a swatch
    // button.
    enum TKind { Slider, Choice, Colour };
    const char* Name = ""; // the control's object name (its label's is Name + "Label")
    const char* Caption = "";
    int Min = 0, Max = 100, Default = 0;
    // For example, the Lens refraction slider runs from 100 to 500 with Divisor 100, so its edit
    // shows 1.00 to 5.00 and Real returns 2.0 for the default 200.
    int Divisor = 1; // the slider counts in 1 / Divisor of the value shown
    TKind Kind = Slider;
    QStringList Choices;     // the entries of a choice
    // 0 means the control is always enabled. For example, Posterize's levels use 1u << 4, so they
    // are enabled only while the choice is at index 4.
    unsigned ForChoices = 0; // bit i: the control is used when the page's choice (its first parameter) is i
    QRgb DefaultColour = qRgb(0, 0, 0);
};

// Min, Max and Default are in slider units, that is before dividing by Divisor.
TParam Slider(const char* name, const char* caption, int min, int max, int value, int divisor = 1,
              unsigned forChoices = 0) {
    TParam p;
    p.Name = name;
    p.Caption = caption;
    p.Min = min;
    p.Max = max;
    p.Default = value;
    p.Divisor = divisor;
    p.ForChoices = forChoices;
    return p;
}

// Max is the last index and Default stays 0, so the first entry is selected at the start.
TParam Choice(const char* name, const char* caption, QStringList choices) {
    TParam p;
    p.Name = name;
    p.Caption = caption;
    p.Kind = TParam::Choice;
    p.Max = int(choices.size()) - 1;
    p.Choices = std::move(choices);
    return p;
}

// Min, Max and Default are not used for a colour; its value lives in DefaultColour and then in the
// page's fColours.
TParam Colour(const char* name, const char* caption, QRgb colour) {
    TParam p;
    p.Name = name;
    p.Caption = caption;
    p.Kind = TParam::Colour;
    p.DefaultColour = colour;
    return p;
}

// A page built from a list of parameters. Row i of its form layout shows fParams[i], and the
// current value sits in fValues[i] (slider units or choice index) or fColours[i]. The page emits
// Changed on every edit. fApply reads the values back through Int, Real and Colour while drawing
// the effect on a picture.
class TParamPage : public TPreviewPage {
public:
    using TApply = std::function<void(const TParamPage& page, TIEBitmap& picture, double scale)>;

    TParamPage(TPreviewEffect effect, const char* caption, std::vector<TParam> params, TApply apply,
               QWidget* parent)
        : TPreviewPage(effect, parent), fCaption(caption), fParams(std::move(params)),
          fApply(std::move(apply)) {
        // The object name is the caption without spaces or hyphens: "Bump map" becomes
        // "PageBumpmap" and "Auto-enhance" becomes "PageAutoenhance".
        setObjectName(QStringLiteral("Page") +
                      QString::fromLatin1(caption).remove(QLatin1Char(' ')).remove(QLatin1Char('-')));
        auto* form = new QFormLayout(this);
        // The three vectors run parallel to fParams, so one index i reaches a parameter's value,
        // colour and widgets. Every parameter has a colour slot, even one that is not a colour.
        fValues.resize(fParams.size());
        fColours.resize(fParams.size());
        fControls.resize(fParams.size());
        for (size_t i = 0; i < fParams.size(); ++i) {
            const TParam& p = fParams[i];
            auto* label = new QLabel(QString::fromUtf8(p.Caption), this);
            label->setObjectName(QString::fromLatin1(p.Name) + QStringLiteral("Label"));
            fValues[i] = p.Default;
            fColours[i] = QColor(p.DefaultColour);
            QWidget* control = nullptr;
            switch (p.Kind) {
            case TParam::Slider:
                control = MakeSlider(i);
                break;
            case TParam::Choice: {
                auto* combo = new QComboBox(this);
                combo->setObjectName(QString::fromLatin1(p.Name));
                combo->addItems(p.Choices);
                // The index is set before the connection exists, so building the page emits no
                // Changed.
                combo->setCurrentIndex(p.Default);
                // A new choice also re-enables the controls that depend on it before the preview
                // is asked to refresh.
                connect(combo, &QComboBox::currentIndexChanged, this, [this, i](int index) {
                    fValues[i] = index;
                    EnableForChoice();
                    emit Changed();
                });
                control = combo;
                break;
            }
            case TParam::Colour: {
                auto* button = new QPushButton(this);
                button->setObjectName(QString::fromLatin1(p.Name));
                // With autoDefault off, the button does not become the dialog's default when it
                // has focus, so Return still reaches OK rather than opening the colour picker.
                button->setAutoDefault(false);
                ShowColour(button, fColours[i]);
                connect(button, &QPushButton::clicked, this, [this, i, button] {
                    QColor c = fColours[i];
                    // Cancelling the colour picker leaves the colour and the swatch as they were.
                    if (!AskColor(this, c)) return;
                    fColours[i] = c;
                    ShowColour(button, c);
                    emit Changed();
                });
                control = button;
                break;
            }
            }
            // The label and control are both kept, so EnableForChoice can grey out a whole row.
            fControls[i] = {label, control};
            form->addRow(label, control);
        }
        // Sets the initial enabled state from the default choice, index 0.
        EnableForChoice();
    }

    QString Caption() const override { return TranslateMessage(QString::fromLatin1(fCaption)); }
    void Apply(TIEBitmap& picture, double scale) const override {
        // An empty picture is left untouched, so no effect runs on zero pixels.
        if (!picture.IsEmpty()) fApply(*this, picture, scale);
    }
    // Only pages that set fOnSource react to a new picture; Crop is the one in this file.
    void SetSource(const TIEBitmap&, QSize whole) override {
        if (fOnSource) fOnSource(*this, whole);
    }

    int Int(size_t i) const { return fValues[i]; }
    // The value in the units shown, for example 250 with Divisor 100 gives 2.5.
    double Real(size_t i) const { return double(fValues[i]) / fParams[i].Divisor; }
    QColor Colour(size_t i) const { return fColours[i]; }
    // Sets a slider's range and value (pages that depend on the picture's size).
    void SetRange(size_t i, int min, int max, int value) {
        auto* slider = findChild<QSlider*>(QString::fromLatin1(fParams[i].Name));
        auto* spin = findChild<QSpinBox*>(QString::fromLatin1(fParams[i].Name) + QStringLiteral("Edit"));
        for (QWidget* w : std::initializer_list<QWidget*>{slider, spin}) w->blockSignals(true);
        slider->setRange(min, max);
        spin->setRange(min, max);
        slider->setValue(value);
        spin->setValue(value);
        for (QWidget* w : std::initializer_list<QWidget*>{slider, spin}) w->blockSignals(false);
        fValues[i] = value;
    }
    std::function<void(TParamPage&, QSize)> fOnSource;

private:
    // A slider with an edit beside it, each following the other. The pair cannot loop, because
    // Qt's setValue emits only when the value actually changes.
    QWidget* MakeSlider(size_t i) {
        const TParam& p = fParams[i];
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, box);
        slider->setObjectName(QString::fromLatin1(p.Name));
        slider->setRange(p.Min, p.Max);
        slider->setValue(p.Default);
        slider->setMinimumWidth(140);
        row->addWidget(slider, 1);
        const QString editName = QString::fromLatin1(p.Name) + QStringLiteral("Edit");
        if (p.Divisor == 1) {
            auto* spin = new QSpinBox(box);
            spin->setObjectName(editName);
            spin->setRange(p.Min, p.Max);
            spin->setValue(p.Default);
            row->addWidget(spin);
            connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
            connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        } else {
            auto* spin = new QDoubleSpinBox(box);
            spin->setObjectName(editName);
            // The number of decimals follows the divisor: 100 gives 2 and 10 gives 1.
            spin->setDecimals(int(std::lround(std::log10(p.Divisor))));
            spin->setRange(double(p.Min) / p.Divisor, double(p.Max) / p.Divisor);
            spin->setSingleStep(1.0 / p.Divisor);
            spin->setValue(double(p.Default) / p.Divisor);
            row->addWidget(spin);
            const int divisor = p.Divisor;
            connect(slider, &QSlider::valueChanged, spin,
                    [spin, divisor](int v) { spin->setValue(double(v) / divisor); });
            connect(spin, &QDoubleSpinBox::valueChanged, slider,
                    [slider, divisor](double v) { slider->setValue(int(std::lround(v * divisor))); });
        }
        // Only the slider writes fValues. An edit in the spin box reaches it through the slider it
        // sets.
        connect(slider, &QSlider::valueChanged, this, [this, i](int v) {
            if (fValues[i] == v) return;
            fValues[i] = v;
            emit Changed();
        });
        return box;
    }

    // The button shows the colour as a 40 × 14 swatch icon rather than as text.
    static void ShowColour(QPushButton* button, QColor c) {
        QPixmap swatch(40, 14);
        swatch.fill(c);
        button->setIcon(QIcon(swatch));
        button->setIconSize(swatch.size());
    }

    // Acts only when the first parameter is a choice. The choice index becomes one bit, and each
    // later row is enabled when its mask holds that bit or is 0. For example, Blur (index 1) gives
    // bit 2, which enables EffectRadius (mask 6) and disables the wave rows (mask 1).
    void EnableForChoice() {
        if (fParams.empty() || fParams[0].Kind != TParam::Choice) return;
        const unsigned bit = 1u << fValues[0];
        for (size_t i = 1; i < fParams.size(); ++i) {
            const bool on = fParams[i].ForChoices == 0 || (fParams[i].ForChoices & bit);
            fControls[i].first->setEnabled(on);
            fControls[i].second->setEnabled(on);
        }
    }

    // Points to the caption literal given by MakePreviewPage; Caption translates it each time it
    // is asked.
    const char* fCaption;
    std::vector<TParam> fParams;
    TApply fApply;
    std::vector<int> fValues;
    std::vector<QColor> fColours;
    std::vector<std::pair<QWidget*, QWidget*>> fControls;
};

// ---- pages of their own ----

// The 3 x 3 kernel, its divisor and bias.
class TUserFilterPage : public TPreviewPage {
public:
    // The default kernel sums to 1 (5 − 4), so with divisor 1 and bias 0 it sharpens without
    // changing the overall brightness.
    explicit TUserFilterPage(QWidget* parent) : TPreviewPage(peUserFilt, parent) {
        setObjectName(QStringLiteral("PageUserFilter"));
        auto* grid = new QGridLayout(this);
        const int sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
        auto* kernelLabel = new QLabel(QStringLiteral("Kernel"), this);
        kernelLabel->setObjectName(QStringLiteral("KernelLabel"));
        grid->addWidget(kernelLabel, 0, 0, 1, 3);
        for (int k = 0; k < 9; ++k) {
            auto* spin = new QSpinBox(this);
            // Named by row and column from 1, so k = 5 is row 2, column 3, "Kernel23".
            spin->setObjectName(QStringLiteral("Kernel%1%2").arg(k / 3 + 1).arg(k % 3 + 1));
            spin->setRange(-99, 99);
            spin->setValue(sharpen[k]);
            connect(spin, &QSpinBox::valueChanged, this, [this] { emit Changed(); });
            fKernel[size_t(k)] = spin;
            // The kernel takes grid rows 1 to 3, below the label in row 0.
            grid->addWidget(spin, 1 + k / 3, k % 3);
        }
        auto row = [&](const char* name, const char* caption, int min, int max, int value, int at) {
            auto* label = new QLabel(QString::fromLatin1(caption), this);
            label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
            auto* spin = new QSpinBox(this);
            spin->setObjectName(QString::fromLatin1(name));
            spin->setRange(min, max);
            spin->setValue(value);
            connect(spin, &QSpinBox::valueChanged, this, [this] { emit Changed(); });
            grid->addWidget(label, at, 0);
            grid->addWidget(spin, at, 1, 1, 2);
            return spin;
        };
        // Divisor and Bias take rows 4 and 5, and the stretch in row 6 keeps them at the top.
        fDivisor = row("Divisor", "Divisor", -999, 999, 1, 4);
        fBias = row("Bias", "Bias", -255, 255, 0, 5);
        grid->setRowStretch(6, 1);
    }
    QString Caption() const override { return TranslateMessage(QStringLiteral("User filter")); }
    // The kernel works on neighbouring pixels, so it is applied to the reduced copy unscaled.
    void Apply(TIEBitmap& picture, double) const override {
        std::array<int, 9> kernel;
        for (size_t k = 0; k < 9; ++k) kernel[k] = fKernel[k]->value();
        TImageProc::UserFilter(picture, kernel, fDivisor->value(), fBias->value());
    }

private:
    std::array<QSpinBox*, 9> fKernel{};
    QSpinBox* fDivisor;
    QSpinBox* fBias;
};

// The new size in pixels, the proportions kept on request, and the filter.
class TResizePage : public TPreviewPage {
public:
    explicit TResizePage(QWidget* parent) : TPreviewPage(peResize, parent) {
        setObjectName(QStringLiteral("PageResize"));
        auto* form = new QFormLayout(this);
        auto spin = [&](const char* name, const char* caption) {
            auto* s = new QSpinBox(this);
            s->setObjectName(QString::fromLatin1(name));
            // The step is 10 pixels. SetSource raises the maximum when the picture is wider or
            // taller than 32767.
            s->setRange(1, 32767);
            s->setSingleStep(10);
            auto* label = new QLabel(QString::fromLatin1(caption), this);
            label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
            form->addRow(label, s);
            return s;
        };
        fWidth = spin("ResizeWidth", "Width (pixels):");
        fHeight = spin("ResizeHeight", "Height (pixels):");
        fKeep = new QCheckBox(QStringLiteral("Maintain Aspect Ratio"), this);
        fKeep->setObjectName(QStringLiteral("ResizeKeepAspect"));
        fKeep->setChecked(true);
        form->addRow(fKeep);
        fFilter = new QComboBox(this);
        fFilter->setObjectName(QStringLiteral("ResizeFilter"));
        fFilter->addItems({QStringLiteral("Fast linear"), QStringLiteral("Triangle"),
                           QStringLiteral("Bicubic (Mitchell)"), QStringLiteral("Lanczos 3"),
                           QStringLiteral("Nearest")});
        auto* filterLabel = new QLabel(QStringLiteral("Filter:"), this);
        filterLabel->setObjectName(QStringLiteral("ResizeFilterLabel"));
        form->addRow(filterLabel, fFilter);
        // With the aspect ratio kept, the height follows the width. For example, a 4000 × 3000
        // picture set to a width of 800 gets 800 × 3000 / 4000 = 600. The product is taken in 64
        // bits. fSetting stops the height's own handler from changing the width back.
        connect(fWidth, &QSpinBox::valueChanged, this, [this](int w) {
            if (fKeep->isChecked() && !fSetting && fWhole.width() > 0)
                SetQuietly(fHeight, int(qint64(w) * fWhole.height() / fWhole.width()));
            emit Changed();
        });
        connect(fHeight, &QSpinBox::valueChanged, this, [this](int h) {
            if (fKeep->isChecked() && !fSetting && fWhole.height() > 0)
                SetQuietly(fWidth, int(qint64(h) * fWhole.width() / fWhole.height()));
            emit Changed();
        });
        connect(fFilter, &QComboBox::currentIndexChanged, this, [this] { emit Changed(); });
    }
    QString Caption() const override { return TranslateMessage(QStringLiteral("Resize")); }
    // Both edits start at the picture's full size, set quietly so the aspect rule does not fire
    // between them.
    void SetSource(const TIEBitmap&, QSize whole) override {
        fWhole = whole;
        fWidth->setMaximum(std::max(32767, whole.width()));
        fHeight->setMaximum(std::max(32767, whole.height()));
        SetQuietly(fWidth, whole.width());
        SetQuietly(fHeight, whole.height());
    }
    // The full-size target is scaled to the copy. For example, 800 × 600 at scale 0.2 gives 160 ×
    // 120. kFilters follows the order of the combo's entries, and the index is clamped into it.
    void Apply(TIEBitmap& picture, double scale) const override {
        static const TResampleFilter kFilters[] = {rfFastLinear, rfTriangle, rfMitchell, rfLanczos3, rfNone};
        const int w = Scaled(fWidth->value(), scale), h = Scaled(fHeight->value(), scale);
        if (w == picture.Width() && h == picture.Height()) return;
        TImageProc::Resample(picture, picture, w, h, kFilters[std::clamp(fFilter->currentIndex(), 0, 4)]);
    }
    // Checked against the full-size values, because OK applies the page at scale 1.
    QString Refusal() const override {
        if (qint64(fWidth->value()) * fHeight->value() > TImageIO::MaxPixels)
            return TranslateMessage(
                QStringLiteral("The new size is larger than the largest picture this program handles."));
        return {};
    }

private:
    // Values below 1 become 1. valueChanged still emits Changed, but the partner edit is left
    // alone while fSetting is true.
    void SetQuietly(QSpinBox* spin, int value) {
        fSetting = true;
        spin->setValue(std::max(1, value));
        fSetting = false;
    }
    QSpinBox *fWidth, *fHeight;
    QCheckBox* fKeep;
    QComboBox* fFilter;
    QSize fWhole;
    bool fSetting = false;
};

// The magnitude spectrum of the reduced copy with a rectangle drawn over it, kept or removed.
class TFftPage : public TPreviewPage {
public:
    explicit TFftPage(QWidget* parent) : TPreviewPage(peFFT, parent) {
        setObjectName(QStringLiteral("PageFFT"));
        auto* column = new QVBoxLayout(this);
        auto* hint = new QLabel(QStringLiteral("Draw the region of frequencies on the spectrum:"), this);
        hint->setObjectName(QStringLiteral("FftHint"));
        column->addWidget(hint);
        Spectrum = new TImageView(this);
        Spectrum->setObjectName(QStringLiteral("FftSpectrum"));
        Spectrum->setMinimumSize(240, 200);
        Spectrum->SetFitMode(true, true);
        Spectrum->SetBackground(palette().color(QPalette::Dark));
        column->addWidget(Spectrum, 1);
        // The rectangle is drawn in the spectrum view's picture coordinates, which Apply converts
        // to fractions.
        Region = new TImageSelection(Spectrum, TSelectionTool::Rectangle);
        Keep = new QRadioButton(QStringLiteral("Keep the region"), this);
        Keep->setObjectName(QStringLiteral("FftKeep"));
        Remove = new QRadioButton(QStringLiteral("Remove the region"), this);
        Remove->setObjectName(QStringLiteral("FftRemove"));
        Remove->setChecked(true);
        column->addWidget(Keep);
        column->addWidget(Remove);
        connect(Region, &TImageSelection::SelectionChanged, this, [this] { emit Changed(); });
        // The two radio buttons share a parent and so exclude each other. Keep's toggled fires on
        // either change, so one connection covers both.
        connect(Keep, &QRadioButton::toggled, this, [this] { emit Changed(); });
    }
    QString Caption() const override { return TranslateMessage(QStringLiteral("FFT")); }
    // The spectrum is made from the reduced copy, so its size is that copy's size.
    void SetSource(const TIEBitmap& reduced, QSize) override {
        Spectrum->IEBitmap() = TImageProc::FftSpectrum(reduced);
        Spectrum->Update();
    }
    // Without a rectangle or a spectrum, the picture is left as it is.
    void Apply(TIEBitmap& picture, double) const override {
        const QSize shown = Spectrum->IEBitmap().Image().size();
        if (!Region->HasSelection() || shown.isEmpty()) return;
        // The region holds the same frequencies (cycles across the picture) at every size; an edge at the
        // spectrum's border reaches the border of a larger picture's spectrum too.
        const QRectF r = Region->Shapes().front().Rect;
        // Maps a spectrum coordinate to a fraction of a picture side, measured from the centre.
        // For example, with a spectrum width of 200 and a picture width of 1000, x = 150 gives
        // (150 − 100 + 500) / 1000 = 0.55. Values at or past the spectrum's edges give exactly 0
        // or 1.
        auto edge = [](double at, int shownSide, int side) {
            if (at <= 0) return 0.0;
            if (at >= shownSide) return 1.0;
            return std::clamp((at - shownSide / 2 + side / 2) / side, 0.0, 1.0);
        };
        const int w = picture.Width(), h = picture.Height();
        const QRectF region(QPointF(edge(r.left(), shown.width(), w), edge(r.top(), shown.height(), h)),
                            QPointF(edge(r.right(), shown.width(), w), edge(r.bottom(), shown.height(), h)));
        // The region goes as fractions of the picture, with Keep choosing between keeping and
        // removing it.
        TImageProc::FftFilter(picture, region, Keep->isChecked());
    }

    TImageView* Spectrum;
    TImageSelection* Region;
    QRadioButton *Keep, *Remove;
};

class TCurvePage : public TPreviewPage {
public:
    explicit TCurvePage(QWidget* parent) : TPreviewPage(peColorCurve, parent) {
        setObjectName(QStringLiteral("PageColorCurve"));
        auto* column = new QVBoxLayout(this);
        auto* hint = new QLabel(
            QStringLiteral("Click to add a point, drag to move it, right-click to remove it."), this);
        hint->setObjectName(QStringLiteral("CurveHint"));
        hint->setWordWrap(true);
        column->addWidget(hint);
        Curve = new TCurveEditor(this);
        Curve->setObjectName(QStringLiteral("Curve"));
        column->addWidget(Curve, 1);
        connect(Curve, &TCurveEditor::Changed, this, [this] { emit Changed(); });
    }
    QString Caption() const override { return TranslateMessage(QStringLiteral("Colour curve")); }
    void Apply(TIEBitmap& picture, double) const override {
        // The curve's points are used as they stand, with nothing scaled.
        TImageProc::ColorCurve(picture, Curve->Points());
    }
    TCurveEditor* Curve;
};

// An entry's position is the index the Morph page casts to TMorphOp.
const QStringList kMorphOps = {QStringLiteral("Erode"), QStringLiteral("Dilate"), QStringLiteral("Open"),
                               QStringLiteral("Close")};

} // namespace

// ---- the curve editor ----

TCurveEditor::TCurveEditor(QWidget* parent) : QWidget(parent) {
    // The minimum size leaves room for the 0–255 square inside its margins.
    setMinimumSize(180, 180);
}

// Points are sorted by column, as mouseMoveEvent and the insertion in mousePressEvent expect.
void TCurveEditor::SetPoints(std::vector<QPoint> points) {
    std::sort(points.begin(), points.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    fPoints = std::move(points);
    update();
    emit Changed();
}

// Leaves a margin of 4 pixels with y growing upwards. For example, a widget 264 wide puts column
// 255 at x = 4 + 255 = 259, and curve value 0 sits 5 pixels above the bottom.
QPointF TCurveEditor::ToWidget(QPoint p) const {
    return {4 + p.x() * (width() - 9) / 255.0, height() - 5 - p.y() * (height() - 9) / 255.0};
}

// The inverse of ToWidget, rounded and clamped to 0–255, so a click in the margin still lands on
// the range.
QPoint TCurveEditor::ToCurve(QPointF at) const {
    return {std::clamp(int(std::lround((at.x() - 4) * 255.0 / (width() - 9))), 0, 255),
            std::clamp(int(std::lround((height() - 5 - at.y()) * 255.0 / (height() - 9))), 0, 255)};
}

// Returns the first point within 6 pixels of the position, or −1 when none is.
int TCurveEditor::PointAt(QPointF at) const {
    for (size_t i = 0; i < fPoints.size(); ++i)
        if (QLineF(ToWidget(fPoints[i]), at).length() <= 6) return int(i);
    return -1;
}

// A right click removes an inner point, a left click on a point starts dragging it, and a left
// click elsewhere adds a point.
void TCurveEditor::mousePressEvent(QMouseEvent* event) {
    const int hit = PointAt(event->position());
    if (event->button() == Qt::RightButton) {
        // The two ends stay, so the curve always spans the range.
        if (hit > 0 && hit + 1 < int(fPoints.size())) {
            fPoints.erase(fPoints.begin() + hit);
            update();
            emit Changed();
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (hit >= 0) {
        fDragged = hit;
        return;
    }
    const QPoint p = ToCurve(event->position());
    auto it = std::find_if(fPoints.begin(), fPoints.end(), [&](QPoint q) { return q.x() >= p.x(); });
    // A column that already holds a point gets no second one, so the curve stays a function of x.
    if (it != fPoints.end() && it->x() == p.x()) return;
    // The new point goes in at its sorted place and is dragged at once, so one press-and-drag both
    // adds and moves it.
    fDragged = int(fPoints.insert(it, p) - fPoints.begin());
    update();
    emit Changed();
}

// Only a dragged point moves, and its value follows the pointer freely within 0–255.
void TCurveEditor::mouseMoveEvent(QMouseEvent* event) {
    if (fDragged < 0) return;
    QPoint p = ToCurve(event->position());
    // A point stays between its neighbours; the ends keep their columns.
    const int i = fDragged, n = int(fPoints.size());
    // An inner point stays strictly between its neighbours. For example, with neighbours at
    // columns 50 and 52 it is held at 51, so the columns stay sorted and distinct.
    if (i == 0)
        p.setX(0);
    else if (i == n - 1)
        p.setX(255);
    else
        p.setX(std::clamp(p.x(), fPoints[size_t(i - 1)].x() + 1, fPoints[size_t(i + 1)].x() - 1));
    // An unchanged position repaints nothing and emits no Changed.
    if (p == fPoints[size_t(i)]) return;
    fPoints[size_t(i)] = p;
    update();
    emit Changed();
}

// Any button's release ends the drag.
void TCurveEditor::mouseReleaseEvent(QMouseEvent*) {
    fDragged = -1;
}

void TCurveEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    for (int g = 0; g <= 4; ++g) {
        // The grid lines sit at 0, 63, 127, 191 and 255 in both directions.
        const int v = g * 255 / 4;
        p.drawLine(ToWidget({v, 0}), ToWidget({v, 255}));
        p.drawLine(ToWidget({0, v}), ToWidget({255, v}));
    }
    // The line is drawn through all 256 columns of the table, so it shows the same curve
    // ColorCurve applies, not just straight segments between the points.
    const auto table = TImageProc::CurveTable(fPoints);
    QPainterPath path(ToWidget({0, table[0]}));
    for (int x = 1; x < 256; ++x) path.lineTo(ToWidget({x, table[size_t(x)]}));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(palette().color(QPalette::Text), 2));
    p.drawPath(path);
    p.setBrush(palette().color(QPalette::Highlight));
    for (QPoint pt : fPoints) p.drawEllipse(ToWidget(pt), 4, 4);
}

// ---- the pages ----

TPreviewPage* MakePreviewPage(TPreviewEffect effect, QWidget* parent) {
    switch (effect) {
    case peContrast:
        return new TParamPage(
            effect, "Contrast",
            {Slider("ContrastAmount", "Contrast:", -100, 100, 0),
             Slider("ContrastBrightness", "Brightness:", -100, 100, 0)},
            [](const TParamPage& g, TIEBitmap& b, double) { TImageProc::Contrast(b, g.Int(0), g.Int(1)); },
            parent);
    case peHSV:
        return new TParamPage(
            effect, "HSV",
            {Slider("HsvHue", "Hue (degrees):", -180, 180, 0),
             Slider("HsvSaturation", "Saturation (%):", -100, 100, 0),
             Slider("HsvValue", "Value (%):", -100, 100, 0)},
            [](const TParamPage& g, TIEBitmap& b, double) {
                TImageProc::AdjustHSV(b, g.Int(0), g.Int(1), g.Int(2));
            },
            parent);
    case peHSL:
        return new TParamPage(
            effect, "HSL",
            {Slider("HslHue", "Hue (degrees):", -180, 180, 0),
             Slider("HslSaturation", "Saturation (%):", -100, 100, 0),
             Slider("HslLightness", "Lightness (%):", -100, 100, 0)},
            [](const TParamPage& g, TIEBitmap& b, double) {
                TImageProc::AdjustHSL(b, g.Int(0), g.Int(1), g.Int(2));
            },
            parent);
    case peRGB:
        return new TParamPage(
            effect, "RGB",
            {Slider("RgbRed", "Red:", -255, 255, 0), Slider("RgbGreen", "Green:", -255, 255, 0),
             Slider("RgbBlue", "Blue:", -255, 255, 0)},
            [](const TParamPage& g, TIEBitmap& b, double) {
                TImageProc::AdjustRGB(b, g.Int(0), g.Int(1), g.Int(2));
            },
            parent);
    case peUserFilt:
        return new TUserFilterPage(parent);
    case peEqualize:
        return new TParamPage(
            effect, "Equalize", {},
            [](const TParamPage&, TIEBitmap& b, double) { TImageProc::AutoEqualize(b); }, parent);
    case peBumpMap:
        return new TParamPage(
            effect, "Bump map",
            {Slider("BumpAzimuth", "Light angle (degrees):", 0, 359, 135),
             Slider("BumpElevation", "Light elevation (degrees):", 1, 90, 45),
             Slider("BumpDepth", "Depth:", 1, 50, 10), Slider("BumpMix", "Mix (%):", 0, 100, 100)},
            [](const TParamPage& g, TIEBitmap& b, double) {
                TImageProc::BumpMap(b, g.Int(0), g.Int(1), g.Int(2), g.Int(3));
            },
            parent);
    case peLens:
        return new TParamPage(
            effect, "Lens",
            {Slider("LensX", "Centre, across (%):", 0, 100, 50),
             Slider("LensY", "Centre, down (%):", 0, 100, 50),
             Slider("LensRadius", "Radius (% of the shorter side):", 1, 100, 40),
             Slider("LensRefraction", "Refraction:", 100, 500, 200, 100)},
            [](const TParamPage& g, TIEBitmap& b, double) {
                const double w = b.Width(), h = b.Height();
                // The centre is a percentage of the picture and the radius a percentage of its
                // shorter side. For example, 400 × 300 with 50, 50 and 40 gives (200, 150) and a
                // radius of 120, so the copy and the full picture agree.
                TImageProc::Lens(b, {w * g.Int(0) / 100.0, h * g.Int(1) / 100.0},
                                 std::min(w, h) * g.Int(2) / 100.0, g.Real(3));
            },
            parent);
    case peMorph:
        return new TParamPage(
            effect, "Morph",
            {Choice("MorphOperation", "Operation:", kMorphOps),
             Slider("MorphWindow", "Window (pixels):", 3, 15, 3)},
            [](const TParamPage& g, TIEBitmap& b, double scale) {
                // An odd window, the same share of the picture on the copy.
                const int window = std::max(1, int(std::lround((g.Int(1) | 1) * scale)) | 1);
                TImageProc::Morph(b, TMorphOp(g.Int(0)), window);
            },
            parent);
    case peRotate:
        return new TParamPage(
            effect, "Rotate",
            {Slider("RotateAngle", "Angle (degrees, counter-clockwise):", -3600, 3600, 0, 10),
             Colour("RotateBackground", "Background:", qRgb(255, 255, 255))},
            [](const TParamPage& g, TIEBitmap& b, double) {
                const double angle = g.Real(0);
                // Quarter turns are exact: pixels moved, never blurred.
                if (std::fmod(angle, 90.0) == 0)
                    TImageProc::Rotate(b, int(angle));
                else
                    TImageProc::RotateAngle(b, angle, g.Colour(1));
            },
            parent);
    case peFFT:
        return new TFftPage(parent);
    case peGamma:
        return new TParamPage(
            effect, "Gamma", {Slider("GammaValue", "Gamma:", 10, 500, 100, 100)},
            [](const TParamPage& g, TIEBitmap& b, double) { TImageProc::Gamma(b, g.Real(0)); }, parent);
    case peSharpen:
        return new TParamPage(
            effect, "Sharpen",
            {Slider("SharpenRadius", "Radius (pixels):", 1, 20, 2),
             Slider("SharpenAmount", "Amount (%):", 0, 500, 100),
             Slider("SharpenThreshold", "Threshold:", 0, 255, 0)},
            [](const TParamPage& g, TIEBitmap& b, double scale) {
                // The radius is scaled to the copy, and below half a pixel it becomes 1. For
                // example, 2 at scale 0.2 is 0.4, so 1 is used.
                TImageProc::Sharpen(b, g.Int(0) * scale < 0.5 ? 1 : g.Int(0) * scale, g.Int(1), g.Int(2));
            },
            parent);
    case peResize:
        return new TResizePage(parent);
    case peSoftShadow:
        return new TParamPage(
            effect, "Soft shadow",
            {Slider("ShadowRadius", "Radius (pixels):", 0, 100, 10),
             Slider("ShadowOffsetX", "Offset across (pixels):", -100, 100, 8),
             Slider("ShadowOffsetY", "Offset down (pixels):", -100, 100, 8),
             Colour("ShadowColour", "Colour:", qRgb(0, 0, 0))},
            [](const TParamPage& g, TIEBitmap& b, double scale) {
                // The radius and offsets are in full-size pixels and are scaled and rounded for
                // the copy.
                TImageProc::SoftShadow(b, int(std::lround(g.Int(0) * scale)),
                                       int(std::lround(g.Int(1) * scale)), int(std::lround(g.Int(2) * scale)),
                                       g.Colour(3));
            },
            parent);
    case peAutoEnhance:
        return new TParamPage(
            effect, "Auto-enhance", {},
            [](const TParamPage&, TIEBitmap& b, double) { TImageProc::AutoEnhance(b); }, parent);
    case peCrop: {
        auto* page = new TParamPage(
            effect, "Crop",
            {Slider("CropLeft", "Left (pixels):", 0, 0, 0), Slider("CropTop", "Top (pixels):", 0, 0, 0),
             Slider("CropWidth", "Width (pixels):", 1, 1, 1),
             Slider("CropHeight", "Height (pixels):", 1, 1, 1)},
            [](const TParamPage& g, TIEBitmap& b, double scale) {
                // The full-size rectangle is scaled to the copy. Width and height are at least 1
                // pixel, and at scale 1 it is taken exactly.
                const QRect r(int(std::lround(g.Int(0) * scale)), int(std::lround(g.Int(1) * scale)),
                              Scaled(g.Int(2), scale), Scaled(g.Int(3), scale));
                TImageProc::Crop(b, r);
            },
            parent);
        // The defaults cover the whole picture, with left and top at 0 and width and height at
        // full size. The page starts without cropping, and left and top can reach the last column
        // and row.
        page->fOnSource = [](TParamPage& g, QSize whole) {
            g.SetRange(0, 0, whole.width() - 1, 0);
            g.SetRange(1, 0, whole.height() - 1, 0);
            g.SetRange(2, 1, whole.width(), whole.width());
            g.SetRange(3, 1, whole.height(), whole.height());
        };
        return page;
    }
    case peColorCurve:
        return new TCurvePage(parent);
    case peLevels:
        return new TParamPage(
            effect, "Levels",
            {Slider("LevelsInBlack", "Input black:", 0, 254, 0),
             Slider("LevelsInWhite", "Input white:", 1, 255, 255),
             Slider("LevelsGamma", "Gamma:", 10, 999, 100, 100),
             Slider("LevelsOutBlack", "Output black:", 0, 255, 0),
             Slider("LevelsOutWhite", "Output white:", 0, 255, 255)},
            [](const TParamPage& g, TIEBitmap& b, double) {
                TImageProc::Levels(b, g.Int(0), g.Int(1), g.Real(2), g.Int(3), g.Int(4));
            },
            parent);
    case peOtherColor:
        return new TParamPage(
            effect, "Other colour",
            {Choice("ColourKind", "Effect:",
                    {QStringLiteral("Sepia"), QStringLiteral("Colorize"), QStringLiteral("Grey"),
                     QStringLiteral("Negative"), QStringLiteral("Posterize")}),
             Slider("ColourHue", "Hue (degrees):", 0, 359, 30, 1, 1u << 1),
             Slider("ColourSaturation", "Saturation (%):", 0, 100, 50, 1, 1u << 1),
             Slider("ColourLevels", "Levels:", 2, 64, 4, 1, 1u << 4)},
            [](const TParamPage& g, TIEBitmap& b, double) {
                switch (g.Int(0)) {
                case 0:
                    TImageProc::Sepia(b);
                    break;
                case 1:
                    TImageProc::Colorize(b, g.Int(1), g.Int(2));
                    break;
                case 2:
                    TImageProc::ConvertToGray(b);
                    break;
                case 3:
                    TImageProc::Negative(b);
                    break;
                // Index 4, Posterize, is the only one left for the default branch.
                default:
                    TImageProc::Posterize(b, g.Int(3));
                    break;
                }
            },
            parent);
    case peOtherEffects:
        return new TParamPage(
            effect, "Other effects",
            {Choice("EffectKind", "Effect:",
                    {QStringLiteral("Wave"), QStringLiteral("Blur"), QStringLiteral("Median (noise removal)"),
                     QStringLiteral("Emboss")}),
             Slider("WaveAmplitude", "Amplitude (pixels):", 0, 200, 10, 1, 1u << 0),
             Slider("WaveLength", "Wavelength (pixels):", 2, 1000, 60, 1, 1u << 0),
             Slider("WavePhase", "Phase (degrees):", 0, 359, 0, 1, 1u << 0),
             Slider("EffectRadius", "Radius (pixels):", 1, 20, 2, 1, (1u << 1) | (1u << 2))},
            [](const TParamPage& g, TIEBitmap& b, double scale) {
                switch (g.Int(0)) {
                case 0:
                    // Amplitude and wavelength are scaled to the copy, with the wavelength kept at
                    // least 1. The phase is an angle and stays as set.
                    TImageProc::Wave(b, g.Int(1) * scale, std::max(1.0, g.Int(2) * scale), g.Int(3));
                    break;
                case 1:
                    TImageProc::Blur(b, Scaled(g.Int(4), scale));
                    break;
                case 2:
                    TImageProc::MedianFilter(b, Scaled(g.Int(4), scale));
                    break;
                default:
                    TImageProc::Emboss(b);
                    break;
                }
            },
            parent);
    }
    return nullptr;
}

// ---- the dialog ----

TFormPreviews::TFormPreviews(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormPreviews>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    PageList = ui->PageList;
    Pages = ui->Pages;
    ImageBefore = ui->ImageBefore;
    ImageAfter = ui->ImageAfter;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;
    for (TImageView* view : {ImageBefore, ImageAfter}) {
        view->SetBackground(palette().color(QPalette::Dark));
        view->SetFitMode(true, true);
    }
    // Each Changed restarts this single-shot timer. While edits come faster than 60 ms apart, as
    // in a slider drag, the preview waits, and it is redrawn once they pause.
    fRefresh.setSingleShot(true);
    fRefresh.setInterval(60);
    connect(&fRefresh, &QTimer::timeout, this, [this] { RefreshPreview(); });
    // Choosing a page in the list refreshes at once instead of waiting for the timer.
    connect(PageList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        Pages->setCurrentIndex(row);
        RefreshPreview();
    });
    // Only the current page's Refusal counts, because that page is the one DoPreviews applies.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        const TPreviewPage* page = CurrentPage();
        const QString refusal = page ? page->Refusal() : QString();
        if (!refusal.isEmpty()) {
            ShowMessageBox(this, QMessageBox::Warning, windowTitle(), refusal);
            return;
        }
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormPreviews::~TFormPreviews() = default;

// The width is the widest entry plus both frame edges and a scroll bar. The maximum is raised when
// needed so it never falls below the minimum.
void TFormPreviews::FitPageList() {
    const int width = PageList->sizeHintForColumn(0) + 2 * PageList->frameWidth() +
                      PageList->verticalScrollBar()->sizeHint().width();
    PageList->setMinimumWidth(width);
    PageList->setMaximumWidth(std::max(PageList->maximumWidth(), width));
}

void TFormPreviews::showEvent(QShowEvent* event) {
    // The names as translated since the pages were made.
    FitPageList();
    QDialog::showEvent(event);
}

// Each page is appended to fPages, the stack and the list together, so list row i, stack index i
// and fPages[i] are the same page. CurrentPage and SetCurrentPage rely on that.
void TFormPreviews::SetPages(const QList<TPreviewEffect>& effects) {
    for (TPreviewEffect effect : effects) {
        TPreviewPage* page = MakePreviewPage(effect, Pages);
        if (!page) continue;
        fPages.push_back(page);
        Pages->addWidget(page);
        PageList->addItem(page->Caption());
        connect(page, &TPreviewPage::Changed, this, [this] { fRefresh.start(); });
    }
    // A single page needs no list. The list is as wide as its longest (translated) name with room for a
    // scroll bar, and the pages' column as wide as the widest page, so no name or control is cut off.
    PageList->setVisible(fPages.size() > 1);
    FitPageList();
    ui->PageScroll->setMinimumWidth(Pages->minimumSizeHint().width() +
                                    ui->PageScroll->verticalScrollBar()->sizeHint().width() +
                                    2 * ui->PageScroll->frameWidth());
    if (!fPages.empty()) {
        PageList->setCurrentRow(0);
        // A lone page's caption becomes the title, since its list is hidden.
        setWindowTitle(fPages.size() == 1 ? fPages.front()->Caption() : windowTitle());
    }
}

void TFormPreviews::SetPicture(const TIEBitmap& picture) {
    fWhole = picture.Image().size();
    // The scale fits the copy within PreviewSide on both sides and never enlarges. A picture four
    // times wider than PreviewSide and less tall gets 0.25.
    fScale =
        picture.IsEmpty()
            ? 1.0
            : std::min({1.0, double(PreviewSide) / picture.Width(), double(PreviewSide) / picture.Height()});
    if (fScale < 1.0)
        TImageProc::Resample(picture, fReduced, Scaled(picture.Width(), fScale),
                             Scaled(picture.Height(), fScale), rfTriangle);
    else
        fReduced.Assign(picture);
    // The copy's own scale, after rounding its sides.
    if (!picture.IsEmpty()) fScale = double(fReduced.Width()) / picture.Width();
    ImageBefore->IEBitmap().Assign(fReduced);
    ImageBefore->Update();
    // Every page, not only the current one, learns the copy and the full size before the first
    // refresh.
    for (TPreviewPage* page : fPages) page->SetSource(fReduced, fWhole);
    RefreshPreview();
}

// Returns the first page for the effect, or nullptr when there is none.
TPreviewPage* TFormPreviews::Page(TPreviewEffect effect) const {
    for (TPreviewPage* page : fPages)
        if (page->Effect() == effect) return page;
    return nullptr;
}

TPreviewPage* TFormPreviews::CurrentPage() const {
    const int row = Pages->currentIndex();
    return row >= 0 && row < int(fPages.size()) ? fPages[size_t(row)] : nullptr;
}

// Each match sets the row, so with duplicates the last match wins. Setting the row also refreshes
// the preview through currentRowChanged.
void TFormPreviews::SetCurrentPage(TPreviewEffect effect) {
    for (size_t i = 0; i < fPages.size(); ++i)
        if (fPages[i]->Effect() == effect) PageList->setCurrentRow(int(i));
}

// Any refresh still pending on the timer is cancelled.
void TFormPreviews::RefreshPreview() {
    fRefresh.stop();
    TIEBitmap after;
    // The image is a copy, so the page's Apply never changes fReduced. Without a page, the after
    // view shows the copy unchanged.
    after.Image() = fReduced.Image().copy();
    if (const TPreviewPage* page = CurrentPage()) page->Apply(after, fScale);
    ImageAfter->IEBitmap() = std::move(after);
    ImageAfter->Update();
}

// Returns false for an empty preview, a cancelled dialog or no current page. Pages are made before
// the form is translated, so their controls are translated too. The picture comes last, so every
// page gets SetSource. The current page is then applied once, at scale 1, to the whole picture
// through preview.Edit, with a wait cursor while it runs.
bool DoPreviews(QWidget* owner, const TLangChanger& translator, TPreviewDocument& preview,
                const QList<TPreviewEffect>& pages) {
    if (preview.IsEmpty()) return false;
    TFormPreviews dialog(owner);
    dialog.SetPages(pages);
    translator.TranslateForm(&dialog);
    dialog.SetPicture(preview.Picture());
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    const TPreviewPage* page = dialog.CurrentPage();
    if (!page) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    preview.Edit([page](TIEBitmap& picture) { page->Apply(picture, 1.0); });
    QApplication::restoreOverrideCursor();
    return true;
}
