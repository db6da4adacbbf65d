#include "platform/ui/FitPage.h"

#include <QScrollArea>

QScrollArea *FitInScrollArea(QWidget *content, QWidget *parent) {
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("FitScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}
