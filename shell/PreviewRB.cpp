/*
 * Shows a report in a preview and returns to the calling tab when it closes. The first show runs
 * FormShow, which creates the preview, sets up the report and generates it after the search
 * dialog; the report must therefore be set before that show. Both ways of closing end in
 * PreviewClose.
 */
#include "shell/PreviewRB.h"

#include "platform/report/ui/ReportPreview.h"
#include "platform/report/ui/ReportSearchDialog.h"
#include "shell/ReportDelivery.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TPreviewRBForm::TPreviewRBForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TPreviewRBForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TPreviewRBForm::~TPreviewRBForm() {
    FormDestroy();
}

void TPreviewRBForm::showEvent(QShowEvent *event) {
    TScreenBase::showEvent(event);
    if (!Preview_)
        FormShow();
}

void TPreviewRBForm::FormShow() {
    if (Preview_)
        return;
    // Set before the search dialog opens, so another show event during it finds Preview_ and does
    // not start a second run.
    Preview_ = new ReportPreview(this);
    layout()->addWidget(Preview_);
    connect(Preview_, &ReportPreview::closeRequested, this, &TPreviewRBForm::PreviewClose);
    if (!RptObj_)
        return;
    Report *report = RptObj_;
    // The lambda holds the plain report pointer, so the report must outlive the preview.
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
    // Resets Busy_ on every way out, also when the search or the generating throws.
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{Busy_};
    if (showReportSearchDialog(*report, this))
        Preview_->generate();
}

void TPreviewRBForm::FormDestroy() {
    delete Preview_;
    // FormDestroy can be called before the destructor; the null makes the second delete do
    // nothing.
    Preview_ = nullptr;
}

void TPreviewRBForm::closeEvent(QCloseEvent *event) {
    // The tab's own close button closes the form: the same way back as the preview's Close.
    event->accept();
    PreviewClose();
}

void TPreviewRBForm::PreviewClose() {
    // Copied before OnHide lets the host clean up; the QPointer turns null if the calling tab is
    // deleted meanwhile.
    const QPointer<QWidget> callee = CalleeTab_;
    hide();
    if (OnHide)
        OnHide(this);
    // A screen closed meanwhile leaves its tab hidden until the next screen frees it: not the way back.
    if (!callee || !ReportPageControl)
        return;
    const int index = ReportPageControl->indexOf(callee);
    if (index >= 0 && ReportPageControl->isTabVisible(index))
        ReportPageControl->setCurrentIndex(index);
}
