/*
 * Builds the attachment editor, the attachment list and the PDF viewer, and carries a chosen
 * attachment from its row to the screen. The editor and the list each own a data object that their
 * grid is bound to; its View writes the file and returns a result, which PresentViewResult turns
 * into a viewer tab, a message or nothing. The viewer takes its file from its hint when it is
 * first shown, or else offers the PDF files of the user's folder. The list and the viewer load on
 * their first show, the editor in its constructor.
 */
#include "shell/Documents.h"

#include "platform/data/ExceptionText.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/Main.h"
#include "shell/ScreenParts.h"
#include "shell/TarvenMenus.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#ifdef MOLVO_HAVE_PDF
#include <QPdfDocument>
#include <QPdfView>
#endif

namespace {

// Two semicolons separate the entries of a Qt file filter; the dialog starts with the first one,
// so PDF files are offered by default.
const QString kAttachFilter = QStringLiteral(
    "PDF Files (*.pdf);;Word Files (*.doc *.docx);;Text Files (*.txt *.rtf);;Excel Files (*.xls *.xlsx "
    "*.xlsm);;"
    "Image Files (*.jpg *.tiff *.png *.jpeg)");

// Asked anew at each use, so a folder set after a screen was built still counts. The file dialogs
// and the viewer's list share it and must agree on it.
QString userFolder() {
    return UserDocumentsFolder.isEmpty() ? QDir::homePath() : UserDocumentsFolder;
}

}  // namespace

// ==== attachment editor
// =====================================================================================

TDocumentsForm::TDocumentsForm(const TDocumentOwner &owner, QWidget *parent) : QDialog(parent), data(owner) {
    setObjectName(QStringLiteral("TDocumentsForm"));
    setWindowTitle(QStringLiteral("Documents"));
    resize(900, 420);
    auto *layout = new QVBoxLayout(this);
    grdDocuments = new DataGrid(this);
    grdDocuments->setObjectName(QStringLiteral("grdDocuments"));
    // Only the grid is bound here; the records arrive with data.Open() at the end, when the
    // columns and their lookup lists are in place.
    grdDocuments->setDataSource(&data.dsDocuments);
    grdDocuments->addColumn(QStringLiteral("ATTACH_FILENAME"), QStringLiteral("Attachment")).readOnly = true;
    grdDocuments->addColumn(QStringLiteral("ATTACH_NAME"), QStringLiteral("Document Name"));
    grdDocuments->addColumn(QStringLiteral("ISSUE_DATE"), QStringLiteral("Issue date"));
    grdDocuments->addColumn(QStringLiteral("EXPIRY_DATE"), QStringLiteral("Expiry Date"));
    grdDocuments->addColumn(QStringLiteral("REMIND_DAYS"), QStringLiteral("Reminder days"));
    GridColumn &group = grdDocuments->addColumn(QStringLiteral("GROUPID"), QStringLiteral("Group"));
    group.editor = ColumnEditor::Lookup;
    group.lookupList = &data.cdsGroups;
    group.lookupKeyField = QStringLiteral("GROUPID");
    group.lookupListFields = QStringLiteral("GROUPID");
    GridColumn &user = grdDocuments->addColumn(QStringLiteral("USERID"), QStringLiteral("User"));
    // This column has two lists: cdsUsers is the lookup list, and cdsGroupUsers the one offered
    // while editing. beforeEdit reloads the second list each time, so that the choice follows the
    // current row.
    user.editor = ColumnEditor::Lookup;
    user.lookupList = &data.cdsUsers;
    user.lookupKeyField = QStringLiteral("USERID");
    user.lookupListFields = QStringLiteral("USERID");
    user.lookupEditList = &data.cdsGroupUsers;
    user.beforeEdit = [this] { data.OpenGroupUsers(); };
    // A user's own documents need no group or user to be assigned. The visibility is set before
    // columnsChanged(), which tells the grid about the finished columns.
    const bool userDocuments = owner.kind == TDocumentOwner::User;
    group.visible = !userDocuments;
    user.visible = !userDocuments;
    grdDocuments->columnsChanged();
    grdDocuments->setEditable(true);
    layout->addWidget(grdDocuments, 1);
    auto *buttons = new QHBoxLayout;
    auto *attach =
        GuardedButton(this, "btnAttach", QStringLiteral("Attach Document"), [this] { AttachClick(); });
    auto *view = GuardedButton(this, "btnView", QStringLiteral("View Document"), [this] { ViewClick(); });
    btnAdd = GuardedButton(this, "btnAdd", QStringLiteral("Add"), [this] { btnAddClick(); });
    btnDelete = GuardedButton(this, "btnDelete", QStringLiteral("Delete"), [this] { btnDeleteClick(); });
    btnClose = GuardedButton(this, "btnClose", QStringLiteral("&Close"), [this] { btnCloseClick(); });
    for (QPushButton *b : {attach, view, btnAdd, btnDelete}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // Kept as a replaceable function so that AttachClick can run without a real dialog. An empty
    // string means that the user cancelled.
    OpenDialog = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Attach Document"), userFolder(),
                                            kAttachFilter);
    };
    // An exception from here leaves the constructor; ShowDocuments builds the form inside
    // RunHandler for that reason.
    data.Open();
}

