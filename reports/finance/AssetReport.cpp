/*
 * Copies the rows of an asset depreciation list into a memory pipeline and outputs them through a
 * report. One holder object, a child of the report data module, keeps the report and its pipeline,
 * so both outlive the call and the holder is reused by the next one. GenerateAssetReport opens and
 * checks the list, then PrepareAssetReport closes old previews, copies the rows, binds them, loads
 * the layout and sets the labels, in that order.
 */
#include "AssetReport.h"

#include "FinRptDataModule.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSet.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "shell/ReportDelivery.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/TextUtils.h"

#include <memory>

namespace {

// Gives both the pipeline's field names and the order in which each row's values are added, so the
// two stay in step.
const QStringList kFields{QStringLiteral("AC_CODE"),
                          QStringLiteral("AC_NAME"),
                          QStringLiteral("ASSET_CODE"),
                          QStringLiteral("DESCRIPTION"),
                          QStringLiteral("PCH_DATE"),
                          QStringLiteral("COST"),
                          QStringLiteral("DEPR_PERC"),
                          QStringLiteral("op_Depreciation"),
                          QStringLiteral("monthly_depreciation"),
                          QStringLiteral("DEPRECIATIONCURRENTMONTH"),
                          QStringLiteral("CURRENT_DEPRECIATION"),
                          QStringLiteral("totalamount"),
                          QStringLiteral("bookValue"),
                          QStringLiteral("REMARKS")};

// Lives with the report data module, so it goes when the session's modules go.
class AssetSchedule : public QObject {
public:
    explicit AssetSchedule(QObject *parent) : QObject(parent) {
        setObjectName(QStringLiteral("AssetSchedule"));
    }
    Report report;
    std::unique_ptr<MemoryPipeline> pipeline;
};

// Creates the holder on first use and finds it again by object name, so the text looked up must
// match the one set in the constructor.
AssetSchedule &schedule() {
    if (!dmFinRpt)
        throw MolvoError(QStringLiteral("The financial report data module has not been created."));
    if (auto *s =
            dmFinRpt->findChild<AssetSchedule *>(QStringLiteral("AssetSchedule"), Qt::FindDirectChildrenOnly))
        return *s;
    return *new AssetSchedule(dmFinRpt);
}

// Null becomes an invalid QVariant, not zero; currency is turned into a double.
QVariant plain(const Field &f) {
    if (f.IsNull())
        return {};
    if (f.DataType() == FieldType::Currency)
        return f.AsCurrency().toDouble();
    return f.Value();
}

}  // namespace

Report &PrepareAssetReport(DataSet &list, const QString &title) {
    AssetSchedule &s = schedule();
    // Old previews must close first, because the next line destroys the pipeline this report was
    // last bound to.
    CloseReportPreviewTabs(&s.report);
    s.pipeline = std::make_unique<MemoryPipeline>(QStringLiteral("AssetPipeline"), kFields);
    {
        list.DisableControls();
        // Turns the controls back on when the block is left, even by an exception, and only after
        // the bookmark has been restored.
        struct Enable {
            DataSet &ds;
            ~Enable() { ds.EnableControls(); }
        } enable{list};
        const Bookmark mark = list.GetBookmark();
        for (list.First(); !list.Eof(); list.Next()) {
            QVariantList row;
            for (const QString &name : kFields) row << plain(list.FieldByName(name));
            s.pipeline->addRow(row);
        }
        if (list.BookmarkValid(mark))
            list.GotoBookmark(mark);
    }
    s.report.bindPipeline(s.pipeline.get());
    LoadCarriedLayout(s.report, QStringLiteral("AssetReport"));
    // A year starting on 1 April 2024 gives 31 March 2024.
    const QDate before = dmAccounts->AC_TrStDate().date().addDays(-1);
    SetReportText(QStringLiteral("DepAsOnLabel"),
                  QStringLiteral("As on, ") + before.toString(QtShortDateFormat()), &s.report);
    SetReportText(QStringLiteral("TitleLabel"), RemoveNonPrintable(title), &s.report);
    return s.report;
}

void GenerateAssetReport(DataSet &list, const QString &title) {
    if (!list.Active())
        list.Open();
    if (list.IsEmpty()) {
        ShowNoRecordsFound();
        throw SilentAbort();
    }
    Report &report = PrepareAssetReport(list, title);
    OutputReport(&report, {.title = RemoveNonPrintable(title), .singlePage = true});
}
