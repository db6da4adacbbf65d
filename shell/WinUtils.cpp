/*
 * Free functions through which the program reaches the platform/sys services. Most pass the call
 * straight on, while others translate on the way: platform exceptions into the program's own error
 * types, key numbers into Qt keys, edition codes into file names. Nothing is kept between calls;
 * the one piece of shared state read here is CurrentProgCode. RunHandler is the outer boundary for
 * screen code, where an exception ends as a dialog or silently, and as a false result.
 */
#include "shell/WinUtils.h"

#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/core/CompanyLookups.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include "platform/sys/Files.h"
#include "platform/sys/Processes.h"
#include "platform/sys/Workstation.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWidget>

#include <optional>

void GetLocalComputerName(QString &name) {
    name = SysWorkstation::computerName();
}

void GetLocalIpAddress(QString &address) {
    address = SysWorkstation::localIpAddress();
}

void GetTempFolder(QString &folder) {
    folder = SysFiles::tempFolder();
}

int GetIdleSeconds() {
    return SysWorkstation::idleSeconds();
}

int CountProcessInstances(const QString &exeName) {
    return SysProcesses::countInstances(exeName);
}

// Only 13, 9 and 27 are translated to Qt keys. Any other number is used as the Qt key itself, so
// 65 arrives as Qt::Key_A, without text.
void SimulateKeyPress(int virtualKey, int scanCode) {
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    const int key = virtualKey == 13   ? Qt::Key_Return
                    : virtualKey == 9  ? Qt::Key_Tab
                    : virtualKey == 27 ? Qt::Key_Escape
                                       : virtualKey;
    // Qt controls that insert typed characters read the event's text and not its key, so Enter and
    // Tab carry theirs here. Escape carries none.
    const QString text = virtualKey == 13  ? QStringLiteral("\r")
                         : virtualKey == 9 ? QStringLiteral("\t")
                                           : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, static_cast<quint32>(scanCode), 0, 0, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, static_cast<quint32>(scanCode), 0, 0, text);
    // sendEvent delivers before it returns and does not take ownership, so both events can live on
    // the stack. Press goes before release, as from a real keyboard.
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

bool StopWindowsService(const QString &computerName, const QString &serviceName) {
    return SysProcesses::stopService(computerName, serviceName);
}

bool FileIsPresent(const QString &path) {
    return SysFiles::fileIsPresent(path);
}

qint64 GetSizeOfFile(const QString &path) {
    return SysFiles::sizeOfFile(path);
}

bool ShellOpenFile(const QString &path) {
    return SysWorkstation::openWithDesktop(path);
}

void OpenSavedFile(const QString &path) {
    if (!ShellOpenFile(path))
        MessageDlg(QStringLiteral("No program on this computer opens the file. It was saved as %1.")
                       .arg(QDir::toNativeSeparators(path)),
                   mtInformation, mbOK);
}

// Only the double quote is encoded: a"b becomes a%22b, and the rest of the address passes through
// as given.
QString UrlForOpening(const QString &url) {
    QString u = url;
    u.replace(QLatin1Char('"'), QStringLiteral("%22"));
    return u;
}

bool OpenUrl(const QString &url) {
    return SysWorkstation::openWithDesktop(UrlForOpening(url));
}

bool ShellCopyFiles(const QString &source, const QString &destination) {
    return SysFiles::copyFiles(source, destination);
}

bool StartProgram(const QString &program, const QStringList &arguments) {
    return SysProcesses::startDetached(program, arguments);
}

bool RunProgramAndWait(const QString &program, const QStringList &arguments) {
    return SysProcesses::runAndWait(program, arguments);
}

void AppendErrorLog(const QString &text) {
    try {
        SysWorkstation::appendErrorLog(text);
    } catch (const std::runtime_error &e) {
        // Only std::runtime_error and its subclasses are translated; other exceptions pass through
        // unchanged.
        throw EInOutError(QString::fromUtf8(e.what()));
    }
}

void GetExeVersion(QString &version) {
    const QString v = SysVersions::programVersion();
    if (!v.isEmpty())
        version = v;
}

void GetExeVersionData(const QString &fileName, TEXEVersionData &data) {
    try {
        SysVersions::readVersionData(fileName, data);
    } catch (const VersionError &e) {
        throw MolvoError(QString::fromUtf8(e.what()));
    }
}

void GetReleaseNotesFileName(QString &fileName) {
    const QString e = CurrentProgCode;
    // The match is exact and case-sensitive, and the variants of one product share a file: MOLVOI,
    // MOLVOIP and MOLVOIS all lead to the Pellory notes.
    if (e == QLatin1String("MOLVOS") || e == QLatin1String("MOLVOSP") || e == QLatin1String("MOLVOSDS"))
        fileName = QStringLiteral("Molvo Shipping Release Notes.rtf");
    else if (e == QLatin1String("MOLVOI") || e == QLatin1String("MOLVOIP") || e == QLatin1String("MOLVOIS"))
        fileName = QStringLiteral("Molvo Pellory Release Notes.rtf");
    else if (e == QLatin1String("MOLVOR") || e == QLatin1String("MOLVORP"))
        fileName = QStringLiteral("Molvo Realestate Release Notes.rtf");
    else if (e == QLatin1String("MOLVOA"))
        fileName = QStringLiteral("Molvo Accounts Release Notes.rtf");
    else
        fileName.clear();
}

std::optional<int> CompareProgramVersions(const QString &a, const QString &b) {
    auto fields = [](const QString &v) -> std::optional<QList<int>> {
        const QStringList parts = v.trimmed().split(QLatin1Char('.'));
        if (parts.size() < 3)
            return std::nullopt;
        QList<int> out;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const int n = parts.at(i).toInt(&ok);
            // Text such as "3a" or an empty field clears ok, so "7..3" gives nullopt rather than a
            // guessed order.
            if (!ok || n < 0)
                return std::nullopt;
            out.append(n);
        }
        return out;
    };
    const auto fa = fields(a), fb = fields(b);
    if (!fa || !fb)
        return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (fa->at(i) != fb->at(i))
            return fa->at(i) < fb->at(i) ? -1 : 1;
    }
    return 0;
}

namespace {
// Dereferences the control in its last branch, so it must not be null; SetTransactionCaption
// checks that first. Check boxes and radio buttons are QAbstractButtons and take the second
// branch.
void showCaption(QWidget *control, const QString &caption) {
    if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(caption);
    else if (auto *box = qobject_cast<QGroupBox *>(control))
        box->setTitle(caption);
    else
        control->setWindowTitle(caption);
}
}  // namespace

void SetTransactionCaption(QWidget *control, int tranCode) {
    if (control)
        showCaption(control, TransactionCaption(tranCode));
}

bool RunHandler(const std::function<void()> &handler) {
    // The first matching catch wins, so SilentAbort stands before the broader types to end without
    // a dialog, and std::exception stands last. All three fall through to the false below.
    // Anything thrown that matches none of them still leaves this function.
    try {
        handler();
        return true;
    } catch (const SilentAbort &) {
    } catch (const MolvoError &e) {
        MessageDlg(e.message(), mtError, mbOK);
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtError, mbOK);
    }
    return false;
}
