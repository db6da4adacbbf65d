// The main window's fixed commands: the Tools items and menu-bar buttons, the status-bar panels, the
// skins and background colour, the Enter key of every hosted screen and the guarded SQL console.
#include "shell/Main.h"

#include "platform/data/Field.h"
#include "platform/sys/Files.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideMenu.h"
#include "platform/ui/Skins.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/PasswordDlg.h"
#include "shell/Session.h"
#include "shell/StartupSettings.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool AdministratorConfirmsPassword() {
    if (!PasswordForm || CurrentUserID.isEmpty())
        return false;
    if (CurrentUserID != QLatin1String("DBA") && !IsAdministratorGroup(CurrentUserID, QStringLiteral("AC")))
        return false;
    QString password;
    AskPassword(password);
    if (password.isEmpty())
        return false;
    try {
        PasswordForm->User.Reopen();
        DataSet &users = PasswordForm->cdsUser;
        return users.Locate(QStringLiteral("USERID"), CurrentUserID) &&
               VerifyUserPassword(password.trimmed(),
                                  users.FieldByName(QStringLiteral("UPASSWORD")).AsString());
    } catch (const std::exception &) {
        return false;
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Hide && !closing_) {
        auto *form = qobject_cast<QWidget *>(watched);
        QWidget *sheet = form ? SheetOf(form) : nullptr;
        // Only an explicit hide (a close) counts; a form also gets a hide when its tab goes to the back.
        if (sheet && sheet->property("Form").value<QWidget *>() == form && form->isHidden() &&
            sheet->property("Tag").toInt() != -2)
            ProcFrmDestroy(form);
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && focus == watched && focus->window() == this && EnterMovesFocus(focus)) {
                focusNextChild();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::EnterMovesFocus(QWidget *focus) const {
    // A grid's in-place editor, whatever it is (a combo of a unit list too), leaves Enter to its grid.
    for (QWidget *w = focus; w && w != this; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w) || qobject_cast<DataGrid *>(w))
            return false;
    for (QWidget *w = focus; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            return false;  // memo and rich text
        if (dynamic_cast<DBLookupCombo *>(w))
            return false;
        if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w))
            return true;  // date, time, spin and plain combo boxes: their line is an inner part
        if (qobject_cast<QLineEdit *>(w)) {
            QWidget *parent = w->parentWidget();
            if (!qobject_cast<QAbstractSpinBox *>(parent) && !qobject_cast<QComboBox *>(parent))
                return false;  // text and calculator edits
        }
    }
    return true;
}

