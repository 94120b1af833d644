// Up and down arrows beside an edit: two small buttons that only report which one was clicked (the edit's
// owner decides what a step does).
#pragma once

#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);
    QToolButton* UpButton() const { return fUp; }
    QToolButton* DownButton() const { return fDown; }

signals:
    // up: the upper arrow; repeated while an arrow is held down.
    void Click(bool up);

private:
    QToolButton* fUp;
    QToolButton* fDown;
};
