#pragma once
// The report preview: a widget that sits in a tab and shows rendered pages with zoom (percent, page
// width, whole page), single or continuous pages, text search, print, export and mail. It borrows the
// Report (the caller owns it and keeps it alive while the preview shows it); generate() renders it once,
// guarded against a second render while one runs. Mail hands a PDF of the report to whoever listens
// to mailRequested(); the preview does not send mail itself. A click on a drill-down component opens or
// closes its sub-report and renders the report again on the same page. Main thread only.

#include "platform/report/DisplayList.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;
class ReportPreviewCanvas;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    void setReport(Report *report);
    Report *report() const { return report_; }
    // Renders the report into the preview; ReportError propagates to the caller. Returns false when a
    // render is already running.
    bool generate();
    void setRendered(RenderedReport rendered);
    const RenderedReport &rendered() const { return rendered_; }

    int pageCount() const { return int(rendered_.pages.size()); }
    int currentPage() const { return current_; }
    void setCurrentPage(int index);

    enum class ZoomMode { Percent, PageWidth, WholePage };
    void setZoom(int percent);
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return zoomMode_; }
    double zoomFactor() const;  // 1.0 = 100 %

    void setSinglePage(bool single);
    // Hosts that offer no mail (the designer) hide the mail command.
    void setMailAvailable(bool available);
    bool singlePage() const { return single_; }

    // Finds the next page item holding text (case-insensitive), after the last match unless fromStart;
    // shows its page and marks it. Returns false when there is none further.
    bool findText(const QString &text, bool fromStart = false);
    QRectF foundRect() const { return found_; }  // millimetres on currentPage(), empty when nothing found

    // Prints with the report's printer settings (dialog when the report asks for one, never under browser
    // remoting; it offers the current page); false when cancelled.
    bool print();

    // The drill-down key of what is printed at a point (millimetres) of a page; empty when none.
    QString drillDownAt(int page, QPointF mm) const;
    // Opens or closes that drill-down and renders again, staying on the page shown.
    void toggleDrillDown(const QString &key);
    // Writes the report to a file of a file device.
    void exportTo(ReportDevice device, const QString &path);
    // Writes a PDF named after the mail attachment or the document into a folder of its own that only the
    // user can read (the file too), and emits mailRequested with its path. A receiver that is done with it
    // may remove the file; the folder, with what is left in it, goes at the next mail or with the preview.
    QString prepareMail();

signals:
    void mailRequested(const QString &pdfPath);
    void closeRequested();
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A fitted zoom follows the view's own size, which is laid out after the preview's.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ReportPreviewCanvas;
    void buildToolBar();
    void refresh();
    void exportWithDialog(ReportDevice device);
    void scrollToCurrent();
    QString exportBaseName() const;

    Report *report_ = nullptr;
    RenderedReport rendered_;
    bool busy_ = false;
    int current_ = 0;
    int percent_ = 100;
    ZoomMode zoomMode_ = ZoomMode::Percent;
    bool single_ = false;
    QString lastSearch_;
    int searchPage_ = 0;
    int searchItem_ = -1;
    QRectF found_;

    QToolBar *toolBar_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
    QLabel *pageLabel_ = nullptr;
    QLineEdit *searchEdit_ = nullptr;
    QAction *singleAction_ = nullptr;
    QAction *mailAction_ = nullptr;
    bool mailAvailable_ = true;
    std::unique_ptr<QTemporaryDir> mailFolder_;
    QScrollArea *scroll_ = nullptr;
    ReportPreviewCanvas *canvas_ = nullptr;
};
