#pragma once
// The main window TMainForm: it owns the three company connections and the company list, and while it
// is created it reads the installation's settings (LoadStartupSettings). When it is first shown the
// sign-in runs through MainFormShownHook, which the session unit sets. One main window per program,
// reached through the global MainForm. Main thread only.

#include "platform/data/DataSet.h"
#include "shell/Connections.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    TConnection SQLConnAcctData{QStringLiteral("SQLConnAcctData")};
    TConnection FDConnection1{QStringLiteral("FDConnection1")};
    TConnection DocConnection{QStringLiteral("DocConnection")};
    // The transaction a screen keeps while it writes through the provider chain on SQLConnAcctData.
    std::unique_ptr<DbTransaction> DBXTransaction;
    DataSet cdsCompLib;  // COMPANY_CODE (5), COMPANY_NAME (45)
    QString InvDetEntry;

    // Points the three connections at DatabaseLocation and CurrentCompCode; false when that failed.
    bool SetDatabase();
    // At sign-in: the new-company wizard first when no company is chosen, then SetDatabase. Shows the
    // error and returns false when that fails.
    bool SetAlias();
    // Closes SQLConnAcctData and FDConnection1 under the hourglass.
    void CloseDatabases();

    // True when start-up may go on; false when the program is ending (settings, shared folder, company).
    bool StartupSucceeded() const { return startupOk_; }

    void FormCreate();
    void FormShow();

signals:
    void firstShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool startupOk_ = false;
    bool shown_ = false;
};

extern TMainForm *MainForm;
// Runs when the main window is first shown: the sign-in and the opening of the company.
extern std::function<void()> MainFormShownHook;
// The program's display name: "Molvo Pellory".
extern const QString ApplicationTitle;
