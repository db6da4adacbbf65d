#pragma once
// Pieces the two posting screens share: a named button at the end of a button row, and the posting
// date box.

#include <QString>

class QDateEdit;
class QHBoxLayout;
class QPushButton;
class QWidget;

QPushButton *AddBarButton(QWidget *parent, QHBoxLayout *bar, const char *name, const QString &text);
QDateEdit *NewPostingDateEdit(QWidget *parent);
