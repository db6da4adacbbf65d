#pragma once
// The program's display name, "Molvo Pellory": the main window's title, the splash and the about box.

#include <QString>

extern const QString ApplicationTitle;
