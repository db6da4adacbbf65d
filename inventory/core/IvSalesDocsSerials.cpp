// Serial numbers of invoice lines and the expansion of a kit into its component lines.
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvShared.h"

#include "platform/db/Database.h"
#include "shell/core/Errors.h"

using namespace ivrules;

// The handlers stay bound to the dataset and capture this object. Deleting a serial shares the
// edit handler, because either change must put the invoice line into edit as well.
void TIvSalesDocs::InitSerialRules() {
    DataSet &s = cdsInvDetSlNo;
    s.BeforeInsert = [this](DataSet &ds) { cdsInvDetSlNoBeforeInsert(ds); };
    s.OnNewRecord = [this](DataSet &ds) { cdsInvDetSlNoNewRecord(ds); };
    s.BeforePost = [this](DataSet &ds) { cdsInvDetSlNoBeforePost(ds); };
    s.AfterPost = [this](DataSet &ds) { cdsInvDetSlNoAfterPost(ds); };
    s.BeforeEdit = [this](DataSet &ds) { cdsInvDetSlNoBeforeEdit(ds); };
    s.BeforeDelete = [this](DataSet &ds) { cdsInvDetSlNoBeforeEdit(ds); };
    validate(s, "SERIALNO", [this](Field &f) { cdsInvDetSlNoSERIALNOValidate(f); });
}

// A serial number may be sold once: another document of the invoice family holds it unless that
// document was cancelled, which gives its serial numbers back.
qint32 TIvSalesDocs::SerialNoExists(const QString &SerialNo, qint32 InvKey, qint32) {
    // The document's own rows are excluded, so a repeat within it is left to the after-post rule.
    // IS DISTINCT FROM also counts a document whose status is null as a holder.
    return ivsql::value(
               DirectConnection(),
               QStringLiteral("SELECT FIRST 1 M.INVNO FROM I_INVDETSLNO D JOIN I_INVMAS M ON M.INVKEY = "
                              "D.INVKEY WHERE D.SERIALNO = :S AND D.INVKEY <> :K AND M.TRAN_STATUS IS "
                              "DISTINCT FROM 'C' ORDER BY M.INVNO"),
               {{QStringLiteral("S"), SerialNo}, {QStringLiteral("K"), InvKey}})
        .toInt();
}

// Fixes the next number before the new row exists; the new-record handler then writes it from
// SlKey. It follows the last row, so after SNO 4 comes 5 and gaps stay unfilled.
void TIvSalesDocs::cdsInvDetSlNoBeforeInsert(DataSet &ds) {
    if (ds.IsEmpty()) {
        m_.SlKey = 1;
    } else {
        ds.Last();
        m_.SlKey = qint16(I(ds, "SNO") + 1);
    }
    ensureEditing(cdsInvDet);
}

void TIvSalesDocs::cdsInvDetSlNoNewRecord(DataSet &ds) {
    F(ds, "SNO").SetAsInteger(m_.SlKey);
}

void TIvSalesDocs::cdsInvDetSlNoSERIALNOValidate(Field &f) {
    DataSet &ds = f.Owner();
    const qint32 no = SerialNoExists(f.AsString(), I(ds, "INVKEY"), I(ds, "SLKEY"));
    if (no > 0)
        throw InitError(QStringLiteral("This serial no is already entered in Voucher ") +
                        QString::number(no));
}

// A blank serial is not kept: a new row is dropped, and a row that was being edited is deleted.
void TIvSalesDocs::cdsInvDetSlNoBeforePost(DataSet &ds) {
    if (!F(ds, "SERIALNO").AsString().trimmed().isEmpty())
        return;
    // The state must be read before Cancel, which ends the edit.
    const bool saved = ds.State() == DataSetState::Edit;
    ds.Cancel();
    if (saved)
        ds.Delete();
}

// Removes later rows that repeat a serial of this dataset, keeping the first. With A, B, A as
// numbers 1, 2, 3, row 3 goes.
void TIvSalesDocs::cdsInvDetSlNoAfterPost(DataSet &ds) {
    KeepPosition keep(ds);
    ControlsOff off(ds);
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        ds.SetRecNo(r);
        const QString serial = S(ds, "SERIALNO");
        const int sno = I(ds, "SNO");
        // Runs from the end so that a deletion never shifts a row still to be compared.
        for (int o = ds.RecordCount(); o > r; --o) {
            ds.SetRecNo(o);
            if (S(ds, "SERIALNO") == serial && I(ds, "SNO") != sno)
                ds.Delete();
        }
    }
}

void TIvSalesDocs::cdsInvDetSlNoBeforeEdit(DataSet &) {
    ensureEditing(cdsInvDet);
}

// Appends the components of the kit on the current invoice line, tied to it through GROUP_KEY.
// Does nothing while another document is being copied in.
void TIvSalesDocs::InsertKitItems2INV(qint32 ProdKey) {
    DataSet &l = cdsInvDet;
    if (m_.Downloading || l.IsEmpty())
        return;
    if (!m_.locateProduct(ProdKey))
        throw InitError(kProductNotFound);
    // Read before the first Append, which moves the dataset off the kit line.
    const double kits = N(l, "QUANTITY");
    const int group = I(l, "SLKEY");
    int added = 0;
    {
        Suspended kit(m_.IsKit);
        m_.ComponentsList().sds.SetParam(QStringLiteral("PRODKEY"), ProdKey);
        m_.ComponentsList().Reopen();
        for (m_.ComponentsList().cds.First(); !m_.ComponentsList().cds.Eof();
             m_.ComponentsList().cds.Next()) {
            if (noKey(m_.ComponentsList().cds, "RELPRODKEY"))
                continue;
            ++added;
            const qint32 part = I(m_.ComponentsList().cds, "RELPRODKEY");
            l.Append();
            put(l, "PRODKEY", part);
            if (m_.locateProduct(part))
                F(l, "PRODCODE").SetValue(F(m_.productsL(), "PRODCODE1").Value());
            put(l, "LOCKEY", m_.PrevInvLocKey);
            // Components are listed per kit: 2 of a part on a line of 3 kits gives 6. The zero
            // price keeps the parts from being charged on top of the kit.
            put(l, "QUANTITY", N(m_.ComponentsList().cds, "QUANTITY") * kits);
            put(l, "PRICE", 0.0);
            F(l, "PRINT_ITEM").SetValue(F(m_.ComponentsList().cds, "PRINT_ITEM").Value());
            F(l, "GROUP_KEY").SetAsInteger(group);
            l.Post();
        }
        m_.ComponentsList().cds.Close();
    }
    // Runs after the block so that the kit flag's guard has ended.
    CalcInvTotal();
    if (added > 0)
        l.Last();
}
