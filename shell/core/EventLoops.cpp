/*
 * Ends nested main-thread loops together; each QEventLoop's exec() returns 0.
 */
#include "shell/core/EventLoops.h"

#include <QCoreApplication>
#include <QThread>

void ExitRunningLoops() {
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}
