#include "admin/maintenance/ui/WizardForm.h"

#include "platform/ui/FocusChain.h"
#include "shell/WinUtils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TWizardForm::TWizardForm(QWidget *parent) : TScreenBase(parent) {
    auto *layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    auto page = [this]() {
        auto *w = new QWidget(pages_);
        auto *l = new QVBoxLayout(w);
        pages_->addWidget(w);
        return l;
    };
    welcome_ = page();
    settings_ = page();
    QVBoxLayout *summary = page();
    grdLog = new QListWidget;
    grdLog->setObjectName(QStringLiteral("grdLog"));
    summary->addWidget(grdLog);
    layout->addWidget(pages_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bbtnBack = new QPushButton(QStringLiteral("< Back"), this);
    bbtnNext = new QPushButton(QStringLiteral("Next >"), this);
    bbtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter presses the button that has the keyboard, in a tab of the main window as in a dialog.
    for (QPushButton *b : {bbtnBack, bbtnNext, bbtnCancel}) {
        b->setAutoDefault(true);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(bbtnNext, &QPushButton::clicked, this, [this]() { RunHandler([this]() { bbtnNextClick(); }); });
    connect(bbtnBack, &QPushButton::clicked, this, [this]() { bbtnBackClick(); });
    connect(bbtnCancel, &QPushButton::clicked, this, [this]() { close(); });
    ResetWizard();
}

// The way forward comes right after the fields of the pages: Tab or Enter past the last field reaches
// Next, not Back; Cancel and Back follow. The pages' fields are made after the buttons, so the order is
// set once they all exist.
void TWizardForm::showEvent(QShowEvent *event) {
    TScreenBase::showEvent(event);
    ButtonsAfterFields(this, {bbtnNext, bbtnCancel, bbtnBack});
}

// The wizard itself is no stop: the keyboard the main window gives a new screen goes on to the first
// control of the page in view, Next on the welcome page.
void TWizardForm::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    if (QApplication::focusWidget() == this)
        focusNextChild();
}

void TWizardForm::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void TWizardForm::setWelcomeText(const QString &text) {
    auto *welcome = new QLabel(text);
    welcome->setWordWrap(true);
    welcome_->addWidget(welcome);
    welcome_->addStretch();
}

QLineEdit *TWizardForm::addFileRow(QPushButton *&button) {
    auto *row = new QHBoxLayout;
    auto *file = new QLineEdit;
    file->setObjectName(QStringLiteral("cxmemFileDPath"));
    file->setReadOnly(true);
    button = new QPushButton(QStringLiteral("..."));
    row->addWidget(file, 1);
    row->addWidget(button);
    settings_->addLayout(row);
    return file;
}

int TWizardForm::Step() const {
    return bbtnNext->property("Tag").toInt();
}

void TWizardForm::ResetWizard() {
    grdLog->clear();
    bbtnNext->setText(QStringLiteral("Next >"));
    bbtnNext->setEnabled(true);
    bbtnBack->setEnabled(false);
    bbtnCancel->setText(QStringLiteral("Cancel"));
    bbtnCancel->setEnabled(true);
    showPage(0);
}

void TWizardForm::showPage(int step) {
    pages_->setCurrentIndex(step);
    bbtnNext->setProperty("Tag", step);
    bbtnBack->setProperty("Tag", step);
}

void TWizardForm::AddLogLine(const QString &text) {
    grdLog->addItem(text);
    grdLog->scrollToBottom();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QStringList TWizardForm::LogLines() const {
    QStringList lines;
    for (int i = 0; i < grdLog->count(); ++i) lines << grdLog->item(i)->text();
    return lines;
}

void TWizardForm::bbtnNextClick() {
    switch (Step()) {
        case 0:
            EnterSettings();
            bbtnBack->setEnabled(true);
            showPage(1);
            break;
        case 1:
            EnterSummary();
            showPage(2);
            bbtnNext->setText(QStringLiteral("Start"));
            bbtnNext->setFocus();
            break;
        default:
            bbtnNext->setEnabled(false);
            bbtnBack->setEnabled(false);
            RunWork();
            break;
    }
}

void TWizardForm::bbtnBackClick() {
    switch (Step()) {
        case 0:
            bbtnBack->setEnabled(false);
            break;
        case 1:
            bbtnBack->setEnabled(false);
            showPage(0);
            break;
        default:
            bbtnNext->setText(QStringLiteral("Next >"));
            showPage(1);
            break;
    }
}

namespace {

// The modal window of a wizard: Escape and closing the window are the wizard's Cancel.
class WizardWindow : public QDialog {
public:
    WizardWindow(TWizardForm *wizard, QWidget *parent) : QDialog(parent), wizard_(wizard) {}
    void reject() override {
        if (wizard_->bbtnCancel->isEnabled())
            wizard_->bbtnCancel->click();
    }

private:
    TWizardForm *wizard_;
};

}  // namespace

void ExecWizardModal(std::unique_ptr<TWizardForm> wizard, QWidget *parent, const QSize &size) {
    TWizardForm *form = wizard.get();
    WizardWindow window(form, parent);
    window.setWindowTitle(form->windowTitle());
    auto *layout = new QVBoxLayout(&window);
    form->setWindowFlags(Qt::Widget);
    layout->addWidget(wizard.release());  // the window's child from here on
    QObject::connect(form, &TWizardForm::closed, &window, &QDialog::accept);
    if (size.isValid())
        window.resize(size);
    window.exec();
}
