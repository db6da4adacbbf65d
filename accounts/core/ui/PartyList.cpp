/*
 * Asks for a kind of party, a location and a layout, and passes the three choices as numbers to a
 * report callback. The constructor builds each choice as a group of radio buttons whose ids are
 * their positions in the list, and btnPrintClick reads those ids back when Print is clicked. The
 * report itself is reached through AccountsServices, whose entry may be empty.
 */
#include "accounts/core/ui/PartyList.h"

#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/ScreenForm.h"
#include "shell/core/Errors.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
// The box belongs to the parent and the button group to the box, so Qt deletes them with the form
// and the returned pointer needs no delete.
QButtonGroup *choice(QWidget *parent, QVBoxLayout *layout, const char *name, const QString &title,
                     const QStringList &items) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    auto *bl = new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        // The id is the list position, so the order of the captions decides what the report
        // receives: "Both" as third item gives 2.
        group->addButton(b, i);
        bl->addWidget(b);
        // The first button starts checked, so checkedId() does not return -1 when Print is clicked
        // without a choice.
        b->setChecked(i == 0);
    }
    layout->addWidget(box);
    return group;
}
}  // namespace

TPartyListForm::TPartyListForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Party List"));
    auto *layout = new QVBoxLayout(this);
    rgPartyKind = choice(this, layout, "rgPartyKind", QStringLiteral("Party"),
                         {QStringLiteral("Debtors"), QStringLiteral("Creditors"), QStringLiteral("Both")});
    rgLocation = choice(this, layout, "rgLocation", QStringLiteral("Location"),
                        {QStringLiteral("Local"), QStringLiteral("Overseas")});
    rgLayout = choice(this, layout, "rgLayout", QStringLiteral("Layout"),
                      {QStringLiteral("Type 1"), QStringLiteral("Type 2")});
    auto *buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    layout->addStretch();
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
}

void TPartyListForm::btnPrintClick() {
    if (!AccountsServices.GeneratePartyList)
        throw EMvException(
            QStringLiteral("The party list cannot be printed: the financial reports are not part of "
                           "this program."));
    btnPrint->setEnabled(false);
    // The guard enables the button again on every way out of the method, including an exception
    // from the report.
    const auto enable = qScopeGuard([this] { btnPrint->setEnabled(true); });
    AccountsServices.GeneratePartyList(rgPartyKind->checkedId(), rgLocation->checkedId(),
                                       rgLayout->checkedId());
}
