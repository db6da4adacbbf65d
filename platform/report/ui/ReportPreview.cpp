/*
 * Shows the pages of a rendered report, finds text on them, and passes them on for printing,
 * export or mail. generate() turns the borrowed report into rendered_, setRendered() resets the
 * page and search state, and refresh() brings the toolbar and the canvas in line with it. The
 * canvas keeps no copy: it reads rendered_, current_ and found_ through its back pointer.
 * Positions on a page are in millimetres and become pixels through zoomFactor() and pxPerMm().
 * Printing, export and mail send what is already in rendered_, whereas a drill-down click renders
 * the report again.
 */
#include "platform/report/ui/ReportPreview.h"

#include "platform/report/ReportDevices.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportPrint.h"
#include "platform/sys/Workstation.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Fitting depends on it too: zoomFactor() takes two gaps off the view before it fits a page, and
// updateSize() adds them around the pages.
constexpr int kGap = 12;  // pixels between and around pages
// A program that shows a preview prints and asks for search values through the windows of this library.
[[maybe_unused]] const bool kReportWindows = InstallReportWindows();
}  // namespace

// Paints the pages and turns mouse positions back into page positions. Its one field is the back
// pointer, so a change in the preview has to be followed by updateSize() or update() to be drawn.
class ReportPreviewCanvas : public QWidget {
public:
    // Made without a parent because QScrollArea::setWidget() takes ownership of it.
    explicit ReportPreviewCanvas(ReportPreview *preview) : QWidget(nullptr), preview_(preview) {
        // Qt then leaves the background alone, so paintEvent() has to fill the whole exposed area
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, move events arrive only while a button is held, and the hand cursor
        // over drill-down items would not appear.
        setMouseTracking(true);
    }

    // The page under a canvas point and the point in millimetres on it; -1 when between pages.
    int pageAt(QPoint pos, QPointF &mm) const {
        // The placing must match paintEvent() to the pixel, or a click would hit something other
        // than what is drawn there. At 96 dpi and 100 % a 210 mm page is int(793.7) = 793 pixels
        // wide; on a canvas of 817 pixels left is 12, so x = 390 gives (390 - 12) / 3.78, about
        // 100 mm.
        const auto &pages = preview_->rendered_.pages;
        const double scale = pxPerMm();
        for (const auto &[index, top] : layout()) {
            const DisplayPage &page = pages[size_t(index)];
            const int w = int(page.width * scale), h = int(page.height * scale);
            const int left = std::max(kGap, (width() - w) / 2);
            if (QRect(left, top, w, h).contains(pos)) {
                mm = QPointF((pos.x() - left) / scale, (pos.y() - top) / scale);
                return index;
            }
        }
        return -1;
    }

    // At 96 dpi this is 3.78 pixels per millimetre at 100 % and 7.56 at 200 %. It is worked out on
    // each call because a fitted zoom changes with the view's size and the current page.
    double pxPerMm() const { return preview_->zoomFactor() * logicalDpiX() / 25.4; }

    // Page indexes shown and the top of each, in canvas pixels.
    std::vector<std::pair<int, int>> layout() const {
        // Two pages of 297 mm at 96 dpi and 100 % are 1122 pixels high and get the tops 12 and 12
        // + 1122 + 12 = 1146. In single-page mode the list holds just the current page at top 12,
        // still with its real index, so callers must use that index and not the place in the list.
        std::vector<std::pair<int, int>> out;
        const auto &pages = preview_->rendered_.pages;
        int y = kGap;
        for (int i = 0; i < int(pages.size()); ++i) {
            if (preview_->single_ && i != preview_->current_)
                continue;
            out.emplace_back(i, y);
            y += int(pages[i].height * pxPerMm()) + kGap;
        }
        return out;
    }

