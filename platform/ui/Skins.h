#pragma once
// The program's skins on Qt: a skin is a widget style, a palette is a set of colours for it. "WXI" is
// the program's own look (the Fusion style with its light palette), the other skins are the styles this
// machine's Qt offers, and "No Skin" is the style the application started with and its own colours.
// Applying changes the whole application. Main thread only.

#include <QColor>
#include <QString>
#include <QStringList>

namespace Skins {

inline const QString DefaultSkin = QStringLiteral("WXI");
inline const QString NoSkin = QStringLiteral("No Skin");
inline const QString DefaultPalette = QStringLiteral("Default");

// "WXI", the styles of this machine, then "No Skin".
QStringList names();
// False, and nothing changed, for a name that is not among names().
bool apply(const QString &skin);
QString current();
// The palettes of a skin ("Default" first); none for "No Skin".
QStringList palettes(const QString &skin);
// False, and nothing changed, for a palette the current skin does not have.
bool applyPalette(const QString &palette);
QString currentPalette();
// Colours offered for the plain look's window background.
QList<QColor> backgroundColours();

}  // namespace Skins
