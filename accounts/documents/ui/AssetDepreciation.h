#pragma once
// TAssetDepreciationForm ("Asset Depreciation Details", form 405): the active assets with their figures
// for a month of the open year, grouped by asset account, the month's depreciation journal with its
// Post button, and the depreciation journals posted in the year. "Format 1" prints the schedule of
// assets, "Format 2" previews the grid. The rules are TAssetDepreciationData's (AssetDepreciation.h).

#include "accounts/documents/AssetDepreciation.h"

#include "accounts/core/ui/ScreenForm.h"
#include "platform/data/DataSource.h"

class DataGrid;
class QComboBox;
class QLabel;
class QPushButton;

class TAssetDepreciationForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TAssetDepreciationForm(QWidget *parent = nullptr);
    ~TAssetDepreciationForm() override;

    TAssetDepreciationData Data;
    DataSource dsAssetTrans, dsDeprJv;
    QComboBox *cxLkpPeriod;  // "Month"
    DataGrid *cxGrdAssets, *cxGrdJournal, *cxGrdPosted;
    QLabel *lblPostingDate;
    QPushButton *btnClose, *btnPrint1, *btnPrint2, *cxbtnPost;

    void FormShow() override;
    void FormClose() override;
    void cxLkpPeriodPropertiesEditValueChanged();
    void cxbtnPostClick();
    void btnPrint1Click();
    void btnPrint2Click();
    // "SCHEDULE OF ASSETS AND DEPRECIATION AS ON " + the as-on date as dd-MMM-yyyy.
    QString ScheduleTitle() const;

private:
    void calculate();
    void showPostingDate();
};