    // The widest page shown sets the width, and the bottom of the last one plus a gap sets the
    // height: 1146 + 1122 + 12 = 2280 for the two pages in layout(). Without pages the canvas
    // shrinks to 24 by 24 pixels.
    void updateSize() {
        const auto &pages = preview_->rendered_.pages;
        double width = 0;
        int height = kGap;
        for (const auto &[index, top] : layout()) {
            width = std::max(width, pages[index].width * pxPerMm());
            height = top + int(pages[index].height * pxPerMm()) + kGap;
        }
        resize(int(width) + 2 * kGap, std::max(height, kGap * 2));
        // Needed besides resize(), which repaints nothing when the size stays the same, as after a
        // new search match or a new render of equal pages.
        update();
    }

    // Gives 0 for a page that is not laid out, as when there are no pages; scrollToCurrent() cuts
    // the negative value that follows from it off at 0.
    int topOf(int page) const {
        for (const auto &[index, top] : layout())
            if (index == page)
                return top;
        return 0;
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter p(this);
        p.fillRect(event->rect(), palette().color(QPalette::Dark));
        const auto &pages = preview_->rendered_.pages;
        const double scale = pxPerMm();
        for (const auto &[index, top] : layout()) {
            const DisplayPage &page = pages[index];
            const int w = int(page.width * scale), h = int(page.height * scale);
            const int left = std::max(kGap, (width() - w) / 2);
            const QRect box(left, top, w, h);
            // Long reports stay quick to scroll because pages outside the exposed area are skipped
            // before their items are painted.
            if (!box.intersects(event->rect()))
                continue;
            p.fillRect(box.translated(3, 3), QColor(0, 0, 0, 60));
            p.fillRect(box, Qt::white);
            p.save();
            p.translate(left, top);
            // Items that reach over the edge of the sheet are cut there and do not run into the
            // gap or the next page. The save() and restore() pair keeps this clip and the shift
            // from reaching the next page in the loop.
            p.setClipRect(0, 0, w, h);
            paintDisplayPage(p, page, scale, preview_->zoomFactor());
            // Drawn after the page and half transparent, so the text stays readable below it.
            // found_ holds no page number; it is taken to lie on current_.
            if (index == preview_->current_ && !preview_->found_.isEmpty()) {
                const QRectF f = preview_->found_;
                p.fillRect(QRectF(f.x() * scale, f.y() * scale, f.width() * scale, f.height() * scale),
                           QColor(255, 230, 0, 110));
            }
            p.restore();
        }
    }

    void mousePressEvent(QMouseEvent *event) override {
        QPointF mm;
        const int page = pageAt(event->pos(), mm);
        // Other buttons and clicks between pages go to the base class, which leaves the event to
        // the parent widget.
        if (event->button() != Qt::LeftButton || page < 0)
            return QWidget::mousePressEvent(event);
        const QString key = preview_->drillDownAt(page, mm);
        if (!key.isEmpty())
            preview_->toggleDrillDown(key);
    }

