#pragma once
// Finding the documents of an inventory family by their visible number in the active financial year: the
// document of a number, the first, last and the neighbours of the one shown, and the find list of the
// document screens. Window-free; the queries run on the family's connection.

#include "IvFamilies.h"

#include <QList>
#include <QString>

enum class TIvMove { First, Prior, Next, Last };

// The number of the family's document reached by the move from the one shown (0: none shown); only the
// documents of tranCode when it is above 0 (a family whose header has no TRAN_CODE passes 0). The ends
// stay put; with none shown Prior acts as First and Next as Last. 0 when the year holds none.
qint32 IvDocumentNumberAt(TIvFamily &family, qint32 tranCode, TIvMove move, qint32 shown);

// Opens the family's document of that number (of tranCode when above 0) in the active year, with its
// details; false when there is none, the header then empty (the last one of the year for number 0).
bool IvOpenDocumentByNumber(TIvFamily &family, qint32 tranCode, qint32 number);

// The find list of a family: its number and date, then the header columns given ("M.AC_CODE, M.AMOUNT"),
// and with withShipTo the ship-to name of the narration row; the active year's documents of tranCode
// (all of the family when 0), in number order.
QString IvDocumentFindSql(const TIvFamily &family, qint32 tranCode, const QString &columns, bool withShipTo);

// The transaction-control row of a code (TRANCTRL): its five reference fields shown (UFLDnVISIBLE 1) and
// their captions, whether the first is mandatory, and whether department and job columns show.
struct TIvTranControl {
    bool found = false;
    bool fieldVisible[5] = {false, false, false, false, false};
    QString fieldCaption[5];
    int ufld1Mandatory = 0;
    bool showDept = false, showJob = false;
};
TIvTranControl IvTranControl(qint32 tranCode);
// The code is switched on in the transaction control (ENABLED not 0).
bool IvTranCodeEnabled(qint32 tranCode);
