/*
 * Builds on the master form to give transaction screens a print pair, a bold caption, an empty
 * panel and a popup entry for cloning. The constructor adds these to the toolbar and client area
 * the base has already made, then lets the dataset state set the buttons. Rights are tested at the
 * click by throwing, so a refusal reaches the user as a message. Grids registered with
 * PostLineWhenLeft share one focus watch, which posts a half-typed line once the focus has settled
 * elsewhere.
 */
#include "accounts/core/ui/BaseTrans.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QIcon printerIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);  // paper in
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(1, 6, 13, 6);  // body
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 7, 5);  // paper out
    return QIcon(pm);
}

}  // namespace

TBaseTransForm::TBaseTransForm(QWidget *parent) : TBaseMasterForm(parent) {
    btnDelete->setText(QStringLiteral("Cancel"));
    auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout());
    btnPrint = new QPushButton(QStringLiteral("&Print"), Panel1);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // The small direct-print button shows a printer: a second "&Print" caption cut to two letters
    // said nothing and shared Print's Alt+P, so that the key only moved between the two buttons.
    btnPrintDirect = new QPushButton(printerIcon(), QString(), Panel1);
    btnPrintDirect->setObjectName(QStringLiteral("btnPrintDirect"));
    btnPrintDirect->setMaximumWidth(28);
    // Counting from the delete button keeps the print pair directly to its right, wherever the
    // base puts that button.
    const int at = bar->indexOf(btnDelete) + 1;
    bar->insertWidget(at, btnPrint);
    bar->insertWidget(at + 1, btnPrintDirect);

    lblTranName = new QLabel(ClientArea);
    lblTranName->setObjectName(QStringLiteral("lblTranName"));
    QFont f = lblTranName->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    lblTranName->setFont(f);
    ClientLayout->addWidget(lblTranName);
    pnlTrans = new QWidget(ClientArea);
    pnlTrans->setObjectName(QStringLiteral("pnlTrans"));
    new QVBoxLayout(pnlTrans);
    pnlTrans->layout()->setContentsMargins(0, 0, 0, 0);
    ClientLayout->addWidget(pnlTrans, 1);

    CloneTransaction1 = PopupMenu->addAction(QStringLiteral("Clone Transaction"));
    CloneTransaction1->setObjectName(QStringLiteral("CloneTransaction1"));
    PopupMenu->addSeparator();

    bindClick(btnPrint, [this] { btnPrintClick(); });
    bindClick(btnPrintDirect, [this] { btnPrintClick(); });
    TBaseTransForm::dsEntryStateChange();
}

TBaseTransForm::~TBaseTransForm() {
    // The focus moves while the widget base destroys the children; this part is gone by then.
    disconnect(leftLineWatch_);
}

void TBaseTransForm::PostLineWhenLeft(DataGrid *grid, std::function<bool(DataSet &lines)> ready) {
    leftLineGrids_.append({grid, std::move(ready)});
    // One connection serves the whole list, so a second grid needs nothing more than its entry.
    if (leftLineWatch_)
        return;
    leftLineWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // A null side means the focus enters or leaves the application. In that case, or when it
        // goes to another window, the line stays in edit.
        if (!old || !now || now->window() != window())
            return;
        // The post waits for the event loop, as the focus is still changing here. The lambda holds
        // its own copy of the entry, whose QPointer turns null if the grid dies first.
        for (const LeftLineGrid &g : leftLineGrids_)
            if (g.grid && g.grid->isAncestorOf(old) && !g.grid->isAncestorOf(now))
                QTimer::singleShot(0, this, [this, g] { RunHandler([this, &g] { postLeftLine(g); }); });
    });
}

// Checks again on arrival, because by then the dataset may be closed or already posted, or the
// focus may be back in the grid.
void TBaseTransForm::postLeftLine(const LeftLineGrid &g) {
    DataSet *lines = g.grid ? g.grid->dataSet() : nullptr;
    if (!lines || !lines->Active() || !lines->IsEditing() ||
        g.grid->isAncestorOf(QApplication::focusWidget()))
        return;
    if (g.ready(*lines))
        lines->Post();
}

void TBaseTransForm::FormShow() {
    TBaseMasterForm::FormShow();
    lblTranName->setText(windowTitle());
}

// An override that calls this first is stopped by the exception when the right is missing.
void TBaseTransForm::btnDeleteClick() {
    if (!CanDelete)
        throw InitError(QStringLiteral("Cancel access denied."));
}

void TBaseTransForm::btnPrintClick() {
    if (!CanPrint)
        throw InitError(QStringLiteral("Print Preview Access Denied"));
}

void TBaseTransForm::btnUndoClick() {
    // The line being typed is dropped before the base handler deals with the master record.
    if (DataSet *det = dsDetEntry.GetDataSet(); det && (det->IsEditing()))
        det->Cancel();
    TBaseMasterForm::btnUndoClick();
}

void TBaseTransForm::dsEntryStateChange() {
    TBaseMasterForm::dsEntryStateChange();
    // Printing is offered in the same states as New.
    btnPrint->setEnabled(btnNew->isEnabled());
    btnPrintDirect->setEnabled(btnPrint->isEnabled());
}
