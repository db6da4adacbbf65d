#pragma once
// Client filter expressions: comparisons (= <> < <= > >=) of fields, quoted texts, numbers and NULL,
// IS [NOT] NULL, [NOT] IN (...), [NOT] LIKE with % and _, AND, OR, NOT and parentheses; keywords and
// field names in any case. A text ending in '*' compared with = matches as a prefix unless
// foNoPartialCompare. Dates compare with quoted 'yyyy-mm-dd' or 'dd/mm/yyyy' texts.
// A comparison with a null value is unknown (neither true nor false), so "X <> 1" does not select a
// null X; "X = NULL" does. Pure functions and values; no shared state.

#include "DataSet.h"

#include <memory>

// A bad expression: the message names the 1-based character position where the parse failed.
class FilterError : public DataSetError {
public:
    FilterError(const QString &message, int position);
    int position() const { return position_; }

private:
    int position_;
};

// A parsed expression, bound to the fields of one dataset by Bind before it is evaluated.
class FilterExpression {
public:
    static FilterExpression parse(const QString &text);  // raises FilterError
    FilterExpression();
    ~FilterExpression();
    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;

    bool isEmpty() const;
    const QString &text() const;
    // Resolves field names against the dataset (raises FilterError naming the field and position).
    void bind(const DataSet &dataSet, FilterOptions options);
    // Evaluates against the values of one row (field slots as in the dataset).
    bool matches(const std::vector<QVariant> &row) const;
    // The field slots the bound expression reads.
    std::vector<int> fieldSlots() const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
    QString text_;
    FilterOptions options_ = 0;
};

// The terms of a find text with the extended syntax (the grid's find panel, the search dialogs' server
// pages): blank-separated words, a "quoted text" one term, each with its leading "-" (must not occur).
QStringList FindTerms(const QString &text);
