/*
 * Creates the shared widgets with object names set, each owned by the parent passed in; buttons
 * line up in the row in the order of the calls.
 */
#include "accounts/documents/ui/PostingParts.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>

QPushButton *AddBarButton(QWidget *parent, QHBoxLayout *bar, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    bar->addWidget(b);
    return b;
}

QDateEdit *NewPostingDateEdit(QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(QStringLiteral("cxdtPostDate"));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}
