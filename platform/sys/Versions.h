#pragma once
// Version stamps of our own programs in place of Windows version resources. A program carries one
// stamp, defined once in its main source with MOLVO_VERSION_STAMP: a marked block of "Name=value" lines
// in its read-only data that readVersionData finds by scanning the file. The running program's version
// is the application version that its main() sets.

#include <QString>

#include <stdexcept>

// The twelve string values of a stamp; absent ones stay as the caller set them.
struct ExeVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

class VersionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace SysVersions {

// The running program's version ("7.0.3.12"); empty when the program set none.
QString programVersion();
// Fills data from the stamp of the file. Raises VersionError when the file cannot be read or carries no
// stamp.
void readVersionData(const QString &fileName, ExeVersionData &data);
// The stamp's text as the macro lays it out, for programs that write a stamp into a file of their own.
QByteArray stampBlock(const QString &body);

}  // namespace SysVersions

// The marker is split in two halves joined only inside the stamp, so the reader's search pattern (built
// at run time) is the one place the whole marker occurs.
#define MOLVO_STAMP_MARK_A "@@MOLVO-VERSION"
#define MOLVO_STAMP_MARK_B "-STAMP@@\n"
// Defines the program's stamp; lines are "Name=value\n", the block ends at the first NUL.
#define MOLVO_VERSION_STAMP(lines)                                                             \
    extern "C" __attribute__((used, visibility("default"))) const char molvo_version_stamp[] = \
        MOLVO_STAMP_MARK_A MOLVO_STAMP_MARK_B lines
