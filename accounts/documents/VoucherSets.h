#pragma once
// The accounts data module's voucher datasets (cdsTranHdrTrans, cdsTranDetTrans, cdsAddlNarrTrans) made
// ready for new vouchers of one code written by a posting run rather than typed: the code becomes the
// active one with its transaction-control defaults, the datasets open empty and the account list is read
// afresh. Main thread only; dmAccounts must exist.

#include <QtGlobal>

void OpenEmptyVoucherSets(qint16 tranCode);
