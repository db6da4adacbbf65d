#pragma once
// The purchase side's download dialogs on the shared download dialog (I_DownloadForms): purchase orders
// into the goods received voucher or the purchase, goods received vouchers into the purchase or the goods
// return, and a purchase into its purchase return. Main thread only.

#include "inventory/core/ui/I_DownloadForms.h"

class TI_PODwnloadForm : public TI_BaseDownloadForm {
    Q_OBJECT
public:
    explicit TI_PODwnloadForm(QWidget *parent = nullptr);
    bool ToPurchase = false;

protected:
    void copy() override;
};

class TI_GRVDwnloadForm : public TI_BaseDownloadForm {
    Q_OBJECT
public:
    explicit TI_GRVDwnloadForm(QWidget *parent = nullptr);
    bool ToPurchase = false;

protected:
    void copy() override;
};

class TI_PchDwnloadForm : public TI_BaseDownloadForm {
    Q_OBJECT
public:
    explicit TI_PchDwnloadForm(QWidget *parent = nullptr);

protected:
    void copy() override;
};

// Purchase orders into the purchase ("PCH") or goods received voucher; goods received vouchers into the
// purchase ("PCH") or goods return (with a key > 0 and an account only that one); a purchase into the
// purchase return (pchKey > 0: that one).
void ShowPurchaseOrderDownload(QWidget *owner, const QString &account, const QString &target);
void ShowGRVDownload(QWidget *owner, const QString &account, const QString &target, qint32 grvKey);
void ShowPurchaseDownload(QWidget *owner, qint32 pchKey);
