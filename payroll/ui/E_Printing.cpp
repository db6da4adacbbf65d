/*
 * Supplies payroll reports with their company header and template, and payroll screens with their
 * file dialogs. One static company pipeline serves the reports bound here, templates come from
 * disk or from the Qt resources, and both file questions run through askFile, which returns an
 * empty string on cancel.
 */
#include "E_Printing.h"

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <memory>

void BindCompanyPipeline(Report &report) {
    static std::unique_ptr<DataSetPipeline> company;
    static DataSet *bound = nullptr;
    if (!LoginDataMod)
        return;
    // The pipeline is kept between calls and rebuilt only when the company dataset is a different
    // object from the one it was built over. Without a LoginDataMod the report is left as it was.
    if (!company || bound != &LoginDataMod->cdsCompany) {
        company = std::make_unique<DataSetPipeline>(QStringLiteral("CompPipeline"), LoginDataMod->cdsCompany);
        bound = &LoginDataMod->cdsCompany;
    }
    report.bindPipeline(company.get());
}

void LoadPayrollTemplate(Report &report, const QString &fileName) {
    // With EReportsFolder empty and ReportsFolder "/srv/reports", Payslip.rtm is looked for at
    // /srv/reports/E/Payslip.rtm.
    const QString folder = EReportsFolder.isEmpty() ? ReportsFolder + QStringLiteral("/E") : EReportsFolder;
    const QString path = QDir(folder).filePath(fileName);
    // The company's own layout in the shared folder wins; without one the layout carried with the screens.
    if (QFile::exists(path) || !QFile::exists(QStringLiteral(":/payroll/layouts/") + fileName))
        report.load(path);
    else
        report.loadFromData(PayrollLayout(fileName), fileName);
}

QByteArray PayrollLayout(const QString &name) {
    QFile f(QStringLiteral(":/payroll/layouts/") + name);
    // A layout that cannot be opened raises an InitError, so the caller does not go on with empty
    // bytes.
    if (!f.open(QIODevice::ReadOnly))
        throw InitError(QStringLiteral("Report template missing.."));
    return f.readAll();
}

namespace {
QString askFile(QWidget *parent, const char *objectName, QFileDialog::AcceptMode mode, const QString &caption,
                const QString &fileName, const QString &filters) {
    QFileDialog dialog(parent, caption, UserDocumentsFolder, filters);
    dialog.setObjectName(QLatin1String(objectName));
    dialog.setAcceptMode(mode);
    // Saving may name a file that does not exist yet; opening has to pick one that does.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
}  // namespace

QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filters) {
    return askFile(parent, "PayrollSaveDialog", QFileDialog::AcceptSave, caption, fileName, filters);
}

QString AskOpenFileName(QWidget *parent, const QString &caption, const QString &filters) {
    return askFile(parent, "PayrollOpenDialog", QFileDialog::AcceptOpen, caption, QString(), filters);
}
