#pragma once
// The one criteria builder of the inventory reports: a statement's conditions and sort order built from
// what the user chose or typed. Every value reaches the database as a bound parameter (:CR_1, :CR_2 ...),
// never as statement text; LIKE patterns escape the user's own % and _; column names and sort fields are
// program constants and must be plain (optionally qualified) identifiers, which is checked.
//
//   TIvCriteria c;
//   c.range("a.prodcode1", fromCode, toCode).equals("a.manufkey", manufKey).orderBy({"e.catdesc"});
//   chain.sds.SetSQL(c.sql(kBaseStatement));  c.bind(chain.sds);

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class SqlQuery;

// "a.b" or "b" made of letters, digits, _ and $, starting with a letter or _.
bool IsPlainSqlIdentifier(const QString &name);
// The text with \, % and _ escaped by \ (for LIKE ... ESCAPE '\').
QString EscapeLikeText(const QString &text);

class TIvCriteria {
public:
    enum class Like { Contains, StartsWith, EndsWith };

    // A condition of the program's own (no outside values in it), e.g. "a.isactive = 1".
    TIvCriteria &where(const QString &condition);
    // A condition of the program's own with one value bound in place of %1, e.g.
    // "EXISTS (SELECT 1 FROM I_INVDET x WHERE x.INVKEY = m.INVKEY AND x.LOCKEY = %1)"; an unassigned or
    // empty value adds nothing.
    TIvCriteria &whereValue(const QString &condition, const QVariant &value);
    // column = value; an unassigned or empty value adds nothing.
    TIvCriteria &equals(const QString &column, const QVariant &value);
    // column >= from and column <= to; an empty bound is left out.
    TIvCriteria &range(const QString &column, const QVariant &from, const QVariant &to);
    // The date part of a timestamp column inside [from, to]; an invalid date is left out.
    TIvCriteria &dateRange(const QString &column, const QDate &from, const QDate &to);
    // column IN (...); an empty list selects nothing.
    TIvCriteria &inList(const QString &column, const QVariantList &values);
    // column LIKE pattern, the text matched literally; empty text adds nothing.
    TIvCriteria &like(const QString &column, const QString &text, Like mode = Like::Contains);
    // Sort fields in order; appended as " ORDER BY ...".
    TIvCriteria &orderBy(const QStringList &columns);

    bool isEmpty() const { return conditions_.isEmpty(); }
    // " WHERE c1 AND c2" (or " AND c1 AND c2" when the base statement already has its WHERE); "" for none.
    QString whereClause(bool baseHasWhere = false) const;
    QString orderByClause() const;
    QString sql(const QString &base, bool baseHasWhere = false) const;
    const QVariantHash &params() const { return params_; }
    // The values onto a query whose text came from sql().
    void bind(SqlQuery &query) const;

private:
    QString param(const QVariant &value);
    static QString column(const QString &name);

    QStringList conditions_;
    QStringList order_;
    QVariantHash params_;
    int next_ = 0;
};