    void mouseMoveEvent(QMouseEvent *event) override {
        QPointF mm;
        const int page = pageAt(event->pos(), mm);
        const bool link = page >= 0 && !preview_->drillDownAt(page, mm).isEmpty();
        setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

private:
    ReportPreview *preview_;
};

ReportPreview::ReportPreview(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar comes first and scroll_ is still null here, a case zoomFactor() answers with the
    // plain percentage. refresh() needs canvas_, so nothing in buildToolBar() may trigger it.
    buildToolBar();
    layout->addWidget(toolBar_);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    canvas_ = new ReportPreviewCanvas(this);
    scroll_->setWidget(canvas_);
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (single_)
            return;
        // The page at the top of the view becomes the current one.
        const auto pages = canvas_->layout();
        // Tops ascend, so the last one that passes the test wins: the page that has reached the
        // upper third of the view. With a view 900 pixels high and tops 12 and 1146, the second
        // page takes over at a bar value of 1146 - 300 = 846.
        int page = current_;
        for (const auto &[index, top] : pages)
            if (top <= value + scroll_->viewport()->height() / 3)
                page = index;
        if (page != current_) {
            current_ = page;
            refresh();
        }
    });
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->addAction(tr("Print"), this, [this] { print(); });
    auto *exportButton = new QToolButton(toolBar_);
    exportButton->setText(tr("Export"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(exportButton);
    menu->addAction(tr("PDF file"), this, [this] { exportWithDialog(ReportDevice::Pdf); });
    menu->addAction(tr("Excel file"), this, [this] { exportWithDialog(ReportDevice::Xlsx); });
    menu->addAction(tr("RTF file"), this, [this] { exportWithDialog(ReportDevice::Rtf); });
    menu->addAction(tr("Text file"), this, [this] { exportWithDialog(ReportDevice::Text); });
    exportButton->setMenu(menu);
    toolBar_->addWidget(exportButton);
    mailAction_ = toolBar_->addAction(tr("E-mail"), this, [this] { prepareMail(); });
    toolBar_->addSeparator();
    // The page buttons pass their target unchecked and are not disabled at the ends;
    // setCurrentPage() clamps it, so Previous on the first page asks for -1 and gets 0.
    toolBar_->addAction(tr("First"), this, [this] { setCurrentPage(0); });
    toolBar_->addAction(tr("Previous"), this, [this] { setCurrentPage(current_ - 1); });
    pageLabel_ = new QLabel(toolBar_);
    pageLabel_->setMinimumWidth(90);
    pageLabel_->setAlignment(Qt::AlignCenter);
    toolBar_->addWidget(pageLabel_);
    toolBar_->addAction(tr("Next"), this, [this] { setCurrentPage(current_ + 1); });
    toolBar_->addAction(tr("Last"), this, [this] { setCurrentPage(pageCount() - 1); });
    toolBar_->addSeparator();
    // Starts from the zoom in effect, so it also works from a fitted one: a factor of 1.375
    // becomes 137 - 25 = 112 % and the fit is left. From 25 % the result 0 is raised to 10 by
    // setZoom().
    toolBar_->addAction(tr("Zoom out"), this, [this] { setZoom(int(zoomFactor() * 100) - 25); });
    zoomBox_ = new QComboBox(toolBar_);
    zoomBox_->setEditable(true);
    for (int z : {25, 50, 75, 100, 125, 150, 200, 300, 400}) zoomBox_->addItem(QStringLiteral("%1 %").arg(z));
    zoomBox_->addItem(tr("Page width"));
    zoomBox_->addItem(tr("Whole page"));
    // textActivated fires on the user's choice and not on setEditText(), so refresh() can write
    // the box without setting the zoom again. The digits are picked out of the text, "150 %"
    // giving 150; a text without digits gives 0 and changes nothing.
    connect(zoomBox_, &QComboBox::textActivated, this, [this](const QString &text) {
        if (text == tr("Page width"))
            setZoomMode(ZoomMode::PageWidth);
        else if (text == tr("Whole page"))
            setZoomMode(ZoomMode::WholePage);
        else if (const int z = QString(text).remove(QRegularExpression(QStringLiteral("[^0-9]"))).toInt();
                 z > 0)
            setZoom(z);
    });
    toolBar_->addWidget(zoomBox_);
    toolBar_->addAction(tr("Zoom in"), this, [this] { setZoom(int(zoomFactor() * 100) + 25); });
    singleAction_ = toolBar_->addAction(tr("Single page"));
    singleAction_->setCheckable(true);
    connect(singleAction_, &QAction::toggled, this, [this](bool on) { setSinglePage(on); });
    toolBar_->addSeparator();
    searchEdit_ = new QLineEdit(toolBar_);
    searchEdit_->setPlaceholderText(tr("Find text"));
    searchEdit_->setMaximumWidth(200);
    connect(searchEdit_, &QLineEdit::returnPressed, this, [this] { findText(searchEdit_->text()); });
    toolBar_->addWidget(searchEdit_);
    toolBar_->addAction(tr("Find next"), this, [this] { findText(searchEdit_->text()); });
    toolBar_->addSeparator();
    toolBar_->addAction(tr("Close"), this, [this] { emit closeRequested(); });
}

// Takes over settings and renders nothing: pages already shown stay until generate() or
// setRendered() replaces them, and the refresh there also applies the zoom set here. A previewZoom
// of 0 becomes 10 % and 1000 becomes 800 %. Null just drops the report.
void ReportPreview::setReport(Report *report) {
    report_ = report;
    if (report_) {
        setSinglePage(report_->singlePageOnly);
        percent_ = std::clamp(report_->previewZoom, 10, 800);
        zoomMode_ = report_->previewPageWidth ? ZoomMode::PageWidth : ZoomMode::Percent;
        mailAction_->setEnabled(report_->email.enabled && mailAvailable_);
        searchEdit_->setEnabled(report_->textSearch);
    }
}

// Should a window opened during the render let events through, a second call ends at busy_. It
// also returns false when there is no report.
bool ReportPreview::generate() {
    if (busy_ || !report_)
        return false;
    busy_ = true;
    // Resets busy_ on every way out. If render() throws, the flag is cleared and the old pages
    // remain, because setRendered() has not been reached.
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{busy_};
    setRendered(ReportRenderer::render(*report_));
    return true;
}

void ReportPreview::setRendered(RenderedReport rendered) {
    rendered_ = std::move(rendered);
    // The old index may lie past the end of the new pages, and refresh() indexes with it, so it
    // has to be reset before that call. Clearing the search place makes the next findText() begin
    // at the first item even for the same text.
    current_ = 0;
    found_ = QRectF();
    searchItem_ = -1;
    searchPage_ = 0;
    refresh();
}

void ReportPreview::setCurrentPage(int index) {
    if (rendered_.pages.empty())
        return;
    index = std::clamp(index, 0, pageCount() - 1);
    // The mark belongs to the page it was found on; kept, it would be drawn at the same spot of
    // the new page.
    if (index != current_)
        found_ = QRectF();
    current_ = index;
    refresh();
    scrollToCurrent();
    emit pageChanged(current_);
}

// In the fitted modes the result depends on the current page's size, so current_ must be a valid
// index whenever there are pages. Without pages it falls back to percent_.
double ReportPreview::zoomFactor() const {
    if (zoomMode_ == ZoomMode::Percent || rendered_.pages.empty() || !scroll_)
        return percent_ / 100.0;
    const DisplayPage &page = rendered_.pages[size_t(current_)];
    const double dpmm = canvas_->logicalDpiX() / 25.4;
    const int scrollBar = scroll_->verticalScrollBar()->sizeHint().width();
    // Page width sets the scroll bar's width aside so the page still fits once the bar appears.
    // For a 210 by 297 mm page at 96 dpi in a view of 824 by 624 pixels with a 17 pixel bar, page
    // width gives 783 / 793.7 = 0.99, and whole page gives the smaller of 1.01 and 600 / 1122.5 =
    // 0.53.
    const double byWidth =
        (scroll_->viewport()->width() - 2 * kGap - (zoomMode_ == ZoomMode::PageWidth ? scrollBar : 0)) /
        (page.width * dpmm);
    if (zoomMode_ == ZoomMode::PageWidth)
        return std::max(0.1, byWidth);
    const double byHeight = (scroll_->viewport()->height() - 2 * kGap) / (page.height * dpmm);
    return std::max(0.1, std::min(byWidth, byHeight));
}

void ReportPreview::setZoom(int percent) {
    percent_ = std::clamp(percent, 10, 800);
    zoomMode_ = ZoomMode::Percent;
    refresh();
    scrollToCurrent();
}

void ReportPreview::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    refresh();
    scrollToCurrent();
}

