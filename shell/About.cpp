/*
 * Draws the product logo and runs the About dialog and the release notes page. ShowAboutBox runs
 * the dialog modally, and its Release Notes button opens a second modal dialog on top that hosts
 * the notes page. A double-click on the logo takes another path: once the administrator check
 * passes, it sets OpenConsole and closes the dialog. ShowAboutBox reads that flag after the modal
 * loop ends and only then asks MainForm for the query form.
 */
#include "shell/About.h"

#include "platform/office/Rtf.h"
#include "platform/sys/Files.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/Main.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"

#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

// Every size derives from height. At 72 the tile is 72 wide, the gaps are 72 / 6 = 12, the name is
// int(25.92) = 25 pixels high and the letter int(44.64) = 44. A height below 3 would round the
// name's pixel size down to 0, which QFont rejects.
QPixmap ProductLogo(int height) {
    const int mark = height;
    QFont name;
    name.setBold(true);
    name.setPixelSize(int(mark * 0.36));
    // The name is measured before the pixmap exists because the pixmap's width depends on it.
    const int width = mark + mark / 6 + QFontMetrics(name).horizontalAdvance(ApplicationTitle) + mark / 6;
    QPixmap pixmap(width, height);
    // A new QPixmap holds undefined pixels, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, mark, mark);
    ground.setColorAt(0, QColor(0x1e, 0x88, 0xe5));
    ground.setColorAt(1, QColor(0x0d, 0x47, 0xa1));
    QPainterPath square;
    square.addRoundedRect(QRectF(2, 2, mark - 4, mark - 4), mark / 5.0, mark / 5.0);
    p.fillPath(square, ground);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(int(mark * 0.62));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, mark, mark), Qt::AlignCenter, QStringLiteral("M"));
    p.setFont(name);
    p.setPen(QColor(0x0d, 0x47, 0xa1));
    p.drawText(QRect(mark + mark / 6, 0, width - mark, mark), Qt::AlignVCenter | Qt::AlignLeft,
               ApplicationTitle);
    return pixmap;
}

TReleaseNotesForm::TReleaseNotesForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TReleaseNotesForm"));
    setWindowTitle(QStringLiteral("Release Notes"));
    resize(900, 500);
    auto *layout = new QVBoxLayout(this);
    cxPageControl1 = new QStackedWidget(this);
    // Iterating over the addresses of the members lets the loop assign the pointers themselves.
    for (QTextBrowser **viewer : {&reShipping, &reInventory, &reRealEstate, &reAccounts}) {
        *viewer = new QTextBrowser(cxPageControl1);
        cxPageControl1->addWidget(*viewer);
    }
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    layout->addWidget(cxPageControl1, 1);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    connect(btnClose, &QPushButton::clicked, this, &TReleaseNotesForm::btnCloseClick);
    // Must come last, since it picks one of the viewers and switches the stack to it.
    FormCreate();
}

void TReleaseNotesForm::FormCreate() {
    const QString e = CurrentProgCode;
    // Accounts is the fallback for any program code not matched below, an empty one included. The
    // comparisons are exact and case-sensitive, so MOLVOIP selects the inventory page but molvoip
    // would get accounts.
    QTextBrowser *page = reAccounts;
    if (e == QLatin1String("MOLVOS") || e == QLatin1String("MOLVOSP") || e == QLatin1String("MOLVOSDS"))
        page = reShipping;
    else if (e == QLatin1String("MOLVOI") || e == QLatin1String("MOLVOIP") || e == QLatin1String("MOLVOIS"))
        page = reInventory;
    else if (e == QLatin1String("MOLVOR") || e == QLatin1String("MOLVORP"))
        page = reRealEstate;
    // Switching before the file is looked up means the early returns still leave the right page
    // showing, only blank.
    cxPageControl1->setCurrentWidget(page);
    QString name;
    GetReleaseNotesFileName(name);
    if (name.isEmpty())
        return;
    const QString path =
        SysFiles::joinPath(SysFiles::joinPath(SharedFolder, QStringLiteral("Updates")), name);
    QFile file(path);
    // A missing or unopenable file is passed over silently; only a failed conversion is reported
    // to the user.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    try {
        // If the conversion throws, setPlainText is never reached and the page keeps its previous
        // content.
        page->setPlainText(rtfToPlainText(file.readAll()));
    } catch (const std::exception &error) {
        MessageDlg(QStringLiteral("The release notes %1 cannot be read:\n%2")
                       .arg(path, QString::fromUtf8(error.what())),
                   mtError, mbOK);
    }
}

