/*
 * Loads, edits and saves the company's settings: transaction types, voucher counters, financial
 * years with their periods, the side menu, keys and the company row. The constructor wires the
 * dataset events, Open fills the chains, and each area then has its own save or undo method. Most
 * saves go through apply, which posts the open row, sends the changes and raises the first refusal
 * that the reconcile handlers left in refusal(). Periods are different: LockAll and ExtendPeriod
 * only change the datasets, and SavePeriods writes the year and its periods together.
 */
#include "accounts/core/CompanySetup.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/CodeLists.h"
#include "platform/db/Database.h"
#include "shell/core/Errors.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionState.h"
#include "shell/core/StoredSecrets.h"

#include <utility>

namespace {

const QString kTranCtrl =
    QStringLiteral("select * from TRANCTRL where TRAN_CODE <> 0 order by TRAN_CODE, MENUORDER");
const QString kCodeFilter = QStringLiteral(
    "select cod3.tran_code, cod3.ctype, cod3.ac_code, acl3.l3_name as ac_name from codefil3 cod3 inner join "
    "aclevel3 "
    "acl3 on cod3.ac_code = acl3.l3_code where cod3.tran_code = :tran_code order by cod3.tran_code");
const QString kAcLevel3 = QStringLiteral("select L3_CODE, L3_NAME from ACLEVEL3 order by L3_CODE");
const QString kDefAc = QStringLiteral("select * from DEFA_AC");
const QString kTranNo = QStringLiteral(
    "select n.*, c.TRAN_NAME_AC as TRANNAME from TRANNO n left join TRANCTRL c on c.TRAN_CODE = n.TRAN_CODE "
    "where n.FIN_YR_CODE = :FIN_YR_CODE and n.TRAN_CODE > 0 and n.TRAN_CODE < 100 order by n.TRAN_CODE");
const QString kFinYr = QStringLiteral("select * from FINYEAR order by FIN_YR_CODE");
const QString kPeriods =
    QStringLiteral("select * from PERIODS where FIN_YR_CODE = :fin_yr_code order by PERIOD");
const QString kCompany = QStringLiteral("select * from COMPANY");
const QString kMenu = QStringLiteral(
    "select * from modules where showitem=1 order by pkgcode, menugroup, menuorder, formdescription");
// A group exists only through the modules that carry its name, so there is no table of groups to
// insert into. The ordinals sort by group order first, then by name.
const QString kMenuGroups = QStringLiteral(
    "select coalesce(menugroup, '') menugroup, max(menugrouporder) menugrouporder from modules group by "
    "menugroup "
    "order by 2, 1");
const QString kKeys = QStringLiteral("select * from keypairs order by id");
const QString kSalesGroups = QStringLiteral(
    "select l3.L3_CODE, l3.L3_NAME from ACLEVEL3 l3 join ACLEVEL2 l2 on l2.L2_CODE = l3.PARENT_CODE join "
    "ACLEVE1 l1 on "
    "l1.L1_CODE = l2.PARENT_CODE where l1.PL_BS = 'P' and l1.DR_CR = 'C' order by l3.L3_CODE");
const QString kCustomerGroups =
    QStringLiteral("select L3_CODE, L3_NAME from ACLEVEL3 where SUBGROUP_TYPE = 'R' order by L3_CODE");
const QString kSupplierGroups =
    QStringLiteral("select L3_CODE, L3_NAME from ACLEVEL3 where SUBGROUP_TYPE = 'P' order by L3_CODE");
const QString kLatestVoucher =
    QStringLiteral("SELECT MAX(VOUCHER_DATE) VOUCHER_DATE FROM TRANHEAD WHERE FIN_YR_CODE=:FIN_YR_CODE");

// Stands in for a stored secret on the screen. SaveCompany compares against this same text to tell
// an untouched field from a new secret, so both sides must use this constant.
const QString kCloudPlaceholder = QStringLiteral("****************");

QString text(const DataSet &ds, const char *f) {
    return ds.FieldByName(QLatin1String(f)).AsString();
}

int integer(const DataSet &ds, const char *f) {
    return ds.FieldByName(QLatin1String(f)).AsInteger();
}

void set(DataSet &ds, const char *f, const QVariant &v) {
    ds.FieldByName(QLatin1String(f)).SetValue(v);
}

// One message shared by the reconcile handlers of all the editable datasets. It must be cleared
// before each save, or an old refusal would be raised for a new failure.
QString &refusal() {
    static QString message;
    return message;
}

void postPending(DataSet &ds) {
    if (ds.Active() && ds.IsEditing())
        ds.Post();
}

}  // namespace