void ReportPreview::setMailAvailable(bool available) {
    mailAvailable_ = available;
    mailAction_->setVisible(available);
    mailAction_->setEnabled(available && (!report_ || report_->email.enabled));
}

void ReportPreview::setSinglePage(bool single) {
    single_ = single;
    // When the call comes from setReport() or a host, the action has to follow; its signal is
    // blocked because toggled would call this method again. When the user toggled it, the states
    // already agree.
    if (singleAction_->isChecked() != single) {
        const QSignalBlocker block(singleAction_);
        singleAction_->setChecked(single);
    }
    refresh();
    scrollToCurrent();
}

// The common last step after a change of page, zoom or content. Callers set current_ and zoomMode_
// first, since the label, the zoom box and the canvas size are all derived from them here.
void ReportPreview::refresh() {
    pageLabel_->setText(rendered_.pages.empty() ? tr("No pages")
                                                : tr("Page %1 of %2").arg(current_ + 1).arg(pageCount()));
    if (zoomMode_ == ZoomMode::Percent)
        zoomBox_->setEditText(QStringLiteral("%1 %").arg(percent_));
    else
        zoomBox_->setEditText(zoomMode_ == ZoomMode::PageWidth ? tr("Page width") : tr("Whole page"));
    canvas_->updateSize();
}

