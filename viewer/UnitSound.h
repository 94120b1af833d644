// The sound play list window: its list view holds the slide show's sound files in play order.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <memory>

namespace Ui {
class TFormSound;
}

class TFormSound : public QDialog {
    Q_OBJECT
public:
    explicit TFormSound(QWidget* parent = nullptr);
    ~TFormSound() override;

    QListWidget* ListView1;

private:
    std::unique_ptr<Ui::TFormSound> ui;
};

extern TFormSound* FormSound;
