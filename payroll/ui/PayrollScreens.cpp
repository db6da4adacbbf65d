#include "PayrollScreens.h"

#include "E_EmployeeForm.h"
#include "E_MasterForms.h"
#include "E_PayrollProcess.h"
#include "E_SalaryPosting.h"
#include "shell/ScreenRegistry.h"

void RegisterPayrollScreens() {
    RegisterScreen<TE_EmployeeForm>(QStringLiteral("TE_EmployeeForm"));                // 101
    RegisterScreen<TE_PositionForm>(QStringLiteral("TE_PositionForm"));                // 102
    RegisterScreen<TE_PaymentsForm>(QStringLiteral("TE_PaymentsForm"));                // 103
    RegisterScreen<TE_DocumentsForm>(QStringLiteral("TE_DocumentsForm"));              // 104
    RegisterScreen<TE_WorkSiteForm>(QStringLiteral("TE_WorkSiteForm"));                // 105
    RegisterScreen<TE_WorkLocationForm>(QStringLiteral("TE_WorkLocationForm"));        // 106
    RegisterScreen<TE_LeaveMasForm>(QStringLiteral("TE_LeaveMasForm"));                // 107
    RegisterScreen<TE_EmployeeDetailsForm>(QStringLiteral("TE_EmployeeDetailsForm"));  // 307
    RegisterScreen<TE_SalaryPostingForm>(QStringLiteral("TE_SalaryPostingForm"));      // 308
    RegisterScreen<TE_PayrollProcessForm>(QStringLiteral("TE_PayrollProcessForm"));    // 20200201
    RegisterScreen<TE_SettingsForm>(QStringLiteral("TE_SettingsForm"));                // settings, package E
}
