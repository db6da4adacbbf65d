#pragma once
// Enters the payroll screens into the screen registry under their class names (the dispatcher's payroll
// table names them by form number).
void RegisterPayrollScreens();
