#pragma once
// The about box TAboutForm, the release-notes window TReleaseNotesForm and the product logo the home
// page and the about box draw. The about box is modal; the release notes open modally from it or in a
// tab after an update (the start-up). The release-notes file is the edition's file in the shared
// Updates folder; a missing file leaves the window empty. Main thread only.

#include "shell/ScreenBase.h"

#include <QDialog>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

// The product's logo of the given height: mark and name on a transparent ground.
QPixmap ProductLogo(int height);

class TReleaseNotesForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TReleaseNotesForm(QWidget *parent = nullptr);
    void FormCreate();
    void btnCloseClick();

    QStackedWidget *cxPageControl1 = nullptr;
    QTextBrowser *reShipping = nullptr, *reInventory = nullptr, *reRealEstate = nullptr,
                 *reAccounts = nullptr;
    QPushButton *btnClose = nullptr;
};

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    void btnOkClick();
    void btnReleaseNotesClick();
    void lblWebClick();
    void imgLogoDblClick();

    QLabel *imgLogo = nullptr, *lblTitle = nullptr, *lblVersion = nullptr, *lblAddress = nullptr,
           *lblWeb = nullptr;
    QPushButton *btnOk = nullptr, *btnReleaseNotes = nullptr;
    // Set when the maintenance check passed: the console opens once the box is gone.
    bool OpenConsole = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Shows the about box modally and then, when its maintenance entry passed, opens the SQL console.
void ShowAboutBox(QWidget *parent);
