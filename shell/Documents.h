#pragma once
// The attachment screens: the editor TDocumentsForm (modal, one owner's attachments), the list of all
// attachments TDocumentViewForm (a tab) and the PDF viewer TPDFViewerForm (a tab). The rules are
// TDocumentsData (shell/core/Attachments.h); these build, bind and call.

#include "shell/ScreenBase.h"
#include "shell/core/Attachments.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class DataGrid;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TDocumentsForm : public QDialog {
    Q_OBJECT
public:
    TDocumentsForm(const TDocumentOwner &owner, QWidget *parent = nullptr);
    ~TDocumentsForm() override;

    void btnAddClick();
    void AttachClick();
    void ViewClick();
    void btnDeleteClick();
    void btnCloseClick();

    TDocumentsData data;
    DataGrid *grdDocuments = nullptr;
    QPushButton *btnAdd = nullptr, *btnDelete = nullptr, *btnClose = nullptr;
    // The file chooser of Attach (tests answer it); returns the chosen path or "".
    std::function<QString()> OpenDialog;
    // What the last View did and the file it wrote (tests read them).
    TViewResult LastView = TViewResult::Nothing;
    QString LastViewPath;
};

// Shows the editor modally for the owner; freed when it closes.
void ShowDocuments(const TDocumentOwner &owner, QWidget *ownerForm = nullptr);
void ShowPartyDocuments(const QString &acCode, QWidget *ownerForm = nullptr);
void ShowProductDocuments(qint64 prodKey, QWidget *ownerForm = nullptr);
void ShowUserDocuments(const QString &userId, QWidget *ownerForm = nullptr);
void ShowVoucherDocuments(int tranCode, qint64 tranNo, const QString &acCode, QWidget *ownerForm = nullptr);
void ShowVoucherOrJobDocuments(int tranCode, qint64 tranNo, const QString &acCode, QWidget *ownerForm,
                               const QString &jobNo);

// Shows a written attachment as the result tells: a PDF in a viewer tab titled with its file name,
// a file that was only written is reported with its place.
void PresentViewResult(TViewResult result, const QString &path);

class TDocumentViewForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TDocumentViewForm(QWidget *parent = nullptr);
    ~TDocumentViewForm() override;
    void ViewCurrent();

    TDocumentListData data;
    QLineEdit *edtSearch = nullptr;
    DataGrid *grdDocuments = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool opened_ = false;
};

class TPDFViewerForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TPDFViewerForm(QWidget *parent = nullptr);
    ~TPDFViewerForm() override;
    bool LoadFile(const QString &path);
    QString LoadedFile() const { return loaded_; }

    QListWidget *lstFiles = nullptr;
    QPushButton *btnOpen = nullptr, *btnPrint = nullptr, *btnClose = nullptr;
    QLabel *lblStatus = nullptr;
    std::function<QString()> OpenDialog;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Viewer;
    std::unique_ptr<Viewer> viewer_;
    QString loaded_;
    bool shown_ = false;
};
