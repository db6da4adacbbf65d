#pragma once
// The queries the accounting core's screens hand to the search dialog (TSearchExForm), one named query
// per search, and the read behind the copy of a voucher's line descriptions. A text value is a bound
// value of the query.

#include "accounts/core/SearchQuery.h"

#include <QString>

class DataSet;
class DbConnection;

// The parties of a level-3 group with their name, code, postal code, telephone and contact (key ac_code);
// a registration number column under each caption that makes an identifier.
TSearchQuery PartySearchQuery(const QString &groupCode, const QString &reg1Caption,
                              const QString &reg2Caption);
// The vouchers of a transaction code with their account, reference, amount and key (key TRAN_NO).
QString VoucherDescriptionSearchQuery(int tranCode);
// Appends to target (a TRANDETD line-description dataset) the description rows of the voucher
// (tranCode, tranNo) read on connection: description, quantity and price when set, and details, each
// row posted. Returns how many rows were added.
int CopyVoucherDescriptions(DbConnection &connection, DataSet &target, int tranCode, qint64 tranNo);
