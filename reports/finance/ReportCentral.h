#pragma once
// "Report Central" (TReportCentralForm, form 503 of the current package): the template register
// RPTTEMPLATES of a package with New, Delete, Save, Modify and Undo, the layout files of the package's
// template folder with Modify and Upload, and the layout designer for a chosen template. The register
// rows are the report data module's cdsRptTemplate; Save and Delete write them with their transaction-log
// rows. Package codes come from a fixed list; a template file name is a base name inside the package's
// folder. Main thread only.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/ReportCentralData.h"
#include "shell/ScreenBase.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class DBButtonEdit;
class DBLookupCombo;
class DBSpinEdit;
class DBTextEdit;
class DataGrid;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;

extern const QString DeleteTemplateQuestion;  // "Are you sure you want to delete this template?"

// The layout designer, opened modally on a report with a template file loaded (the platform's designer;
// tests may install a hook of their own).
using ReportDesignerHook = std::function<void(Report &report, const QString &file, QWidget *parent)>;
void SetReportDesignerHook(ReportDesignerHook hook);
void OpenReportDesigner(Report &report, const QString &file, QWidget *parent);

class TReportCentralForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TReportCentralForm(QWidget *parent = nullptr);
    ~TReportCentralForm() override;

    QComboBox *cxLkpTarven = nullptr;
    QTabWidget *cxpgRptTemplates = nullptr;
    DataGrid *cxgrdRptTemplates = nullptr;
    DBTextEdit *cxdbtxtRptDesc = nullptr;
    DBLookupCombo *cxdblkpcbRptTemplate = nullptr;
    DBButtonEdit *cxdbbtnedtRtmFile = nullptr;
    DBSpinEdit *cxdbspSortOrder = nullptr;
    QPushButton *cxbtnAdd = nullptr, *cxDelBtn = nullptr, *cxBtnSave = nullptr, *cxbtnModifyRpt = nullptr,
                *cxBtnUndo = nullptr;
    QListWidget *cxShellListView1 = nullptr;
    QPushButton *cxBtnModify1 = nullptr, *btnUpload = nullptr, *cxbtnClose = nullptr;
    DataSet cdsTranName, cdsTarven;
    Report ReportTemplate;
    QString SelectedPackage;

    void FormShow();
    void FormClose();
    void cxLkpTarvenPropertiesEditValueChanged();
    void PreparePackage();
    void dsRptTemplateStateChange();
    void cxbtnAddClick();
    void cxdbbtnedtRtmFilePropertiesButtonClick();
    void cxBtnSaveClick();
    void cxDelBtnClick();
    void cxBtnUndoClick();
    void cxbtnModifyRptClick();
    void cxBtnModify1Click();
    void btnUploadClick();
    QString PackageFolder() const;
    // The report the designer edits for the current row: the accounts voucher report for an accounts
    // voucher template (and from then on while the screen is open), else the screen's own.
    Report &TemplateReport();

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void refreshFileList();
    Report *templateReport_ = &ReportTemplate;
    bool packageEvent_ = false;  // the package choice is followed between show and close
};
