/*
 * Binds the payroll form classes to text keys in the shared screen registry, so that a screen can
 * be found by name. Including the form headers here keeps that dependency in one place.
 */
#include "PayrollScreens.h"

#include "E_AddDedForm.h"
#include "E_EmployeeForm.h"
#include "E_LoanForm.h"
#include "E_MasterForms.h"
#include "E_PayrollProcess.h"
#include "E_ReportForms.h"
#include "E_SalaryPosting.h"
#include "E_TimesheetForms.h"
#include "E_TimesheetReports.h"
#include "shell/ScreenRegistry.h"

// Has to run before a payroll screen is looked up by name. A new form needs its header above and a
// line here, or its name stays unknown to the registry.
void RegisterPayrollScreens() {
    // The key repeats the class name letter for letter; the template argument is checked by the
    // compiler, the text is not, so renaming a class means changing both. The number after each
    // line is a note for the reader and is not passed on.
    RegisterScreen<TE_EmployeeForm>(QStringLiteral("TE_EmployeeForm"));                  // 101
    RegisterScreen<TE_PositionForm>(QStringLiteral("TE_PositionForm"));                  // 102
    RegisterScreen<TE_PaymentsForm>(QStringLiteral("TE_PaymentsForm"));                  // 103
    RegisterScreen<TE_DocumentsForm>(QStringLiteral("TE_DocumentsForm"));                // 104
    RegisterScreen<TE_WorkSiteForm>(QStringLiteral("TE_WorkSiteForm"));                  // 105
    RegisterScreen<TE_WorkLocationForm>(QStringLiteral("TE_WorkLocationForm"));          // 106
    RegisterScreen<TE_LeaveMasForm>(QStringLiteral("TE_LeaveMasForm"));                  // 107
    RegisterScreen<TE_PayslipReportForm>(QStringLiteral("TE_PayslipReportForm"));        // 301
    RegisterScreen<TE_SalaryListReportForm>(QStringLiteral("TE_SalaryListReportForm"));  // 302
    RegisterScreen<TE_MyPayslipReportForm>(QStringLiteral("TE_MyPayslipReportForm"));    // 303
    RegisterScreen<TE_DocExpiryReportForm>(QStringLiteral("TE_DocExpiryReportForm"));    // 304
    RegisterScreen<TE_AttendanceForm>(QStringLiteral("TE_AttendanceForm"));              // 305
    RegisterScreen<TE_LoanListForm>(QStringLiteral("TE_LoanListForm"));                  // 306
    RegisterScreen<TE_EmployeeDetailsForm>(QStringLiteral("TE_EmployeeDetailsForm"));    // 307
    RegisterScreen<TE_SalaryPostingForm>(QStringLiteral("TE_SalaryPostingForm"));        // 308
    // This key starts with TT where its neighbours start with TE_, because it follows the class
    // name exactly.
    RegisterScreen<TTimesheetReportsForm>(QStringLiteral("TTimesheetReportsForm"));      // 310
    RegisterScreen<TE_PayrollProcessForm>(QStringLiteral("TE_PayrollProcessForm"));      // 20200201
    RegisterScreen<TE_AddDedForm>(QStringLiteral("TE_AddDedForm"));                      // 20200202
    RegisterScreen<TE_LoanForm>(QStringLiteral("TE_LoanForm"));                          // 20200203
    RegisterScreen<TE_TimesheetForm>(QStringLiteral("TE_TimesheetForm"));                // 20200204
    RegisterScreen<TE_TimesheetPostForm>(QStringLiteral("TE_TimesheetPostForm"));        // 20200205
    RegisterScreen<TE_LeaveTransForm>(QStringLiteral("TE_LeaveTransForm"));              // 20200206
    RegisterScreen<TE_SettingsForm>(QStringLiteral("TE_SettingsForm"));  // settings, package E
}
