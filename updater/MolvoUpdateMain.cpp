/*
 * Runs one update from the window's constructor to its close. FormCreate reads the command line
 * into Update and either stops with a message in the window or asks the running copies to end and
 * starts the timer. Timer1Timer, reached from the timeout or from the closer's signal, then has
 * Update do the file work, whose progress comes back through setStatus.
 */
#include "updater/MolvoUpdateMain.h"

#include <QApplication>
#include <QLabel>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

TMolvoUpdateMainForm::TMolvoUpdateMainForm(QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TMolvoUpdateMainForm"));
    setWindowTitle(QStringLiteral("Updating Molvo"));
    // The form lives on the stack in main, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignCenter);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label3->setPalette(red);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 0);  // a busy bar that moves while the updater waits
    ProgressBar->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 12);
    layout->addWidget(Label3, 1);
    layout->addWidget(ProgressBar);
    Timer1.setInterval(30000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TMolvoUpdateMainForm::Timer1Timer);
    // Comes last because it uses the label, the bar and the timer set up above.
    FormCreate();
}

void TMolvoUpdateMainForm::setStatus(const QString &text) {
    Label3->setText(text);
    // An empty text clears the label without writing a blank line to stderr.
    if (!text.isEmpty()) {
        std::fprintf(stderr, "MolvoUpdate: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

void TMolvoUpdateMainForm::FormCreate() {
    setFixedSize(442, 86);
    // QRect's right() is the last pixel inside, hence the + 1: on a screen 1920 wide starting at
    // 0, x is 1919 + 1 - 550 = 1370.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().right() + 1 - 550, screen->geometry().top() + 50);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 442, 86), 20, 20);
    // The mask cuts the corners off the window, so its size must stay equal to the fixed size
    // above.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));

    QString error;
    const bool read =
        Update.ReadCommandLine(QApplication::arguments().mid(1), QApplication::applicationDirPath(), error);
    setStatus(QString());
    if (!read) {
        setStatus(error);
        ProgressBar->hide();
        return;
    }
    if (Update.ExeFile.isEmpty()) {
        setStatus(QStringLiteral("Nothing to do!"));
        ProgressBar->hide();
        return;
    }
    // Checked before anything else, so that a file that is not the one described closes no copy.
    QString reason;
    if (Update.NewFileRefused(reason)) {
        setStatus(QStringLiteral("Update refused: %1").arg(reason));
        ProgressBar->hide();
        return;
    }
    // Case and extension don't matter here: "MolvoI" is looked up as "molvoi.exe" and gives "Molvo
    // Pellory".
    const QString title = TProgramUpdate::WindowTitleOf(Update.ExeFile);
    if (!title.isEmpty()) {
        // The wait ends when every copy asked has ended; a name of no edition waits the whole time.
        connect(&closer, &SysRunningCopies::Closer::allEnded, this, &TMolvoUpdateMainForm::Timer1Timer);
        closer.close(title);
    }
    setStatus(QStringLiteral("Please Wait..."));
    Timer1.start();
}

void TMolvoUpdateMainForm::Timer1Timer() {
    Timer1.stop();
    if (replaced)
        return;
    // Set before the work starts, so a second signal finds it set and returns.
    replaced = true;
    QString reason;
    if (Update.ReplaceProgramFile([this](const QString &text) { setStatus(text); }, reason)) {
        if (!TProgramUpdate::LaunchProgram(Update.TargetFile))
            setStatus(QStringLiteral("%1 could not be started.").arg(Update.TargetFile));
    } else {
        setStatus(QStringLiteral("Not updated: %1").arg(reason));
    }
    // Reached after a failed replacement too.
    Update.CopyCompanionFiles();
    close();
}
