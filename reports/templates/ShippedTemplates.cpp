/*
 * Lists the templates embedded in the program's resources and copies those absent from a folder on
 * disk. The list supplies relative names that serve both as resource path and as target path.
 */
#include "reports/templates/ShippedTemplates.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

// Cutting the prefix turns ":/templates/AC/Journal.rtm" into "AC/Journal.rtm"; sorting makes the
// order independent of the directory walk.
QStringList ShippedTemplateNames() {
    QStringList names;
    QDirIterator it(QStringLiteral(":/templates"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) names << it.next().mid(int(qstrlen(":/templates/")));
    names.sort();
    return names;
}

QStringList InstallMissingTemplates(const QString &reportsFolder) {
    // An empty folder would name the working directory.
    if (reportsFolder.trimmed().isEmpty())
        throw std::runtime_error("The shared Reports folder is not set; no template was installed");
    QStringList written;
    for (const QString &name : ShippedTemplateNames()) {
        const QString target = QDir(reportsFolder).filePath(name);
        if (QFileInfo::exists(target))
            continue;
        // Creates missing parent folders too, and succeeds when the folder already exists.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw std::runtime_error(("Cannot create the folder of " + target).toStdString());
        QFile src(QStringLiteral(":/templates/") + name);
        QFile dst(target);
        // The flush makes a write error that buffering had held back show up here, before the file
        // is reported as written.
        if (!src.open(QIODevice::ReadOnly) || !dst.open(QIODevice::WriteOnly) ||
            dst.write(src.readAll()) < 0 || !dst.flush())
            throw std::runtime_error(("Cannot write the template " + target).toStdString());
        written << target;
    }
    return written;
}
