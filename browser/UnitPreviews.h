// The preview dialog of the browser's image tools: one page per effect with its parameters, the effect shown
// before and after on a reduced copy of the picture as the parameters change, and OK applying the current
// page's effect to the whole picture as one undo step.
#pragma once

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/image/TIEBitmap.h"
#include "widgets/TImageView.h"

class TLangChanger;
class TPreviewDocument;
class TImageSelection;

namespace Ui {
class TFormPreviews;
}

// The pages, numbered as the image layer numbers them.
enum TPreviewEffect {
    peContrast = 1,
    peHSV = 2,
    peHSL = 3,
    peRGB = 4,
    peUserFilt = 5,
    peEqualize = 6,
    peBumpMap = 7,
    peLens = 8,
    peMorph = 9,
    peRotate = 10,
    peFFT = 11,
    peGamma = 12,
    peSharpen = 13,
    peResize = 14,
    peSoftShadow = 15,
    peAutoEnhance = 16,
    peCrop = 17,
    peColorCurve = 18,
    peLevels = 19,
    peOtherColor = 22,
    peOtherEffects = 23
};

// One page: its controls, and its effect on a picture. Sizes on a page are pixels of the whole picture; an
// effect applied to the reduced copy gets them scaled by its scale (copy pixels per picture pixel).
class TPreviewPage : public QWidget {
    Q_OBJECT
public:
    TPreviewPage(TPreviewEffect effect, QWidget* parent);
    TPreviewEffect Effect() const { return fEffect; }
    // The page's name in the list.
    virtual QString Caption() const = 0;
    // The reduced copy the page previews on and the whole picture's size, given when the dialog opens.
    virtual void SetSource(const TIEBitmap& reduced, QSize whole) {
        (void)reduced;
        (void)whole;
    }
    virtual void Apply(TIEBitmap& picture, double scale) const = 0;
    // Why the effect cannot be applied as set ("" when it can).
    virtual QString Refusal() const { return {}; }

signals:
    void Changed();

private:
    TPreviewEffect fEffect;
};

// A monotone curve through points the user places on a 256 x 256 grid: a click adds a point, a drag moves
// it, a right click removes it (the two ends stay).
class TCurveEditor : public QWidget {
    Q_OBJECT
public:
    explicit TCurveEditor(QWidget* parent);
    const std::vector<QPoint>& Points() const { return fPoints; }
    void SetPoints(std::vector<QPoint> points);
    QSize sizeHint() const override { return {260, 260}; }

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF ToWidget(QPoint p) const;
    QPoint ToCurve(QPointF at) const;
    int PointAt(QPointF at) const;
    std::vector<QPoint> fPoints{{0, 0}, {255, 255}};
    int fDragged = -1;
};

class TFormPreviews : public QDialog {
    Q_OBJECT
public:
    explicit TFormPreviews(QWidget* owner = nullptr);
    ~TFormPreviews() override;

    QListWidget* PageList;
    QStackedWidget* Pages;
    TImageView* ImageBefore;
    TImageView* ImageAfter;
    QPushButton *BtnOk, *BtnCancel;

    // The pages shown, in this order; the first is current.
    void SetPages(const QList<TPreviewEffect>& effects);
    // The picture the dialog works on: a reduced copy is made for the previews.
    void SetPicture(const TIEBitmap& picture);
    TPreviewPage* Page(TPreviewEffect effect) const;
    TPreviewPage* CurrentPage() const;
    void SetCurrentPage(TPreviewEffect effect);
    // Applies the current page to the reduced copy and shows it (the pages ask for this after a pause).
    void RefreshPreview();
    // The reduced copy's scale: its pixels per picture pixel.
    double PreviewScale() const { return fScale; }

    // The largest side of the reduced copy.
    static constexpr int PreviewSide = 480;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The page list as wide as its longest name, with room for a scroll bar.
    void FitPageList();

    std::unique_ptr<Ui::TFormPreviews> ui;
    std::vector<TPreviewPage*> fPages;
    TIEBitmap fReduced;
    QSize fWhole;
    double fScale = 1;
    QTimer fRefresh;
};

// A page made for the dialog (tests reach pages through the dialog).
TPreviewPage* MakePreviewPage(TPreviewEffect effect, QWidget* parent);

// The browser's effect commands: the dialog (created with owner, translated) with the given pages over the
// preview's picture. OK applies the current page's effect to the picture as one step (true); Cancel, or a
// setting the effect refuses (shown, the dialog stays), changes nothing.
bool DoPreviews(QWidget* owner, const TLangChanger& translator, TPreviewDocument& preview,
                const QList<TPreviewEffect>& pages);