void TReleaseNotesForm::btnCloseClick() {
    // When hosted in a dialog, window() is that dialog, and accepting it ends its modal loop.
    // Closing just this widget would leave an empty dialog open.
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->accept();
    else
        close();
}

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAboutForm"));
    setWindowTitle(QStringLiteral("About"));
    auto *layout = new QVBoxLayout(this);
    imgLogo = new QLabel(this);
    imgLogo->setPixmap(ProductLogo(72));
    // QLabel has no double-click signal, so eventFilter catches the event instead.
    imgLogo->installEventFilter(this);
    lblTitle = new QLabel(ApplicationTitle, this);
    QFont title = lblTitle->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.3);
    lblTitle->setFont(title);
    QString version;
    GetExeVersion(version);
    lblVersion = new QLabel(QStringLiteral("Version ") + version, this);
    lblAddress = new QLabel(
        QStringLiteral("Molvo Solutions\nBusiness software for trading, accounts and payroll"), this);
    lblWeb = new QLabel(this);
    // The "#" target only makes the text a link that emits linkActivated; lblWebClick takes the
    // real address from MakerWebUrl. Escaping keeps characters such as & from being read as
    // markup.
    lblWeb->setText(MakerWebUrl.isEmpty()
                        ? QString()
                        : QStringLiteral("<a href=\"#\">%1</a>").arg(MakerWebUrl.toHtmlEscaped()));
    lblWeb->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lblWeb, &QLabel::linkActivated, this, [this] { lblWebClick(); });
    btnReleaseNotes = new QPushButton(QStringLiteral("Release Notes"), this);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setDefault(true);
    layout->addWidget(imgLogo);
    layout->addWidget(lblTitle);
    layout->addWidget(lblVersion);
    layout->addWidget(lblAddress);
    layout->addWidget(lblWeb);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnReleaseNotes);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TAboutForm::btnOkClick);
    connect(btnReleaseNotes, &QPushButton::clicked, this, &TAboutForm::btnReleaseNotesClick);
}

void TAboutForm::btnOkClick() {
    accept();
}

void TAboutForm::btnReleaseNotesClick() {
    // The dialog lives on the stack, so it and the notes form it owns are destroyed on return.
    QDialog dialog(MainForm ? static_cast<QWidget *>(MainForm) : this);
    dialog.setObjectName(QStringLiteral("ReleaseNotesDialog"));
    dialog.setWindowTitle(QStringLiteral("Release Notes"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TReleaseNotesForm(&dialog));
    dialog.resize(900, 500);
    ExecModal(dialog);
}

void TAboutForm::lblWebClick() {
    if (!MakerWebUrl.isEmpty())
        OpenUrl(MakerWebUrl);
}

void TAboutForm::imgLogoDblClick() {
    if (!AdministratorConfirmsPassword())
        return;
    // Set before accept() so that ShowAboutBox finds it once the dialog has closed. A refused
    // check returns earlier and leaves the dialog open.
    OpenConsole = true;
    accept();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == imgLogo && event->type() == QEvent::MouseButtonDblClick) {
        imgLogoDblClick();
        // Returning true consumes the double-click; all other events go on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(QWidget *parent) {
    TAboutForm about(parent);
    ExecModal(about);
    // The dialog object outlives its modal loop, so the flag is still readable here. Without a
    // main form the request is dropped.
    if (about.OpenConsole && MainForm) {
        ActiveMenuCaption = QStringLiteral("System Query");
        MainForm->CreateForm(QStringLiteral("TSysQueryForm"), MainForm, QString());
    }
}
