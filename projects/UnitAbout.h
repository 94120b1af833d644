// The About box: the product, its version and years, the maker's web page and support address.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class TFormAbout;
}

// The maker's web address ("https://host") and support mail address, set when the program is built; an empty
// one is not offered.
extern QString MakerHomePage;
extern QString MakerSupportAddress;

// The maker's page for this version: "<home page>/quorvane.htm?clickfrom=quorvane_<version>".
QUrl AboutHomePageUrl(const QString& homePage, const QString& version);
// A new mail to the support address about this version: "mailto:<address>?subject=Feedback (Quorvane
// <version>)".
QUrl AboutSupportUrl(const QString& address, const QString& version);

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* owner = nullptr);
    ~TFormAbout() override;

    // Controls, by their designer names.
    QLabel* Image1;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* HomePage;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QPushButton* BitBtnOk;

    void Label7Click();
    void Label9Click();

    // Opens a link (tests replace it); the desktop's browser or mail program otherwise.
    std::function<void(const QUrl& url)> OpenUrlHook;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenUrl(const QUrl& url);

    std::unique_ptr<Ui::TFormAbout> ui;
};

extern TFormAbout* FormAbout;

// The main window's "About ..." command: the box created with owner, translated, shown modally and freed.
void ShowAboutBox(QWidget* owner);