TDocumentsForm::~TDocumentsForm() = default;

// The row is added before the file is chosen. When the chooser is cancelled, the row stays as it
// is and btnCloseClick decides about it.
void TDocumentsForm::btnAddClick() {
    data.Add();
    AttachClick();
    grdDocuments->setFocus();
}

void TDocumentsForm::AttachClick() {
    // A file needs a row to go into. A row still being entered counts as one even if the set
    // reports itself empty, so Add followed by Attach does not start a second row.
    if (data.cdsDocuments.IsEmpty() && !data.cdsDocuments.IsEditing())
        data.Add();
    const QString path = OpenDialog ? OpenDialog() : QString();
    if (path.isEmpty())
        return;
    // Attach works on the current row, and Save follows at once, so a chosen file does not wait
    // for the editor to be closed.
    data.Attach(path);
    data.Save();
}

// Changes still being edited are saved first, so that View does not work on a row with pending
// input. With the result Nothing the editor stays open; any other result, a failed opening
// included, closes it after it has been presented.
void TDocumentsForm::ViewClick() {
    if (data.cdsDocuments.IsEditing())
        data.Save();
    LastView = data.View(LastViewPath);
    if (LastView == TViewResult::Nothing)
        return;
    PresentViewResult(LastView, LastViewPath);
    // The editor is modal and would block the main window, where a PDF has just been opened as a
    // tab, so it gives way.
    accept();
}

