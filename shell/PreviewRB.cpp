#include "shell/PreviewRB.h"

#include "platform/report/ReportPreview.h"
#include "platform/report/ReportSearch.h"
#include "shell/ReportOutput.h"

#include <QTabWidget>
#include <QVBoxLayout>

TPreviewRBForm::TPreviewRBForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TPreviewRBForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TPreviewRBForm::~TPreviewRBForm() {
    FormDestroy();
}

void TPreviewRBForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!Preview_)
        FormShow();
}

void TPreviewRBForm::FormShow() {
    if (Preview_)
        return;
    Preview_ = new ReportPreview(this);
    layout()->addWidget(Preview_);
    connect(Preview_, &ReportPreview::closeRequested, this, &TPreviewRBForm::PreviewClose);
    if (!RptObj_)
        return;
    Report *report = RptObj_;
    connect(Preview_, &ReportPreview::mailRequested, this,
            [report](const QString &path) { MailReportFromPreview(report, path); });
    report->allowPrintToFile = true;
    report->previewZoom = 100;
    report->previewPageWidth = true;
    report->singlePageOnly = SinglePageOnly_;
    report->email.enabled = true;
    report->showSearchDialog = true;
    report->textSearch = true;
    report->showPrintDialog = ReportShowPrintDialog;
    Preview_->setReport(report);
    if (Busy_)
        return;
    Busy_ = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{Busy_};
    if (showReportSearchDialog(*report, this))
        Preview_->generate();
}

void TPreviewRBForm::FormDestroy() {
    delete Preview_;
    Preview_ = nullptr;
}

void TPreviewRBForm::PreviewClose() {
    const QPointer<QWidget> callee = CalleeTab_;
    hide();
    if (OnHide)
        OnHide(this);
    if (callee && ReportPageControl && ReportPageControl->indexOf(callee) >= 0)
        ReportPageControl->setCurrentWidget(callee);
}
