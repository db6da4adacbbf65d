#pragma once
// The report templates the program ships (Qt resources under ":/templates/<package>/<file>.rtm") and
// their installation into the shared Reports folder: a template already present is never overwritten, so
// layouts users changed stay as they are.

#include <QString>
#include <QStringList>

// Shipped files as "<package>/<file>", e.g. "AC/Journal.rtm".
QStringList ShippedTemplateNames();
// Copies every shipped template that is missing into reportsFolder/<package>/; returns the files written.
// Raises std::runtime_error naming the file when a folder or file cannot be written, and for an empty
// folder name.
QStringList InstallMissingTemplates(const QString &reportsFolder);
