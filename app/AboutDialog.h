// The about window (program name, version, logo, what the program does, the
// libraries it uses and the licences link; no outside address) and the
// licences window, which lists the libraries the
// program uses and opens one licence text at a time below its library's
// row. Both are modal, built in code, run once and deleted. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QTextBrowser;
class QUrl;

// The target of the licences link in the about window.
extern const char* const kLicencesLinkTarget;

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent);
    // Builds, runs and deletes the about window over the parent.
    static void run(QWidget* parent);
    // Puts the window over the middle of the parent's window (of the
    // screen without a shown parent).
    void centreOver(QWidget* parent);

    // The line naming the libraries the program uses, with the toolkit's
    // version as it runs.
    static QString librariesText();

    QFrame* frame = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* imgLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    QLabel* noticeLabel = nullptr;
    QLabel* comments = nullptr;

public slots:
    void on_comments_linkActivated(const QString& link);

protected:
    void showEvent(QShowEvent* event) override;
};

class LicensesDialog : public QDialog {
    Q_OBJECT

public:
    explicit LicensesDialog(QWidget* parent);

    // The library whose licence is open; kNone when none is.
    static constexpr int kNone = 10;
    int shown = kNone;
    QTextBrowser* licenseBrowser = nullptr;

    // The page with no licence open, and with library i's open.
    static QString page();
    static QString pageWith(int library);

public slots:
    void on_licenseBrowser_anchorClicked(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;
};
