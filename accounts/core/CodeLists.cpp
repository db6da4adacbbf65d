/*
 * Defines the select texts shared by the look-up lists. They are namespace-scope objects filled at
 * program start, and C++ sets no order for that between source files, so a static object elsewhere
 * must not read them in its constructor. Data modules built later, such as TCompanySetupData, can
 * take them freely.
 */
#include "CodeLists.h"

const QString CurrenciesByNameSql =
    QStringLiteral("select CURRENCY_CODE, CURRENCY_NAME, CONV_FACTOR from CURRENCY order by CURRENCY_NAME");
const QString CountriesByNameSql =
    QStringLiteral("select COUNTRY_CODE, COUNTRY_NAME from COUNTRY order by COUNTRY_NAME");
const QString DepartmentsByCodeSql = QStringLiteral("select DEPTCODE, DEPTNAME from DEPT order by DEPTCODE");
const QString DepartmentsByNameSql = QStringLiteral("select DEPTCODE, DEPTNAME from DEPT order by DEPTNAME");
const QString SalesmenByCodeSql =
    QStringLiteral("select SALESMAN_CODE, SALESMAN_NAME from SALESMAN order by SALESMAN_CODE");
const QString SalesmenByNameSql =
    QStringLiteral("select SALESMAN_CODE, SALESMAN_NAME from SALESMAN order by SALESMAN_NAME");
const QString AccountsByCodeSql = QStringLiteral("select AC_CODE, AC_NAME from ACMASTER order by AC_CODE");
const QString UsersByIdSql = QStringLiteral("select USERID, USERNAME from USERS order by USERID");
const QString CurrencyTableSql = QStringLiteral("select * from CURRENCY order by CURRENCY_CODE");
const QString TaxCodesSql = QStringLiteral("select * from TAX order by TAX_CODE");
