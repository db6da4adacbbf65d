#include "platform/ui/FitPage.h"

#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

QScrollArea *FitInScrollArea(QWidget *content, QWidget *parent) {
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("FitScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}

void CompactButtons(QWidget *bar) {
    for (QPushButton *b : bar->findChildren<QPushButton *>()) {
        if (b->text().isEmpty())
            continue;
        int width = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 18;
        if (!b->icon().isNull())
            width += b->iconSize().width() + 4;
        if (b->menu())
            width += 14;
        b->setMinimumWidth(std::min(width, b->sizeHint().width()));
        b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
    }
}