void TDocumentsForm::btnDeleteClick() {
    // Tested before the question, so that the user is not asked to confirm deleting nothing.
    if (data.cdsDocuments.IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Delete Record?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    data.Delete();
}

void TDocumentsForm::btnCloseClick() {
    // A row in editing is kept only if it has a document name. One whose ATTACH_NAME is empty or
    // just spaces is cancelled, which drops a row that was added and then abandoned.
    if (data.cdsDocuments.IsEditing() &&
        !data.cdsDocuments.FieldByName(QStringLiteral("ATTACH_NAME")).AsString().trimmed().isEmpty())
        data.Save();
    else if (data.cdsDocuments.IsEditing())
        data.cdsDocuments.Cancel();
    accept();
}

void PresentViewResult(TViewResult result, const QString &path) {
    switch (result) {
        case TViewResult::PdfViewer:
            // The viewer is a tab and needs the main window; without one the file goes to the
            // desktop's own program, and only a failure there is reported.
            if (MainForm) {
                // CreateForm takes neither a caption nor a form number, so these two globals carry
                // them and must be set before the call. The path goes along as the last argument.
                ActiveMenuCaption = QFileInfo(path).fileName();
                ActiveMenuTag = 417;
                MainForm->CreateForm(QStringLiteral("TPDFViewerForm"), MainForm, path);
                ActiveMenuTag = 0;  // the next screen opened by no menu item does not get the viewer's rights
            } else if (!ShellOpenFile(path)) {
                MessageDlg(QStringLiteral("The file %1 could not be opened.").arg(path), mtWarning, mbOK);
            }
            break;
        case TViewResult::SavedOnly:
            MessageDlg(QStringLiteral("This kind of file is not opened by the program. It was saved as %1.")
                           .arg(path),
                       mtInformation, mbOK);
            break;
        case TViewResult::NotOpened:
            MessageDlg(QStringLiteral("The file %1 could not be opened.").arg(path), mtWarning, mbOK);
            break;
        // Opened needs no message because the file is already on screen. There is no default
        // label, so a compiler that checks enum switches can point out a result added later.
        case TViewResult::Opened:
        case TViewResult::Nothing:
            break;
    }
}

void ShowDocuments(const TDocumentOwner &owner, QWidget *ownerForm) {
    // Declared outside the lambda so that the form outlives RunHandler. If building it fails,
    // RunHandler returns false and no half-built editor is shown. The pointer frees the form on
    // return, although it also has a parent.
    std::unique_ptr<TDocumentsForm> form;
    if (!RunHandler([&] { form = std::make_unique<TDocumentsForm>(owner, ownerForm); }))
        return;
    ExecModal(*form);
}

// This and the following wrappers differ only in the TDocumentOwner they build; the owner decides
// which attachments the editor works on.
void ShowPartyDocuments(const QString &acCode, QWidget *ownerForm) {
    ShowDocuments(TDocumentOwner::party(acCode), ownerForm);
}

void ShowProductDocuments(qint64 prodKey, QWidget *ownerForm) {
    ShowDocuments(TDocumentOwner::product(prodKey), ownerForm);
}

void ShowUserDocuments(const QString &userId, QWidget *ownerForm) {
    ShowDocuments(TDocumentOwner::user(userId), ownerForm);
}

void ShowVoucherDocuments(int tranCode, qint64 tranNo, const QString &acCode, QWidget *ownerForm) {
    ShowDocuments(TDocumentOwner::voucher(tranCode, tranNo, acCode), ownerForm);
}

void ShowVoucherOrJobDocuments(int tranCode, qint64 tranNo, const QString &acCode, QWidget *ownerForm,
                               const QString &jobNo) {
    ShowDocuments(TDocumentOwner::voucherOrJob(tranCode, tranNo, acCode, jobNo), ownerForm);
}

// ==== document list
// =========================================================================================

TDocumentViewForm::TDocumentViewForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TDocumentViewForm"));
    setWindowTitle(QStringLiteral("Document View"));
    auto *layout = new QVBoxLayout(this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("Search"));
    layout->addWidget(edtSearch);
    grdDocuments = new DataGrid(this);
    grdDocuments->setObjectName(QStringLiteral("grdDocuments"));
    // No records are loaded here; showEvent opens them, so building the tab stays cheap and a
    // database error does not come out of the constructor.
    grdDocuments->setDataSource(&data.dsAll);
    grdDocuments->addColumn(QStringLiteral("ATTACH_FILENAME"), QStringLiteral("View")).readOnly = true;
    grdDocuments->addColumn(QStringLiteral("ATTACH_NAME"), QStringLiteral("Attachment Name")).readOnly = true;
    grdDocuments->addColumn(QStringLiteral("ISSUE_DATE"), QStringLiteral("Issued on")).readOnly = true;
    grdDocuments->addColumn(QStringLiteral("EXPIRY_DATE"), QStringLiteral("Expiry date")).readOnly = true;
    layout->addWidget(grdDocuments, 1);
    auto *buttons = new QHBoxLayout;
    auto *view = GuardedButton(this, "btnView", QStringLiteral("View"), [this] { ViewCurrent(); });
    btnClose = GuardedButton(this, "btnClose", QStringLiteral("Close"), [this] { close(); });
    buttons->addWidget(view);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // GuardedButton takes care of the button's handler, but this signal is connected directly, so
    // it needs its own RunHandler around ViewCurrent.
    connect(grdDocuments, &DataGrid::rowDoubleClicked, this,
            [this](int) { RunHandler([this] { ViewCurrent(); }); });
    connect(edtSearch, &QLineEdit::textChanged, this,
            [this](const QString &text) { grdDocuments->incrementalSearch(text); });
    auto *down = new QAction(this);
    // Down moves from the search box into the grid at the row the search found. The widget context
    // limits the shortcut to the box; a wider one would also take the key from the grid, where it
    // moves between rows.
    down->setShortcut(Qt::Key_Down);
    down->setShortcutContext(Qt::WidgetShortcut);
    edtSearch->addAction(down);
    connect(down, &QAction::triggered, this, [this] { grdDocuments->setFocus(); });
}

TDocumentViewForm::~TDocumentViewForm() = default;

void TDocumentViewForm::showEvent(QShowEvent *event) {
    TScreenBase::showEvent(event);
    // A tab is shown again each time the user returns to it, but the list is loaded once. The flag
    // is set before the load, so a failed load is not repeated at every tab change.
    if (opened_)
        return;
    opened_ = true;
    RunHandler([this] { data.Open(); });
}

// Unlike the editor, the list stays open afterwards. Nothing needs no test here, since
// PresentViewResult ignores it.
void TDocumentViewForm::ViewCurrent() {
    QString path;
    const TViewResult result = data.View(path);
    PresentViewResult(result, path);
}

// ==== PDF viewer
// ============================================================================================

