#pragma once
// The code-and-name lists that look-ups of several screens and data modules open on, one text each:
// whoever shows currencies, countries, departments or salesmen to choose from builds its dataset chain on
// the list here.

#include <QString>

extern const QString CurrenciesByNameSql;   // CURRENCY_CODE, CURRENCY_NAME, CONV_FACTOR, by name
extern const QString CountriesByNameSql;    // COUNTRY_CODE, COUNTRY_NAME, by name
extern const QString DepartmentsByCodeSql;  // DEPTCODE, DEPTNAME, by code
extern const QString DepartmentsByNameSql;  // DEPTCODE, DEPTNAME, by name
extern const QString SalesmenByCodeSql;     // SALESMAN_CODE, SALESMAN_NAME, by code (inactive ones too)
extern const QString SalesmenByNameSql;     // SALESMAN_CODE, SALESMAN_NAME, by name (inactive ones too)
extern const QString AccountsByCodeSql;     // AC_CODE, AC_NAME of every account, by code
extern const QString UsersByIdSql;          // USERID, USERNAME, by user
extern const QString CurrencyTableSql;      // every column of CURRENCY, by code
extern const QString TaxCodesSql;           // every column of TAX, by code
