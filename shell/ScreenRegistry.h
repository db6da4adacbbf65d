#pragma once
// The screen classes of the program by their given names ("TJvForm", "TLedgerForm"). Each subsystem
// enters its screens at program start (its registration function, called from main) or, in tests, before
// it opens them; the dispatcher and the tab host create screens only through this table, so the shell
// never includes a later subsystem's header. A factory returns a new screen that the caller owns (the tab
// host parents it to its tab). Main thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

using ScreenFactory = std::function<QWidget *(QWidget *parent)>;

// Enters or replaces the factory of a class name.
void RegisterScreenClass(const QString &className, ScreenFactory factory);
// Takes a class out of the table (tests that register stand-ins).
void UnregisterScreenClass(const QString &className);
bool IsScreenClassRegistered(const QString &className);
// A new screen of the class, or nullptr when the class is not registered.
QWidget *CreateScreen(const QString &className, QWidget *parent);
// Every registered class name, sorted.
QStringList RegisteredScreenClasses();

// Registers ScreenClass under its own name: RegisterScreen<TJvForm>("TJvForm").
template <class ScreenClass>
void RegisterScreen(const QString &className) {
    RegisterScreenClass(className, [](QWidget *parent) -> QWidget * { return new ScreenClass(parent); });
}
