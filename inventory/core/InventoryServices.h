#pragma once
// What the inventory screens and the inventory document save use of later subsystems: the printing of a
// document through the inventory report module, the point-of-sale receipt, and the branch exchange files
// written after a committed save. A later subsystem sets its hooks when it registers, so nothing here
// includes its headers. An unset hook means the service is not part of the program: the screens then hide
// the command that needs it, and the save writes no exchange file. Main thread only.

#include <QString>

#include <functional>

struct TInventoryServices {
    // The document print dialog for one document of the active year: the templates of package "IV" for
    // the transaction code, printed through the routine of the kind ("INV", "DO", "QUO", "SR", "DOR",
    // "PCH", "PO", "GRV", "GRR", "PR", "STF", "ADJ", "COS").
    std::function<void(int tranCode, int docNo, const QString &kind)> ShowInvVoucherPrintDialog;
    // The same document printed at once to the printer with the code's first template, every print option
    // on, no dialog.
    std::function<void(int tranCode, int docNo, const QString &kind)> PrintInvVoucherDirect;
    // The point-of-sale receipt of a saved sale, straight to the receipt printer.
    std::function<void(int tranCode, int docNo)> PrintPOSRcpt;
    // The assembly of the key under its heading ("ASSEMBLED PRODUCTS" / "DISMANTLED PRODUCTS"): its lines
    // with their issued rows, to the report output.
    std::function<void(qint32 asmKey, const QString &heading)> PrintAssembly;
    // The branch exchange files of one saved document, read through a connection of their own.
    std::function<void(const QString &database, const QString &folder, qint64 invKey)> ExportInvFiles;
    std::function<void(const QString &database, const QString &folder, qint64 pchKey)> ExportPchFiles;
    std::function<void(const QString &database, const QString &folder, qint64 poKey)> ExportPOFiles;
    std::function<void(const QString &database, const QString &folder, const QString &branchCode)>
        ExportMasterFiles;
};

extern TInventoryServices InventoryServices;