void ReportPreview::scrollToCurrent() {
    // With a match, the value is chosen to put it about a third down the view. For a match 100 mm
    // down a page with top 1146, at 3.78 pixels per millimetre and a view 900 high, it is 1146 -
    // 12 + 377 - 300 = 1211.
    int top = canvas_->topOf(current_) - kGap;
    if (!found_.isEmpty())
        top += int(found_.top() * canvas_->pxPerMm()) - scroll_->viewport()->height() / 3;
    const QSignalBlocker block(scroll_->verticalScrollBar());
    scroll_->verticalScrollBar()->setValue(std::max(0, top));
}

void ReportPreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (zoomMode_ != ZoomMode::Percent)
        refresh();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && scroll_ && watched == scroll_->viewport() &&
        zoomMode_ != ZoomMode::Percent)
        refresh();
    return QWidget::eventFilter(watched, event);
}

bool ReportPreview::findText(const QString &text, bool fromStart) {
    if (text.isEmpty() || rendered_.pages.empty())
        return false;
    // A different text starts over, while the same text in other letter case carries on after the
    // last match.
    if (fromStart || text.compare(lastSearch_, Qt::CaseInsensitive) != 0) {
        searchPage_ = 0;
        searchItem_ = -1;
    }
    lastSearch_ = text;
    for (int p = searchPage_; p < pageCount(); ++p) {
        const auto &items = rendered_.pages[size_t(p)].items;
        // Only the page of the last match is entered in the middle; later pages start at item 0.
        // After a reset, searchItem_ is -1 and the first item is included.
        for (int i = p == searchPage_ ? searchItem_ + 1 : 0; i < int(items.size()); ++i) {
            const DisplayItem &item = items[size_t(i)];
            if (item.kind != DisplayItemKind::Text && item.kind != DisplayItemKind::RichText)
                continue;
            if (!item.text.contains(text, Qt::CaseInsensitive))
                continue;
            searchPage_ = p;
            searchItem_ = i;
            current_ = p;
            found_ = item.rect;
            refresh();
            scrollToCurrent();
            emit pageChanged(current_);
            return true;
        }
    }
    // searchPage_ and searchItem_ keep the last match, so the search does not wrap round: asking
    // again for the same text fails again until fromStart is set, the text changes or new pages
    // arrive.
    found_ = QRectF();
    canvas_->update();
    return false;
}

bool ReportPreview::print() {
    if (!report_)
        throw ReportError(QStringLiteral("The preview has no report to print"));
    Report &r = *report_;
    const ReportDevice device = r.deviceType;
    const bool dialog = r.showPrintDialog;
    r.deviceType = ReportDevice::Printer;
    if (WebRemoting::isActive())
        r.showPrintDialog = false;
    // The printer device and the suppressed dialog are meant for this one job. The destructor puts
    // the report's own values back after printing, cancelling or an exception alike.
    struct Restore {
        Report &r;
        ReportDevice device;
        bool dialog;
        ~Restore() {
            r.deviceType = device;
            r.showPrintDialog = dialog;
        }
    } restore{r, device, dialog};
    return sendToDevice(rendered_, r, this, current_);
}