// Counts calendar months touched, both ends included, whatever the day of from: 15 April 2024 to
// 31 March 2025 gives 12. The result is 0 when to lies before the month of from.
int CountMonths(const QDate &from, const QDate &to) {
    int count = 0;
    for (QDate d(from.year(), from.month(), 1); d <= to; d = d.addMonths(1)) ++count;
    return count;
}

// Builds a dataset filter, not SQL for the server. The tail closes the bracket that each longer
// branch opens, so the name condition applies to all the alternatives. An edition not listed gets
// the accounting transactions only.
QString TranCtrlFilterOfEdition(const QString &edition) {
    const QString tail = QStringLiteral(") AND TRAN_NAME_AC <>''");
    if (edition == QLatin1String("MOLVOA"))
        return QStringLiteral("ISACTRAN=1 AND TRAN_NAME_AC <>''");
    if (edition == QLatin1String("MOLVOI") || edition == QLatin1String("MOLVOIP") ||
        edition == QLatin1String("MOLVOIS"))
        return QStringLiteral("(ISACTRAN=1 OR ISIVTRAN=1") + tail;
    if (edition == QLatin1String("MOLVOR"))
        return QStringLiteral("(ISACTRAN=1 OR ISRETRAN=1") + tail;
    if (edition == QLatin1String("MOLVORP"))
        return QStringLiteral("(ISACTRAN=1 OR ISIVTRAN=1 OR ISRETRAN=1") + tail;
    if (edition == QLatin1String("MOLVOS") || edition == QLatin1String("MOLVOSP"))
        return QStringLiteral("(ISACTRAN=1 OR ISSPTRAN=1") + tail;
    return QStringLiteral("ISACTRAN=1 AND TRAN_NAME_AC <>''");
}

// MOLVOS and MOLVOSP have no branch here and start in AC, as does an unknown edition, although
// their transaction filter is wider.
QString StartupPackageOfEdition(const QString &edition) {
    if (edition == QLatin1String("MOLVOI") || edition == QLatin1String("MOLVOIP") ||
        edition == QLatin1String("MOLVOIS"))
        return QStringLiteral("IV");
    if (edition == QLatin1String("MOLVOR") || edition == QLatin1String("MOLVORP"))
        return QStringLiteral("RE");
    return QStringLiteral("AC");
}

