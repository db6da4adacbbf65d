#pragma once
// TI_BarCodeExForm ("Barcode Designer", inventory form 310): up to five labels of one product's barcode on
// an A4 page. The product list shows the code the setting BARCODEFIELD names; a row of tabs picks the
// symbology, two pages of settings say how it is drawn, and Print hands the page of labels to the report
// preview. Nothing chosen here is stored. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "platform/report/Report.h"
#include "shell/core/DataChain.h"

#include <array>
#include <memory>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QWidget;

class TI_BarCodeExForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TI_BarCodeExForm(QWidget *parent = nullptr);
    ~TI_BarCodeExForm() override;

    // The symbology name of the platform's barcode drawing for a tab (0 "Code 11" .. 12 "QR Code").
    static QString TabSymbology(int tab);

    void FormShow() override;
    void FormClose() override;
    // Applies the selected tab's symbology and its defaults to the five labels.
    void TabChanged();
    void RowChanged();
    void SettingChanged();
    void LabelCountChanged();
    void btnPrintClick();

    // The page of labels as printed: A4 portrait, one barcode component per visible label.
    void BuildPrintout(Report &report) const;
    BarcodeStyle Style() const;
    QString LabelText() const { return text_; }
    bool LabelVisible(int index) const;  // 0 .. 4

    DataChain ProductList;
    DataGrid *cxgrdProducts = nullptr;
    QTabBar *tabSymbology = nullptr;
    QTabWidget *cxpgProperties = nullptr;
    QWidget *tsCommon = nullptr, *tsSpecific = nullptr, *grpFontSize = nullptr, *grpRatio = nullptr,
            *grpChecksum = nullptr, *grpCharSet = nullptr, *grpCompaction = nullptr, *grpErrorLevel = nullptr,
            *grpVersion = nullptr;
    QSpinBox *spnFontSize = nullptr, *spnModuleSize = nullptr, *spnLabels = nullptr;
    QComboBox *cbRotation = nullptr, *cbFitMode = nullptr, *cbCharSet = nullptr, *cbCompaction = nullptr,
              *cbErrorLevel = nullptr, *cbVersion = nullptr;
    QDoubleSpinBox *spnRatio = nullptr;
    QCheckBox *chkShowText = nullptr, *chkChecksum = nullptr;
    QPushButton *btnPrint = nullptr;
    std::array<QLabel *, 5> BarCode{};
    Report rptLabels;  // the page last printed

private:
    void redraw();
    bool loading_ = false;
    QString text_;
    // What the labels were last given: a tab change sets symbology, rotation and fit mode.
    QString symbology_;
    int rotation_ = 0;
    int fitMode_ = 0;
};
