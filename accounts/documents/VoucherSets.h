#pragma once
// The accounts data module's voucher datasets (cdsTranHdrTrans, cdsTranDetTrans, cdsAddlNarrTrans) made
// ready for new vouchers of one code written by a posting run rather than typed: the code becomes the
// active one with its transaction-control defaults, the datasets open empty and the account list is read
// afresh. Main thread only; dmAccounts must exist.

#include <QtGlobal>

void OpenEmptyVoucherSets(qint16 tranCode);

// Which voucher of a code in the active financial year OpenVoucherSets shows.
enum class TVoucherPick { Number, First, Last };

// Opens the voucher sets on one voucher of the code in the active year: the one numbered number (Number),
// or the lowest or highest number; none found leaves them open and empty.
void OpenVoucherSets(qint16 tranCode, TVoucherPick pick, qint32 number = 0);