void TMainForm::btnInstancesClick() {
    const int n = CountProcessInstances(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    MessageDlgCaption(QStringLiteral("Instances"),
                      QStringLiteral("There are currently %1 instances of Molvo running").arg(n),
                      mtInformation, mbOK, mbOK);
}

void TMainForm::SkinComboChange() {
    const QString skin = SkinCombo->currentText();
    if (skin.isEmpty())
        return;
    QAction *colourAction =
        qobject_cast<QAction *>(dxBarColorCombo->property("barAction").value<QObject *>());
    bool plain = true;
    if (skin == Skins::NoSkin) {
        Skins::apply(Skins::NoSkin);
        WriteLocalSubkeySetting(QStringLiteral("MolvoSkin"), CurrentUserID, Skins::NoSkin);
    } else if (Skins::apply(skin)) {
        WriteLocalSubkeySetting(QStringLiteral("MolvoSkin"), CurrentUserID, skin);
        plain = false;
    } else {
        Skins::apply(Skins::NoSkin);  // a skin this machine does not have: the plain look
    }
    if (colourAction)
        colourAction->setVisible(plain);
    cmbSkinPalette->blockSignals(true);
    cmbSkinPalette->clear();
    cmbSkinPalette->addItems(Skins::palettes(Skins::current()));
    cmbSkinPalette->setCurrentIndex(cmbSkinPalette->findText(Skins::DefaultPalette));
    cmbSkinPalette->blockSignals(false);
    cmbSkinPalette->setEnabled(cmbSkinPalette->count() > 0);
    if (plain)
        dxBarColorComboChange();
}

void TMainForm::cmbSkinPaletteChange() {
    if (cmbSkinPalette->currentText().isEmpty())
        return;
    Skins::applyPalette(cmbSkinPalette->currentText());
    if (!Skins::currentPalette().isEmpty())
        WriteLocalSubkeySetting(QStringLiteral("MolvoSkinPalette"), CurrentUserID, Skins::currentPalette());
}

void TMainForm::dxBarColorComboChange() {
    if (Skins::current() != Skins::NoSkin)
        return;
    const QColor colour = dxBarColorCombo->currentData().value<QColor>();
    if (!colour.isValid())
        return;
    for (QWidget *w : {static_cast<QWidget *>(this), cxTabSheet0}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        w->setPalette(p);
    }
    for (int i = 1; i < cxPgMain->count(); ++i) cxPgMain->widget(i)->setPalette(cxTabSheet0->palette());
}

void TMainForm::actSysQueryExecute() {
    // The console changes the company's data directly: an administrator confirms with his password.
    if (!sessionOpen_ || !AdministratorConfirmsPassword())
        return;
    ActiveMenuCaption = QStringLiteral("System Query");
    CreateForm(QStringLiteral("TSysQueryForm"), this, QString());
}

void TMainForm::OpenToolScreen(int formNo, const QString &frmClass, QObject *Sender, const QString &mode) {
    TRightsKeeper keep;
    SetActivePackage(CurrentPkgCode);
    SetFormRights(formNo, CurrentPkgCode);
    if (CanView)
        CreateForm(frmClass, Sender, mode);
}

void TMainForm::YearEndProcessClick() {
    if (!IsLatestFinYearOfSession()) {
        MessageDlg(QStringLiteral("Year-end can be done only in the last financial year"), mtInformation,
                   mbOK);
        return;
    }
    if (MainWindowServices.OpenYearEnd)
        MainWindowServices.OpenYearEnd(125);
    else
        MessageDlg(ScreenNotAvailableMessage(QStringLiteral("Year End Process")), mtInformation, mbOK);
}

void TMainForm::ClearWindowSettingsClick() {
    if (MessageDlg(QStringLiteral("Restart Molvo to clear settings?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    ClearLocalCache();
    sessionOpen_ = false;  // nothing of this session is written back over the cleared settings
    if (!WebRemoting::isActive() && RestartProgram)
        RestartProgram();
    RequestTerminate();
}

void TMainForm::QuickViewClick(QObject *Sender) {
    CurrentPkgCode = QStringLiteral("AC");
    for (const char *p : {"SP", "RE", "IV"}) {
        if (InstalledPackages.contains(QLatin1String(p))) {
            CurrentPkgCode = QLatin1String(p);
            break;
        }
    }
    OpenQuickView(CurrentPkgCode, Sender, 516);
}

void TMainForm::ThingsToDoClick() {
    ActiveMenuCaption = QStringLiteral("Things to do");
    OpenThingsToDo(CurrentPkgCode);
}

void TMainForm::RefreshClick() {
    if (!LookupsLoaded)
        return;
    WaitCursor wait;
    RefreshLookupsFor(CurrentPkgCode);
}

// The web update is the check for updates: the update server's newer program, once its checksum is
// verified, is handed to the updater beside the program folder. Given the running program itself, the
// updater would have nothing described to put in place and refuse it.
void TMainForm::WebUpdateClick() {
    OpenToolScreen(510, QStringLiteral("TMolvoUpdateExForm"), dxBarBtnCheckUpdates);
}

void TMainForm::PosUpdateClick() {
    if (QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper() !=
        QLatin1String("MOLVOIP.EXE"))
        return;
    for (const char *program : {"POSSide.exe", "IVSide.exe"}) {
        const QString path = SysFiles::joinPath(SysFiles::programFolder(), QLatin1String(program));
        if (SysFiles::fileIsPresent(path))
            RunProgramAndWait(path);
    }
}

void TMainForm::SwitchCompanyYear() {
    const std::function<bool()> dialog =
        MainWindowServices.ShowChangeCompanyYear
            ? MainWindowServices.ShowChangeCompanyYear
            : std::function<bool()>([] {
                  MessageDlg(ScreenNotAvailableMessage(QStringLiteral("Change Financial Year")),
                             mtInformation, mbOK);
                  return false;
              });
    ::SwitchCompanyYear(VisibleTabCount(), AllTabsSwitchable(), dialog);
    if (MainWindowServices.SessionOpened)
        MainWindowServices.SessionOpened();
}

void TMainForm::dxBarBtnLogoffClick() {
    if (!ConfirmLogOff(VisibleTabCount(), TabCaption(cxPgMain->currentIndex())))
        return;
    FormClose();  // the sign-out is written before the new process signs in
    if (RestartProgram)
        RestartProgram();
    RequestTerminate();
}
