#pragma once
// Financial schedules: the user's layout of a balance sheet ("B") or a profit-and-loss statement ("P"):
// groups, sub-groups and under each the level-3 account groups that make it up (FINSCH, FINSCHGROUP,
// FINSCHSUBGROUP, FINSCHACCT). The editor works on one schedule in memory; Save writes it whole in one
// transaction, Undo reads it again. The default schedule is built from the chart and written at once.
// Window-free; database errors propagate as DbError.

#include "platform/db/Database.h"

#include <QList>
#include <QString>

struct FinSchAcct {
    int SUBSUBSLNO = 0;
    QString PARENT_CODE;
};

struct FinSchSubGroup {
    int SUBSLNO = 0;
    QString SUBGROUPNAME;
    int PRINTORDER = 0;
    QString PLGROUP = QStringLiteral("N");
    QList<FinSchAcct> accounts;  // by serial
};

struct FinSchGroup {
    int SLNO = 0;
    QString GROUPNAME;
    QString PL_BS_TYPE = QStringLiteral("1");  // "1" Above, "2" Below
    int PRINTORDER = 0;
    QList<FinSchSubGroup> subGroups;  // by print order
};

struct FinSchedule {
    int FINSCHKEY = 0;
    QString FINSCHDESC;
    QString PL_BS = QStringLiteral("B");
    QString FINSCHDETAULT = QStringLiteral("N");
    QList<FinSchGroup> groups;  // by print order, then serial
    bool isNew = false;
};

struct FinSchTreeNode {
    int id = 0, parentid = 0;
    QString desc;
    int slno = 0, subslno = 0;
};

struct Level3Group {
    QString L3_CODE, L3_NAME, PL_BS;
};

// "SELECT CAST(GEN_ID(<name>, 1) AS INTEGER) ..."; 0 when the value is below 1. The name must be a plain
// identifier (it is part of the statement's text).
int NextGeneratorValue(DbTransaction &tr, const QString &generator);

// The schedules' keys, names and types in key order.
QList<FinSchedule> LoadScheduleHeaders(DbTransaction &tr);
FinSchedule LoadFinSchedule(DbTransaction &tr, int finSchKey);
// Writes the schedule and its rows, replacing what the database held for its key.
void SaveFinSchedule(DbTransaction &tr, FinSchedule &schedule);

// A new schedule: the next key of GEN_FINSCH_ID, type "B".
FinSchedule NewFinSchedule(DbTransaction &tr);
// New rows with the next serial (the highest in use plus 1): a group "Above", a sub-group not marked.
FinSchGroup &AddFinSchGroup(FinSchedule &s);
FinSchSubGroup &AddFinSchSubGroup(FinSchGroup &g);
// Attaches a level-3 group to the sub-group; false when it is already attached there.
bool AddFinSchAccount(FinSchSubGroup &sg, const QString &parentCode);
// Moves the account row at index one place up or down by swapping serials; false at the end.
bool MoveFinSchAccount(FinSchSubGroup &sg, int index, bool down);
// Keeps groups by print order then serial, sub-groups by print order, account rows by serial.
void SortFinSchedule(FinSchedule &s);

// Level-3 groups whose level-1 group has the type, by code.
QList<Level3Group> LoadLevel3Groups(DbTransaction &tr, const QString &plBs);

// Replaces the schedule's groups by the chart: one group per level-1 group of the type (code order),
// one sub-group per level-2 group, one account row per level-3 group; the sub-group holding the
// retained-earnings account's level-3 group is marked. Writes at once.
void CreateDefaultFinSchedule(DbTransaction &tr, FinSchedule &s);

// "No errors found", or "Following error(s) found:-" and one numbered line per level-3 group of the type
// that is not attached ("... not selected") and per code attached more than once ("... selected N times").
QString VerifyFinSchedule(DbTransaction &tr, const FinSchedule &s);

// The tree of the editor: groups, their sub-groups, their level-3 names (proper case).
QList<FinSchTreeNode> FinScheduleTree(const FinSchedule &s, const QList<Level3Group> &level3);

// The editor's reads and writes, each in a transaction of its own on the accounts connection.
QList<FinSchedule> LoadScheduleHeaders();
QList<Level3Group> LoadLevel3Groups(const QString &plBs);
// The schedule and the level-3 groups of its type, read together.
FinSchedule LoadFinSchedule(int finSchKey, QList<Level3Group> &level3);
FinSchedule NewFinSchedule();
void SaveFinSchedule(FinSchedule &schedule);
QString VerifyFinSchedule(const FinSchedule &s);
void CreateDefaultFinSchedule(FinSchedule &s);

extern const QString FinSchDefaultQuestion;  // the three lines asked before the default schedule
