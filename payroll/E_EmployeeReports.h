#pragma once
// The data of the employee reports (TE_EmployeeDetailsForm): the employee list of active or inactive
// employees by department (those without a department or position too), and one employee's details
// with his photo and pay items. Main thread only.

#include "shell/core/DataChain.h"

class TE_EmployeeReportData {
public:
    TE_EmployeeReportData();
    DataChain EmployeesL, List, One, OnePay;
    void OpenList(bool active);
    void OpenOne(const QString &acCode);
    void Close();
};
