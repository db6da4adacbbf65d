#pragma once
// The names the template format gives component kinds and the choices of its attributes (calculation,
// start-again scope, system variable, shape, sub-report kind, search operator); the designer offers the
// same names.

#include "platform/report/Report.h"

#include <QStringList>

#include <optional>

enum class ReportNameList { Components, Calcs, Resets, Variables, Shapes, SubReports, SearchOperators };

QStringList reportNames(ReportNameList list);          // in the order of their values
QString reportNameOf(ReportNameList list, int value);  // empty when none
std::optional<int> reportValueOf(ReportNameList list, const QString &name);
