#pragma once
// The report preview form that a main-window tab holds (ShowReportPreviewTab puts it there). It borrows
// the report (RptObj: owned by its data module or screen, never freed here), prepares it for previewing
// when first shown (page width, continuous or single pages, mail, text search, the printer dialog
// choice), asks for the report's search fields and generates the report once into its preview; a
// cancelled search leaves the preview empty. Closing the preview, by its Close or by closing the form,
// hides the form (OnHide frees the tab) and brings back CalleeTab when that tab is still open and shown.
// Main thread only.

#include "platform/report/Report.h"
#include "shell/ScreenBase.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ReportPreview;

class TPreviewRBForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TPreviewRBForm(QWidget *parent = nullptr);
    ~TPreviewRBForm() override;

    Report *RptObj() const { return RptObj_; }
    void SetRptObj(Report *report) { RptObj_ = report; }
    QWidget *CalleeTab() const { return CalleeTab_; }
    void SetCalleeTab(QWidget *tab) { CalleeTab_ = tab; }
    int CalleeTabIndex() const { return CalleeTabIndex_; }
    void SetCalleeTabIndex(int index) { CalleeTabIndex_ = index; }
    bool SinglePageOnly() const { return SinglePageOnly_; }
    void SetSinglePageOnly(bool single) { SinglePageOnly_ = single; }

    // The preview object: made by FormShow, freed with the form; null before the first show.
    ReportPreview *Preview() const { return Preview_; }
    // The host's tab clean-up, run when the preview closes.
    std::function<void(TPreviewRBForm *)> OnHide;

    // Builds the preview and generates the report; runs once, on the first show (the host calls it
    // itself when its page control is not on screen). Report-engine errors propagate.
    void FormShow();
    void FormDestroy();
    // The preview's close command.
    void PreviewClose();

protected:
    void showEvent(QShowEvent *event) override;
    // Closing the form (its tab's close button) is the preview's Close.
    void closeEvent(QCloseEvent *event) override;

private:
    Report *RptObj_ = nullptr;
    QPointer<QWidget> CalleeTab_;
    int CalleeTabIndex_ = -1;
    bool SinglePageOnly_ = false;
    ReportPreview *Preview_ = nullptr;
    bool Busy_ = false;
};