QString ReportPreview::drillDownAt(int page, QPointF mm) const {
    if (page < 0 || page >= pageCount())
        return {};
    const auto &items = rendered_.pages[size_t(page)].items;
    // Searched from the end, so where drill-down items overlap, the one later in the page's list
    // wins.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (!it->drillDown.isEmpty() && it->rect.contains(mm))
            return it->drillDown;
    return {};
}

void ReportPreview::toggleDrillDown(const QString &key) {
    if (!report_ || key.isEmpty() || busy_)
        return;
    // Both are read before generate(), because setRendered() goes back to page 0 and a shorter
    // canvas can lower the bar's value. Closing a sub-report may leave fewer pages, hence the
    // clamp: page index 7 of a report that now has 5 pages becomes 4.
    const int page = current_;
    const int scroll = scroll_->verticalScrollBar()->value();
    report_->toggleDrillDown(key);
    generate();
    current_ = std::clamp(page, 0, std::max(0, pageCount() - 1));
    refresh();
    scroll_->verticalScrollBar()->setValue(scroll);
}

void ReportPreview::exportTo(ReportDevice device, const QString &path) {
    // A separate settings object leaves the borrowed report untouched and also works when none is
    // set. Of the report's settings only the PDF author and title are carried over.
    Report settings;
    if (report_) {
        settings.pdfAuthor = report_->pdfAuthor;
        settings.pdfTitle = report_->pdfTitle;
    }
    settings.deviceType = device;
    settings.textFileName = path;
    sendToDevice(rendered_, settings, this);
}

QString ReportPreview::exportBaseName() const {
    QString name = report_ && !report_->email.attachmentName.isEmpty() ? report_->email.attachmentName
                                                                       : rendered_.documentName;
    // Removes characters that Windows does not allow in file names: "Q1: North/South" becomes "Q1
    // NorthSouth". If nothing is left, the name is "Report".
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

void ReportPreview::exportWithDialog(ReportDevice device) {
    const QPair<QString, QString> f = {deviceFileExtension(device),
                                       device == ReportDevice::Xlsx   ? tr("Excel file (*.xlsx)")
                                       : device == ReportDevice::Rtf  ? tr("RTF file (*.rtf)")
                                       : device == ReportDevice::Text ? tr("Text file (*.txt)")
                                                                      : tr("PDF file (*.pdf)")};
    QString path = QFileDialog::getSaveFileName(this, tr("Export"), exportBaseName() + f.first, f.second);
    if (path.isEmpty())
        return;
    // A name typed without the extension gets it; the comparison ignores case, so "list.XLSX"
    // stays as it is.
    if (!path.endsWith(f.first, Qt::CaseInsensitive))
        path += f.first;
    exportTo(device, path);
}

QString ReportPreview::prepareMail() {
    QString name = exportBaseName();
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    // Not the shared temporary folder: a folder made for this copy, readable by the user alone.
    mailFolder_ =
        std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("molvo-mail-XXXXXX")));
    // Kept in a member because QTemporaryDir deletes its folder when destroyed; a local one would
    // take the PDF away before the caller could use the returned path.
    if (!mailFolder_->isValid())
        throw ReportError(QStringLiteral("The mail copy of the report cannot be written: %1")
                              .arg(mailFolder_->errorString()));
    // On a folder the execute right is what lets the owner open the files inside.
    QFile::setPermissions(mailFolder_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = mailFolder_->filePath(name);
    exportTo(ReportDevice::Pdf, path);
    // Set before the signal, so a receiver gets the file with its final permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    emit mailRequested(path);
    return path;
}
