#pragma once
// The add right of a voucher code for the signed-in user: the grant of the code's menu form (TRANCTRL
// FORMNO) in the accounts package. What the posting screens hand their rules.

#include <QtGlobal>

bool MayAddVoucherOf(qint16 tranCode);
