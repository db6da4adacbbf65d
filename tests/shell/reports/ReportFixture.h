/*
 * Gives report tests one template, two rows of amounts and a currency lookup to work on. A test
 * declares a Lines object, binds its pipeline to a Report and then loads kTemplate. The main
 * report and its sub-report both ask for the pipeline "Lines", the name it is built with here. The
 * report is handed only a pointer to the pipeline, so the Lines object has to outlive its use.
 */
#pragma once
// What the report tests of the shell share: a small template with a sub-report, its data and a currency list.

#include "platform/report/Report.h"
#include "shell/core/NumberFormats.h"

#include <optional>

namespace reportfix {

// A main report with a heading, the company header and a sub-report that reuses the name "Heading".
inline const char *const kTemplate = R"rtm(<report version="1" name="Statement" pipeline="Lines">
  <band kind="pageheader" height="20">
    <label name="CompanyName" x="0" y="0" width="120" height="5"/>
    <label name="Address1" x="0" y="5" width="120" height="5"/>
    <label name="Address2" x="0" y="10" width="120" height="5"/>
    <label name="Heading" tag="4" x="120" y="0" width="70" height="5"/>
    <label name="FinYr" x="120" y="5" width="70" height="5"/>
  </band>
  <band kind="detail" height="5">
    <dbtext name="Amount1" tag="1" x="0" y="0" width="40" height="5" field="AMOUNT" format="0.000"/>
    <dbtext name="Amount2" tag="2" x="50" y="0" width="40" height="5" field="AMOUNT" format="0.00"/>
    <dbtext name="Qty" tag="1" x="100" y="0" width="30" height="5" field="AMOUNT" hyperlinks="1"/>
  </band>
  <band kind="summary" height="20">
    <calc name="Amount12" x="0" y="0" width="40" height="5" calc="sum" field="AMOUNT" format="#,0.000;(#,0.000)"/>
    <subreport name="sub" x="0" y="6" width="190" height="10">
      <report version="1" pipeline="Lines">
        <band kind="title" height="6"><label name="Heading" tag="4" x="0" y="0" width="80" height="5"/></band>
        <band kind="detail" height="5"><dbtext name="Amount3" tag="1" x="0" y="0" width="40" height="5" field="AMOUNT"/></band>
      </report>
    </subreport>
  </band>
</report>)rtm";

// One positive and one negative row: a search for amounts greater than 0 keeps 1234.5 and drops
// -20.
struct Lines {
    MemoryPipeline pipe{"Lines", {"AMOUNT"}};
    Lines() {
        pipe.addRow({1234.5});
        pipe.addRow({-20.0});
    }
};

class CurrencyList : public CurrencyListSource {
public:
    bool isOpen() const override { return true; }
    void open() override {}
    // Two currencies with different decimals, 2 for USD and 3 for KWD, show whether a format
    // follows the code. Another code gives no value.
    std::optional<CurrencyUnits> find(const QString &code) const override {
        if (code == "USD")
            return CurrencyUnits{2, "US $", "CENTS", 1};
        if (code == "KWD")
            return CurrencyUnits{3, "KWD", "FILS", 1};
        return std::nullopt;
    }
};

}  // namespace reportfix