struct TPDFViewerForm::Viewer {
#ifdef MOLVO_HAVE_PDF
    // Defined here so that the header needs no Qt PDF types; without the PDF module the struct is
    // empty. The document is held by value, while the view is a child widget of the form.
    QPdfDocument document;
    QPdfView *view = nullptr;
#endif
};

TPDFViewerForm::TPDFViewerForm(QWidget *parent) : TScreenBase(parent), viewer_(std::make_unique<Viewer>()) {
    setObjectName(QStringLiteral("TPDFViewerForm"));
    setWindowTitle(QStringLiteral("PDF Viewer"));
    auto *layout = new QHBoxLayout(this);
    lstFiles = new QListWidget(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setMaximumWidth(260);
    layout->addWidget(lstFiles);
    auto *right = new QVBoxLayout;
    auto *bar = new QHBoxLayout;
    // A cancelled dialog gives an empty path and leaves the document on display as it was.
    btnOpen = GuardedButton(this, "btnOpen", QStringLiteral("Open"), [this] {
        const QString path = OpenDialog ? OpenDialog() : QString();
        if (!path.isEmpty())
            LoadFile(path);
    });
    btnPrint = GuardedButton(this, "btnPrint", QStringLiteral("&Print"), [this] {
#ifdef MOLVO_HAVE_PDF
        // Without a loaded document the page count is not positive, and no empty print job is
        // started.
        if (viewer_->document.pageCount() <= 0)
            return;
        QPrinter printer(QPrinter::HighResolution);
        // In a browser session the print dialog is skipped and the printer's default settings are
        // used.
        if (!WebRemoting::isActive()) {
            QPrintDialog dialog(&printer, this);
            if (ExecModal(dialog) != QDialog::Accepted)
                return;
        }
        QPainter painter(&printer);
        for (int i = 0; i < viewer_->document.pageCount(); ++i) {
            // A painter starts on the first page by itself, so a new page is begun only before the
            // later ones: three pages make two newPage calls.
            if (i > 0)
                printer.newPage();
            const QRect area = painter.viewport();
            // Rendered at the size of the page area in printer pixels, so that drawing does not
            // scale a coarser picture up.
            const QImage image = viewer_->document.render(i, area.size());
            painter.drawImage(area, image);
        }
#endif
    });
    btnClose = GuardedButton(this, "btnClose", QStringLiteral("Close"), [this] { close(); });
    lblStatus = new QLabel(this);
    bar->addWidget(btnOpen);
    bar->addWidget(btnPrint);
    bar->addWidget(lblStatus, 1);
    bar->addWidget(btnClose);
    right->addLayout(bar);
#ifdef MOLVO_HAVE_PDF
    viewer_->view = new QPdfView(this);
    viewer_->view->setDocument(&viewer_->document);
    viewer_->view->setPageMode(QPdfView::PageMode::MultiPage);
    right->addWidget(viewer_->view, 1);
#else
    right->addStretch(1);
#endif
    layout->addLayout(right, 1);
    // The list holds bare file names, so the folder is put in front again before loading.
    connect(lstFiles, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { LoadFile(QDir(userFolder()).filePath(item->text())); });
    OpenDialog = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open"), userFolder(),
                                            QStringLiteral("PDF Files (*.pdf)"));
    };
}

// Defaulted here and not in the header, because unique_ptr can destroy a Viewer only where its
// definition is known.
TPDFViewerForm::~TPDFViewerForm() = default;

// Cleared first, so LoadedFile() is empty after a failure and does not name the previous file.
bool TPDFViewerForm::LoadFile(const QString &path) {
    loaded_.clear();
#ifdef MOLVO_HAVE_PDF
    if (viewer_->document.load(path) != QPdfDocument::Error::None) {
        lblStatus->setText(QStringLiteral("The file %1 cannot be shown.").arg(QFileInfo(path).fileName()));
        return false;
    }
    loaded_ = path;
    lblStatus->setText(QFileInfo(path).fileName());
    return true;
#else
    // Without the PDF module the desktop's viewer shows it.
    if (!ShellOpenFile(path))
        return false;
    loaded_ = path;
    return true;
#endif
}

void TPDFViewerForm::showEvent(QShowEvent *event) {
    TScreenBase::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // Despite its name, mode holds a file path. If the file exists, it is shown alone, without the
    // list; an empty hint or a vanished file falls through to the folder's PDF files, sorted by
    // name.
    const QString mode = hintOf(this);
    if (!mode.isEmpty() && QFileInfo::exists(mode)) {
        lstFiles->hide();
        LoadFile(mode);
        return;
    }
    const QStringList files =
        QDir(userFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    lstFiles->addItems(files);
}