TCompanySetupData::TCompanySetupData()
    : TranCtrl(QStringLiteral("SetupTranCtrl"), kTranCtrl, UpdateMode::WhereKeyOnly),
      CodeFilter(QStringLiteral("SetupCodeFilter"), kCodeFilter),
      AcLevel3(QStringLiteral("SetupAcLevel3"), kAcLevel3),
      DefAc(QStringLiteral("SetupDefAc"), kDefAc),
      TranNo(QStringLiteral("SetupTranNo"), kTranNo, UpdateMode::WhereKeyOnly),
      FinYr(QStringLiteral("SetupFinYr"), kFinYr, UpdateMode::WhereKeyOnly),
      Periods(QStringLiteral("SetupPeriods"), kPeriods, UpdateMode::WhereKeyOnly),
      Company(QStringLiteral("SetupCompany"), kCompany, UpdateMode::WhereKeyOnly),
      Menu(QStringLiteral("SetupMenu"), kMenu, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      MenuGroups(QStringLiteral("SetupMenuGroups"), kMenuGroups, UpdateMode::WhereAll, DataChain::On::Direct),
      Keys(QStringLiteral("SetupKeys"), kKeys, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      Accounts(QStringLiteral("SetupAccounts"), AccountsByCodeSql),
      SalesGroups(QStringLiteral("SetupSalesGroups"), kSalesGroups),
      CustomerGroups(QStringLiteral("SetupCustomerGroups"), kCustomerGroups),
      SupplierGroups(QStringLiteral("SetupSupplierGroups"), kSupplierGroups) {
    // These chains only feed look-ups and lists. CodeFilter is read-only too because its rows come
    // from a join; writeCodeFilter changes CODEFIL3 with its own statements.
    for (DataChain *c :
         {&CodeFilter, &AcLevel3, &MenuGroups, &Accounts, &SalesGroups, &CustomerGroups, &SupplierGroups})
        c->cds.SetReadOnly(true);
    // The select joins TRANCTRL for the name, so the table that updates go to has to be named.
    TranNo.dsp.SetUpdateTableName(QStringLiteral("TRANNO"));
    // The periods follow the year; editing a period puts its year in edit.
    FinYr.cds.AfterScroll = [this](DataSet &y) {
        // Reopening the periods would drop unsaved work, so they stay as they are while the year
        // is in edit or a period change is pending. The AfterEdit handler below helps here, since
        // it puts the year in edit as soon as a period is touched.
        if (y.IsEditing() || (Periods.cds.Active() && Periods.cds.ChangeCount() > 0))
            return;
        Periods.cds.SetParam(QStringLiteral("fin_yr_code"), integer(y, "FIN_YR_CODE"));
        Periods.Reopen();
    };
    Periods.cds.AfterEdit = [this](DataSet &) {
        if (!FinYr.cds.IsEditing())
            FinYr.cds.Edit();
    };
    // Remembers each posted code with its enabled state until SaveTranCtrl has written the rows.
    // Posting the same code twice keeps the later state.
    TranCtrl.cds.AfterPost = [this](DataSet &ds) {
        postedCodes_.insert(integer(ds, "TRAN_CODE"), integer(ds, "ENABLED") == 1);
    };
    // The key is drawn when the row is created, not when it is saved, so a cancelled row leaves a
    // gap in the numbers.
    Keys.cds.OnNewRecord = [](DataSet &ds) {
        set(ds, "ID", DirectConnection().genId(QStringLiteral("GEN_KEYPAIRS")));
    };
    // A refused row keeps its change; its words are raised.
    for (DataChain *c : {&TranCtrl, &DefAc, &TranNo, &FinYr, &Periods, &Company, &Menu, &Keys})
        c->cds.OnReconcileError = [](DataSet &, const ReconcileError &e, UpdateKind, ReconcileAction &a) {
            a = ReconcileAction::Skip;
            // Keeps the first refusal of a save; later ones do not overwrite it.
            if (refusal().isEmpty())
                refusal() = e.message;
        };
}

// The open row is posted first so that it is included in the change count tested next. A save
// without changes returns before it touches the database or the last refusal. On a refusal the
// rows keep their changes, so the user can correct them and save again.
void TCompanySetupData::apply(DataSet &ds) {
    postPending(ds);
    if (ds.ChangeCount() == 0)
        return;
    refusal().clear();
    if (ds.ApplyUpdates(0) > 0)
        throw EMvException(refusal().isEmpty() ? QStringLiteral("The changes could not be saved.")
                                               : refusal());
}

// The order matters at two points: a parameter is set before its chain is reopened, and
// ShowCodeFilter comes last because it reads the current row of TranCtrl.
void TCompanySetupData::Open(const QString &edition, qint32 finYrCode, bool isDba) {
    TranCtrl.Reopen();
    TranCtrl.cds.SetFilter(TranCtrlFilterOfEdition(edition));
    TranCtrl.cds.SetFiltered(true);
    TranNo.cds.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    TranNo.Reopen();
    // The left join leaves TRANNAME null for a counter without a transaction type; the filter
    // hides such rows.
    TranNo.cds.SetFilter(QStringLiteral("TRANNAME <> ''"));
    TranNo.cds.SetFiltered(true);
    for (DataChain *c : {&AcLevel3, &DefAc, &Accounts, &SalesGroups, &CustomerGroups, &SupplierGroups,
                         &Company, &MenuGroups, &Menu})
        c->Reopen();
    FinYr.Reopen();
    // Starts on the year with the highest code. The periods are then opened explicitly for that
    // year, and a table without years skips this step.
    FinYr.cds.Last();
    if (FinYr.cds.FieldByName(QStringLiteral("FIN_YR_CODE")).IsNull() == false) {
        Periods.cds.SetParam(QStringLiteral("fin_yr_code"), integer(FinYr.cds, "FIN_YR_CODE"));
        Periods.Reopen();
    }
    // A blank reports folder gets its default here and is saved at once, so opening the data can
    // write to the database and can raise a refusal.
    if (!Company.cds.IsEmpty() && text(Company.cds, "REPORTS_FOLDER").trimmed().isEmpty()) {
        Company.cds.Edit();
        set(Company.cds, "REPORTS_FOLDER", QStringLiteral("Reports"));
        apply(Company.cds);
    }
    if (isDba)
        Keys.Reopen();
    ShowCodeFilter(QStringLiteral("H"));
}

void TCompanySetupData::Close() {
    postPending(Menu.cds);
    for (DataChain *c :
         {&TranCtrl, &CodeFilter, &AcLevel3, &DefAc, &TranNo, &FinYr, &Periods, &Company, &Menu, &MenuGroups,
          &Keys, &Accounts, &SalesGroups, &CustomerGroups, &SupplierGroups})
        c->cds.Close();
}

// ---- transaction control
// -----------------------------------------------------------------------------------

void TCompanySetupData::SaveTranCtrl() {
    // If this raises, postedCodes_ is left untouched and the next successful save still reports
    // those codes. After it, the exchange empties the map, so no code is announced twice.
    apply(TranCtrl.cds);
    const QMap<qint32, bool> posted = std::exchange(postedCodes_, {});
    // The null test sits in the loop condition: without the accounts module the rows are saved and
    // no screen is told.
    for (auto it = posted.cbegin(); dmAccounts && it != posted.cend(); ++it)
        dmAccounts->ShowScreensOfTranCode(it.key(), it.value());
}

void TCompanySetupData::UndoTranCtrl() {
    if (TranCtrl.cds.IsEditing())
        TranCtrl.cds.Cancel();
    // Cancel only ends the edit in progress; this also drops the rows already posted but not yet
    // saved. The remembered codes must go with them, or a later save would announce states that
    // were never written.
    TranCtrl.cds.CancelUpdates();
    postedCodes_.clear();
}

// Takes the form and caption from the current TranCtrl row and stores them under the current
// company code, so each company keeps its own start-up screen.
void TCompanySetupData::SetAsStartup(const QString &edition) {
    if (TranCtrl.cds.IsEmpty())
        return;
    WriteLocalSubkeySetting(QStringLiteral("StartupPkg"), CurrentCompCode, StartupPackageOfEdition(edition));
    WriteLocalSubkeySetting(QStringLiteral("StartupTag"), CurrentCompCode, text(TranCtrl.cds, "FORMNO"));
    WriteLocalSubkeySetting(QStringLiteral("StartupCaption"), CurrentCompCode,
                            text(TranCtrl.cds, "TRAN_NAME_AC"));
}

void TCompanySetupData::reopenCodeFilter() {
    CodeFilter.cds.SetFiltered(false);
    CodeFilter.cds.SetParam(QStringLiteral("tran_code"),
                            TranCtrl.cds.IsEmpty() ? 0 : integer(TranCtrl.cds, "TRAN_CODE"));
    CodeFilter.Reopen();
    // The side is placed into the filter text itself, which relies on ShowCodeFilter setting
    // nothing but D or H.
    CodeFilter.cds.SetFilter(QStringLiteral("CTYPE = '") + CodeFilterSide + QLatin1Char('\''));
    CodeFilter.cds.SetFiltered(true);
}

void TCompanySetupData::ShowCodeFilter(const QString &side) {
    // Any value other than D counts as H.
    CodeFilterSide = side == QLatin1String("D") ? QStringLiteral("D") : QStringLiteral("H");
    reopenCodeFilter();
}

void TCompanySetupData::AddCodeFilter(const QStringList &groupCodes) {
    // Matching on all three columns means that adding a group already listed finds its row instead
    // of creating a duplicate.
    writeCodeFilter(
        QStringLiteral("UPDATE OR INSERT INTO CODEFIL3 (TRAN_CODE, CTYPE, AC_CODE) VALUES (:T, :C, :A) "
                       "MATCHING (TRAN_CODE, CTYPE, AC_CODE)"),
        groupCodes, QStringLiteral("Addition to CODEFIL3 failed."));
}

void TCompanySetupData::DeleteCodeFilter(const QStringList &groupCodes) {
    writeCodeFilter(
        QStringLiteral("DELETE FROM CODEFIL3 WHERE TRAN_CODE = :T AND CTYPE = :C AND AC_CODE = :A"),
        groupCodes, QStringLiteral("Deletion from CODEFIL3 failed."));
}

void TCompanySetupData::writeCodeFilter(const QString &sql, const QStringList &groupCodes,
                                        const QString &failure) {
    if (TranCtrl.cds.IsEmpty())
        return;
    // All the codes share one transaction, and the commit comes after the last of them, so a
    // failure on any one means that none is committed. A DbError is replaced by the caller's
    // message. The list is read again only after success.
    DbTransaction tr(AcctDataConnection());
    try {
        DbStatement st(tr, sql);
        for (const QString &code : groupCodes) {
            st.setParam(QStringLiteral("T"), integer(TranCtrl.cds, "TRAN_CODE"));
            st.setParam(QStringLiteral("C"), CodeFilterSide);
            st.setParam(QStringLiteral("A"), code);
            st.execute();
        }
        tr.commit();
    } catch (const DbError &) {
        throw EMvException(failure);
    }
    reopenCodeFilter();
}

// ---- control accounts and counters ---------------------------------------------------------------------

void TCompanySetupData::SaveDefAc() {
    if (!DefAc.cds.IsEditing() && !DefAc.cds.IsEmpty())
        DefAc.cds.Edit();
    apply(DefAc.cds);
    DefAc.Reopen();
}

void TCompanySetupData::SaveTranNo() {
    apply(TranNo.cds);
    TranNo.cds.Refresh();
}

void TCompanySetupData::UndoTranNo() {
    if (TranNo.cds.IsEditing())
        TranNo.cds.Cancel();
    // After the local changes are dropped, the Refresh that follows brings the counters as the
    // database now has them.
    TranNo.cds.CancelUpdates();
    TranNo.cds.Refresh();
}

// ---- periods -------------------------------------------------------------------------------------------

void TCompanySetupData::LockAll(bool lock) {
    // Changes the datasets only; SavePeriods writes them. Running through the rows leaves the
    // period cursor at the end.
    DataSet &p = Periods.cds;
    for (p.First(); !p.Eof(); p.Next()) {
        p.Edit();
        set(p, "CLOSED", lock ? 1 : 0);
        p.Post();
    }
    // Editing a period has already put the year in edit through AfterEdit. The test matters for a
    // year without periods, where the loop never runs.
    if (!FinYr.cds.IsEditing())
        FinYr.cds.Edit();
    set(FinYr.cds, "STATUS", lock ? QStringLiteral("C") : QStringLiteral("O"));
    FinYr.cds.Post();
}

// The year's status is worked out from its periods, replacing whatever was set before: 12 closed
// out of 12 gives C, 11 out of 12 gives O, and a year without periods is O.
void TCompanySetupData::SavePeriods() {
    DataSet &p = Periods.cds;
    postPending(p);
    int locked = 0, count = 0;
    for (p.First(); !p.Eof(); p.Next()) {
        ++count;
        if (integer(p, "CLOSED") == 1)
            ++locked;
    }
    if (!FinYr.cds.IsEditing())
        FinYr.cds.Edit();
    set(FinYr.cds, "STATUS", count > 0 && locked == count ? QStringLiteral("C") : QStringLiteral("O"));
    FinYr.cds.Post();
    // The year and its periods in one transaction: a year is never left with periods it does not count.
    refusal().clear();
    DbTransaction tr(AcctDataConnection());
    UpdateBatch batch(tr);
    batch.Apply(FinYr.cds, 0);
    batch.Apply(p, 0);
    // Both datasets are applied before the errors are looked at, and Commit is reached only when
    // neither had one.
    if (batch.ErrorCount() > 0)
        throw EMvException(refusal().isEmpty() ? QStringLiteral("The financial periods could not be saved.")
                                               : refusal());
    batch.Commit();
}

void TCompanySetupData::CancelPeriods() {
    // Both datasets are undone together, which also takes back the deleted and rebuilt rows of
    // ExtendPeriod and the status set by LockAll.
    for (DataSet *ds : {&Periods.cds, &FinYr.cds}) {
        if (ds->IsEditing())
            ds->Cancel();
        ds->CancelUpdates();
    }
    Periods.Reopen();
}

bool TCompanySetupData::IsLastYear() const {
    const DataSet &y = FinYr.cds;
    // Relies on the list being ordered by FIN_YR_CODE: the last year is the one with the highest
    // code, not the one with the latest dates.
    return y.Active() && !y.IsEmpty() && y.RecNo() == y.RecordCount();
}

QDate TCompanySetupData::LatestVoucherDate() {
    const DataSet &y = FinYr.cds;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kLatestVoucher);
    st.setParam(QStringLiteral("FIN_YR_CODE"), integer(y, "FIN_YR_CODE"));
    st.execute();
    // MAX without vouchers still returns one row, holding null, so testing next() alone would not
    // be enough. The first day of the year is used instead.
    if (st.next() && !st.isNull(0))
        return st.value(0).toDateTime().date();
    return QDate(integer(y, "START_YEAR"), integer(y, "START_MONTH"), 1);
}

// Moves the end of the last year, forwards or backwards, but not before the month of its latest
// voucher. The result stays in the datasets with the year still in edit until SavePeriods writes
// it or CancelPeriods drops it.
void TCompanySetupData::ExtendPeriod(int endMonth, int endYear) {
    if (!IsLastYear())
        throw InitError(QStringLiteral("Only the last financial year can be extended."));
    const QDate latest = LatestVoucherDate();
    const QDate end(endYear, endMonth, 1);
    // Whole months are compared: with the latest voucher on 20 March 2025, March 2025 is accepted
    // and February is refused. The validity test comes first and also catches a month outside 1 to
    // 12.
    if (!end.isValid() || end < QDate(latest.year(), latest.month(), 1))
        throw InitError(QStringLiteral("The year cannot end before %1.")
                            .arg(latest.toString(QStringLiteral("MMM yyyy"))));
    DataSet &y = FinYr.cds;
    const QDate start(integer(y, "START_YEAR"), integer(y, "START_MONTH"), 1);
    const QDate last(endYear, endMonth, end.daysInMonth());
    // A start in April 2024 and an end in June 2025 give 15 periods, numbered 1 to 15.
    const int months = CountMonths(start, last);
    // The periods are deleted and built anew rather than adjusted, so periods that were closed
    // come back open.
    DataSet &p = Periods.cds;
    while (!p.IsEmpty()) p.Delete();
    for (int i = 0; i < months; ++i) {
        // Counted from the start each time, this is always the first of a month. Adding a month
        // and taking off a day then gives the right month end, 29 February 2024 for a period
        // starting on 1 February 2024.
        const QDate from = start.addMonths(i);
        p.Append();
        set(p, "FIN_YR_CODE", integer(y, "FIN_YR_CODE"));
        set(p, "PERIOD", i + 1);
        set(p, "START_DATE", from.startOfDay());
        set(p, "END_DATE", from.addMonths(1).addDays(-1).startOfDay());
        set(p, "CLOSED", 0);
        p.Post();
    }
    if (!y.IsEditing())
        y.Edit();
    set(y, "END_MONTH", endMonth);
    set(y, "END_YEAR", endYear);
    set(y, "PERIODS", months);
}

// ---- side menu -------------------------------------------------------------------------------------------

void TCompanySetupData::MoveMenuItem(int delta) {
    DataSet &m = Menu.cds;
    if (m.IsEmpty())
        return;
    // The item's key is taken before the save so that the cursor can be put back on the same item
    // afterwards. Only this item's order changes: 5 with a delta of -1 becomes 4, and if a
    // neighbour already has 4 the two are sorted by description when the menu is next read.
    const QVariantList key{text(m, "PKGCODE"), integer(m, "FORMNO")};
    m.Edit();
    set(m, "MENUORDER", integer(m, "MENUORDER") + delta);
    apply(m);
    m.Locate(QStringLiteral("PKGCODE;FORMNO"), key);
}

// Leaves the row in edit without saving. A name that is not among the known groups is still set,
// but the item then keeps its previous group order.
void TCompanySetupData::SetMenuGroup(const QString &name) {
    DataSet &m = Menu.cds;
    if (m.IsEmpty())
        return;
    if (!m.IsEditing())
        m.Edit();
    set(m, "MENUGROUP", name);
    if (MenuGroups.cds.Locate(QStringLiteral("MENUGROUP"), name))
        set(m, "MENUGROUPORDER", integer(MenuGroups.cds, "MENUGROUPORDER"));
}

void TCompanySetupData::NewMenuGroup(const QString &name) {
    if (name.trimmed().isEmpty() || Menu.cds.IsEmpty())
        return;
    // The new group goes after the existing ones: orders 1, 2 and 5 lead to 6, and no groups at
    // all to 1.
    int highest = 0;
    for (MenuGroups.cds.First(); !MenuGroups.cds.Eof(); MenuGroups.cds.Next())
        highest = std::max(highest, integer(MenuGroups.cds, "MENUGROUPORDER"));
    DataSet &m = Menu.cds;
    if (!m.IsEditing())
        m.Edit();
    set(m, "MENUGROUP", name.trimmed());
    set(m, "MENUGROUPORDER", highest + 1);
    apply(m);
    // The group list is derived from the modules, so the new name appears in it only after the
    // item is saved and the list is read again.
    MenuGroups.Reopen();
}

// ---- keys ------------------------------------------------------------------------------------------------

void TCompanySetupData::ApplyKeys() {
    apply(Keys.cds);
}

// ---- company ---------------------------------------------------------------------------------------------

QString TCompanySetupData::CloudSecretShown() const {
    // An empty result tells the screen that no secret is stored; the secret itself is never
    // returned.
    return Company.cds.IsEmpty() || text(Company.cds, "CLOUD_SECRET").isEmpty() ? QString()
                                                                                : kCloudPlaceholder;
}

void TCompanySetupData::SaveCompany(const QString &cloudSecret) {
    DataSet &c = Company.cds;
    if (c.IsEmpty())
        return;
    const QString stored = text(c, "CLOUD_SECRET");
    // The placeholder coming back means the field was left alone, so an encrypted secret is not
    // touched. A stored secret still in plain form is encrypted on this occasion, and any other
    // text replaces the stored one.
    if (cloudSecret != kCloudPlaceholder || (!stored.isEmpty() && !IsEncryptedSecret(stored))) {
        if (!c.IsEditing())
            c.Edit();
        set(c, "CLOUD_SECRET", EncryptSecret(cloudSecret == kCloudPlaceholder ? stored : cloudSecret));
    }
    apply(c);
    const bool enhanced = text(c, "BANKRECON_TYPE") == QLatin1String("E");
    // The menu flags are written on the other connection in a transaction of their own, after the
    // company row. If this part fails, the company's changes are already saved.
    DbTransaction tr(DirectConnection());
    DbStatement st(tr,
                   QStringLiteral("update modules set showitem = :S where pkgcode = 'AC' and formno = :F"));
    // Forms 416 and 418 exclude each other: type E hides 416 and shows 418, any other type does
    // the reverse. The statement is run twice with new parameters. An open Menu chain, which
    // selects showitem = 1, shows the change only once it is read again.
    st.setParam(QStringLiteral("S"), enhanced ? 0 : 1);
    st.setParam(QStringLiteral("F"), 416);
    st.execute();
    st.setParam(QStringLiteral("S"), enhanced ? 1 : 0);
    st.setParam(QStringLiteral("F"), 418);
    st.execute();
    tr.commit();
}

void TCompanySetupData::UndoCompany() {
    if (Company.cds.IsEditing())
        Company.cds.Cancel();
    Company.cds.CancelUpdates();
}
