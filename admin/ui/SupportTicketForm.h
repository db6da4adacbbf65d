#pragma once
// The support page TSupportTicketForm ("Support"): the vendor's help desk inside the program, over the
// settings and actions of admin/SupportTicket.h. Main thread only.

#include "admin/SupportTicket.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class QLabel;
class QPushButton;

class TSupportTicketForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TSupportTicketForm(QWidget *parent = nullptr);

    QPushButton *btnClose, *btnTeamViewer, *imageHome, *lblWhatsapp;
    QLabel *lblCode, *lblContacts, *lblPage;
    TSupportSettings Settings;

    void imageHomeClick();
    void lblWhatsappClick();
    void btnTeamViewerClick();

private:
    void navigate(const QUrl &url);
};
