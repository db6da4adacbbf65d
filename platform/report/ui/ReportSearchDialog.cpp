/*
 * Builds a modal form with one row per search criterion of a report and writes the confirmed texts
 * back into it. The rows follow the order of report.searchFields, and that index ties each pair of
 * edits to its criterion when OK is pressed. The OK handler has the whole report checked and
 * closes the dialog only when no error comes back, so an accepted dialog means the values passed.
 */
#include "platform/report/ui/ReportSearchDialog.h"

#include "platform/report/ReportSearch.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

bool showReportSearchDialog(Report &report, QWidget *parent) {
    if (report.searchFields.empty())
        return true;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ReportSearchDialog"));
    dialog.setWindowTitle(QStringLiteral("Search"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new QGridLayout;
    // One pair per criterion, at the criterion's index; the second pointer is null unless the
    // operator is Between.
    std::vector<std::pair<QLineEdit *, QLineEdit *>> edits;
    for (size_t i = 0; i < report.searchFields.size(); ++i) {
        const ReportSearchField &f = report.searchFields[i];
        const int row = int(i);
        QString caption = searchFieldCaption(f);
        if (f.mandatory)
            caption += QStringLiteral(" *");
        grid->addWidget(new QLabel(caption, &dialog), row, 0);
        grid->addWidget(new QLabel(searchOperatorText(f.op), &dialog), row, 1);
        auto *value = new QLineEdit(f.value, &dialog);
        value->setObjectName(QStringLiteral("edtValue%1").arg(i));
        grid->addWidget(value, row, 2);
        QLineEdit *value2 = nullptr;
        if (f.op == SearchOperator::Between) {
            grid->addWidget(new QLabel(QStringLiteral("and"), &dialog), row, 3);
            value2 = new QLineEdit(f.value2, &dialog);
            // The underscore keeps the names apart: the second edit of criterion 0 is edtValue2_0,
            // while edtValue2 is the first edit of criterion 2.
            value2->setObjectName(QStringLiteral("edtValue2_%1").arg(i));
            grid->addWidget(value2, row, 4);
        }
        edits.emplace_back(value, value2);
    }
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // reportSearchError takes the report itself, so the texts have to be stored before they
        // can be checked. This copy puts the old values back on an error, and a later Cancel then
        // leaves the report as it was.
        const std::vector<ReportSearchField> kept = report.searchFields;
        for (size_t i = 0; i < edits.size(); ++i) {
            report.searchFields[i].value = edits[i].first->text();
            if (edits[i].second)
                report.searchFields[i].value2 = edits[i].second->text();
        }
        if (const QString error = reportSearchError(report); !error.isEmpty()) {
            report.searchFields = kept;
            MessageDlg(error, mtWarning, mbOK);
            return;
        }
        dialog.accept();
    });
    return ExecModal(dialog) == QDialog::Accepted;
}
