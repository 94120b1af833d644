// A window's own caption bar (used where the window manager's title bar would carry buttons): it lies across
// the window's top above the layout, shows the window title as it changes, moves the window when dragged
// where no manager does, and the window keeps its layout's size.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "widgets/WindowModes.h"

namespace {

// Pixels of the bar drawn in the caption's text colour: the title's letters.
int TextPixels(QWidget* bar) {
    const QImage image = bar->grab().toImage();
    const QRgb text = bar->palette().color(QPalette::Active, QPalette::HighlightedText).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (text & 0xFFFFFF);
    return count;
}

TEST(CaptionBar, SitsAboveTheLayoutFollowsTheTitleAndDragsTheWindow) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("Body", &dialog);
    layout->addWidget(label);
    layout->addWidget(new QPushButton("OK", &dialog));
    dialog.setWindowTitle("Tool");
    UseOwnCaptionBar(&dialog);
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* bar = dialog.findChild<QWidget*>("CaptionBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, dialog.width(), bar->height()));
    EXPECT_GE(label->y(), bar->height()) << "the layout starts below the bar";
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the window is not resizable";

    const int shortTitle = TextPixels(bar);
    EXPECT_GT(shortTitle, 0);
    dialog.setWindowTitle("A much longer title for the same tool");
    EXPECT_GT(TextPixels(bar), shortTitle);
    dialog.setWindowTitle(QString());
    EXPECT_EQ(TextPixels(bar), 0);

    // No window manager moves it here: the window follows the pointer.
    const QPoint before = dialog.pos();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 45), bar->mapToGlobal(QPointF(60, 45)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(60, 45));
    EXPECT_EQ(dialog.pos(), before + QPoint(50, 40));
}

} // namespace
