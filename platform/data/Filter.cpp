/*
 * Parses a textual filter condition into a tree of nodes, ties that tree to the fields of a
 * dataset and tests rows against it. The order matters: parsing knows names only, binding looks up
 * the slot and type of the fields and converts the constants, and matching then walks the tree for
 * one row of values indexed by slot. Evaluation uses three-valued logic as in SQL, with some
 * departures for NULL, and a row passes only when the whole condition is True. Errors in the text,
 * in field names or in constants are thrown as FilterError with a position counted from 1. The
 * helper at the end, which splits search text into terms, shares nothing with the filter.
 */
#include "Filter.h"

#include "DataSetPrivate.h"

#include <QRegularExpression>

#include <cmath>

FilterError::FilterError(const QString &message, int position) : DataSetError(message), position_(position) {}

namespace {

enum class Tok { End, Ident, String, Number, LParen, RParen, Comma, Op };

// The parser holds one of these at a time as its lookahead. For End the text is a phrase for error
// messages, not a piece of the filter.
struct Token {
    Tok kind = Tok::End;
    QString text;  // identifier (as written), string value, number text or operator
    int pos = 0;   // 1-based
};

// Unknown is the result of comparing with a null value. It has to stay apart from False, because
// NOT turns False into True but leaves Unknown as it is.
enum class Tri { False, True, Unknown };

Tri triNot(Tri t) {
    return t == Tri::Unknown ? t : (t == Tri::True ? Tri::False : Tri::True);
}

enum class CmpOp { Eq, Ne, Lt, Le, Gt, Ge };

}  // namespace

// One node of the condition tree. The parser fills in kind, operands and operator; binding adds
// slots, types, mode and the prepared constant; evaluation only reads. Which members count depends
// on kind: a and b for the logical nodes (Not uses a alone), lhs with rhs or list for the
// predicates.
struct FilterExpression::Node {
    enum Kind { Or, And, Not, Compare, IsNull, In, Like, Literal } kind;
    // operands: field slot or constant
    struct Operand {
        bool isField = false;
        bool isNull = false;  // the NULL literal
        QString name;
        int pos = 0;
        // Index into the row given to matches. It stays -1 until the expression is bound, so an
        // unbound tree with fields must not be evaluated.
        int slot = -1;
        FieldType type = FieldType::Unknown;
        // Stays invalid for a field and for the NULL literal, so evaluation can treat an invalid
        // value as null without asking where it came from.
        QVariant value;   // constant, converted at bind time to the other side's type
        // Kept beside the converted value so that a second bind starts again from what was
        // written. TRUE and FALSE leave it empty.
        QString rawText;  // constant as written (strings)
        bool rawIsString = false;
    };
    std::unique_ptr<Node> a, b;
    Operand lhs, rhs;
    std::vector<Operand> list;  // IN
    CmpOp op = CmpOp::Eq;
    bool negate = false;
    bool caseIns = false;
    bool partial = false;  // '=' with a text ending in '*'
    bool padded = false;   // CHAR field: trailing blanks do not count, as in SQL
    Tri literal = Tri::True;
    int pos = 0;
    // Compare mode chosen at bind time.
    enum Mode { Generic, NumFieldConst, StrFieldConst } mode = Generic;
    // The constant of a NumFieldConst or StrFieldConst comparison, prepared once at bind time so
    // that it need not be converted again for every row.
    double num = 0;
    QString str;
};

namespace {

using Node = FilterExpression::Node;
using Operand = Node::Operand;

// Recursive descent with one token of lookahead in cur. Precedence follows from the call chain
// parseOr, parseAnd, parseNot, parsePredicate: A OR B AND C becomes A OR (B AND C). Each parse
// method starts with cur on its first token and leaves it on the first token it did not use.
class Parser {
public:
    explicit Parser(const QString &text) : s(text) { advance(); }

    std::unique_ptr<Node> parseAll() {
        // Blank text gives no tree at all, which later matches every row.
        if (cur.kind == Tok::End)
            return nullptr;
        auto n = parseOr();
        // A complete condition followed by anything else is refused here; for example A = 1 B
        // stops at B.
        if (cur.kind != Tok::End)
            fail(QStringLiteral("unexpected '%1'").arg(cur.text), cur.pos);
        return n;
    }

private:
    // Only a reference, so the text must outlive the parser.
    const QString &s;
    int i = 0;
    Token cur;

    [[noreturn]] void fail(const QString &what, int pos) const {
        throw FilterError(QStringLiteral("Invalid filter expression: %1 at position %2 in \"%3\"")
                              .arg(what)
                              .arg(pos)
                              .arg(s),
                          pos);
    }

    // Keywords are recognised by parsing, not by the tokenizer, and without regard to case. A
    // quoted 'NULL' is a String token and therefore stays ordinary text.
    bool isKeyword(const char *kw) const {
        return cur.kind == Tok::Ident && cur.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    void advance() {
        while (i < s.size() && s[i].isSpace()) ++i;
        cur = Token{};
        // Taken after the blanks are skipped, so that messages point at the token itself.
        cur.pos = i + 1;
        if (i >= s.size()) {
            cur.kind = Tok::End;
            cur.text = QStringLiteral("end of text");
            return;
        }
        const QChar c = s[i];
        if (c == QLatin1Char('(')) {
            cur.kind = Tok::LParen;
            cur.text = c;
            ++i;
        } else if (c == QLatin1Char(')')) {
            cur.kind = Tok::RParen;
            cur.text = c;
            ++i;
        } else if (c == QLatin1Char(',')) {
            cur.kind = Tok::Comma;
            cur.text = c;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString v;
            int j = i + 1;
            for (;;) {
                if (j >= s.size())
                    fail(QStringLiteral("unterminated text"), i + 1);
                if (s[j] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the text: 'O''Neil' yields
                    // O'Neil. A single one ends it.
                    if (j + 1 < s.size() && s[j + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                v += s[j++];
            }
            cur.kind = Tok::String;
            cur.text = v;
            i = j + 1;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            // Brackets or double quotes allow names with blanks or signs in them. The name runs to
            // the first closing character, which has no escape.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int j = s.indexOf(close, i + 1);
            if (j < 0)
                fail(QStringLiteral("unterminated field name"), i + 1);
            cur.kind = Tok::Ident;
            cur.text = s.mid(i + 1, j - i - 1);
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < s.size() && s[i + 1].isDigit())) {
            int j = i;
            while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.'))) ++j;
            if (j < s.size() && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < s.size() && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                // The exponent is taken only when a digit follows it. 2e5 is one number, while 2e
                // gives the number 2 and then the identifier e.
                if (k < s.size() && s[k].isDigit()) {
                    j = k;
                    while (j < s.size() && s[j].isDigit()) ++j;
                }
            }
            cur.kind = Tok::Number;
            // Digits and points are gathered without checking their form, so 1.2.3 arrives as one
            // token and is refused in parseOperand as an invalid number.
            cur.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < s.size() &&
                   (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('$')))
                ++j;
            cur.kind = Tok::Ident;
            cur.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') ||
                   c == QLatin1Char('!')) {
            QString op = c;
            if (i + 1 < s.size()) {
                const QChar n = s[i + 1];
                // Only <=, <>, >= and != join two characters. A<-5 therefore gives the operator <
                // and then the number -5.
                if ((c == QLatin1Char('<') && (n == QLatin1Char('=') || n == QLatin1Char('>'))) ||
                    (c == QLatin1Char('>') && n == QLatin1Char('=')) ||
                    (c == QLatin1Char('!') && n == QLatin1Char('=')))
                    op += n;
            }
            if (op == QLatin1String("!"))
                fail(QStringLiteral("unexpected '!'"), i + 1);
            cur.kind = Tok::Op;
            cur.text = op;
            i += op.size();
        } else if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            // a signed number
            int j = i + 1;
            while (j < s.size() && s[j].isSpace()) ++j;
            // There is no arithmetic, so a sign can only begin a number. Blanks after it are
            // allowed and dropped, as is a plus: "- 5" becomes -5 and "+5" becomes 5.
            if (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.'))) {
                int k = j;
                while (k < s.size() && (s[k].isDigit() || s[k] == QLatin1Char('.'))) ++k;
                cur.kind = Tok::Number;
                cur.text = (c == QLatin1Char('-') ? QStringLiteral("-") : QString()) + s.mid(j, k - j);
                i = k;
            } else {
                fail(QStringLiteral("unexpected '%1'").arg(c), i + 1);
            }
        } else {
            fail(QStringLiteral("unexpected '%1'").arg(c), i + 1);
        }
    }

    // Each further OR takes the tree so far as its left side, so A OR B OR C becomes (A OR B) OR C
    // and evaluation runs from left to right.
    std::unique_ptr<Node> parseOr() {
        auto left = parseAnd();
        while (isKeyword("OR")) {
            const int p = cur.pos;
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::Or;
            n->pos = p;
            n->a = std::move(left);
            n->b = parseAnd();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd() {
        auto left = parseNot();
        while (isKeyword("AND")) {
            const int p = cur.pos;
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::And;
            n->pos = p;
            n->a = std::move(left);
            n->b = parseNot();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> parseNot() {
        if (isKeyword("NOT")) {
            const int p = cur.pos;
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->pos = p;
            // The call to itself allows NOT NOT A. Since NOT covers a whole predicate but no AND,
            // NOT A = 1 AND B = 2 means (NOT A = 1) AND B = 2.
            n->a = parseNot();
            return n;
        }
        return parsePredicate();
    }

    // Reads a field name or a constant and moves past it. Fields are not looked up here, so an
    // unknown name is reported only by bind.
    Operand parseOperand() {
        Operand o;
        o.pos = cur.pos;
        switch (cur.kind) {
            case Tok::String:
                o.value = cur.text;
                o.rawText = cur.text;
                o.rawIsString = true;
                break;
            case Tok::Number: {
                bool ok = false;
                if (!cur.text.contains(QLatin1Char('.')) &&
                    !cur.text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
                    const qint64 n = cur.text.toLongLong(&ok);
                    if (ok)
                        o.value = n;
                }
                // Reached with ok false for numbers with a point or an exponent, and also for
                // whole numbers too large for qint64: 99999999999999999999 is held as a double
                // instead of being refused.
                if (!ok) {
                    const double x = cur.text.toDouble(&ok);
                    if (!ok)
                        fail(QStringLiteral("invalid number '%1'").arg(cur.text), cur.pos);
                    o.value = x;
                }
                o.rawText = cur.text;
                break;
            }
            case Tok::Ident:
                if (isKeyword("NULL")) {
                    o.isNull = true;
                } else if (isKeyword("TRUE") || isKeyword("FALSE")) {
                    o.value = isKeyword("TRUE");
                } else if (isKeyword("AND") || isKeyword("OR") || isKeyword("NOT") || isKeyword("IN") ||
                           isKeyword("IS") || isKeyword("LIKE")) {
                    // Without this check a missing operand, as in A = AND B = 1, would take the
                    // keyword for a field name.
                    fail(QStringLiteral("a field name or value expected before '%1'").arg(cur.text), cur.pos);
                } else {
                    o.isField = true;
                    o.name = cur.text;
                }
                break;
            case Tok::End:
                fail(QStringLiteral("a field name or value expected"), cur.pos);
            default:
                fail(QStringLiteral("a field name or value expected before '%1'").arg(cur.text), cur.pos);
        }
        advance();
        return o;
    }

    std::unique_ptr<Node> parsePredicate() {
        // A parenthesis here always opens a condition, never a single operand. (A) = 1 is thus
        // read as the condition A, and the = after it is reported by parseAll.
        if (cur.kind == Tok::LParen) {
            const int open = cur.pos;
            advance();
            auto inner = parseOr();
            if (cur.kind != Tok::RParen)
                fail(cur.kind == Tok::End ? QStringLiteral("missing ')' for '(' at position %1").arg(open)
                                          : QStringLiteral("')' expected instead of '%1'").arg(cur.text),
                     cur.pos);
            advance();
            return inner;
        }
        auto n = std::make_unique<Node>();
        n->pos = cur.pos;
        n->lhs = parseOperand();
        if (cur.kind == Tok::Op) {
            const QString op = cur.text;
            n->kind = Node::Compare;
            n->op = op == QLatin1String("=")                                 ? CmpOp::Eq
                    : op == QLatin1String("<>") || op == QLatin1String("!=") ? CmpOp::Ne
                    : op == QLatin1String("<")                               ? CmpOp::Lt
                    : op == QLatin1String("<=")                              ? CmpOp::Le
                    : op == QLatin1String(">")                               ? CmpOp::Gt
                                                                             : CmpOp::Ge;
            advance();
            n->rhs = parseOperand();
            return n;
        }
        // Remembers a NOT written after the operand, as in A NOT IN (1, 2). It is stored in the
        // node itself instead of adding a Not node above it.
        bool negate = false;
        if (isKeyword("IS")) {
            advance();
            if (isKeyword("NOT")) {
                negate = true;
                advance();
            }
            if (!isKeyword("NULL"))
                fail(QStringLiteral("NULL expected after IS"), cur.pos);
            advance();
            n->kind = Node::IsNull;
            n->negate = negate;
            return n;
        }
        if (isKeyword("NOT")) {
            negate = true;
            advance();
        }
        if (isKeyword("IN")) {
            advance();
            if (cur.kind != Tok::LParen)
                fail(QStringLiteral("'(' expected after IN"), cur.pos);
            advance();
            for (;;) {
                // An operand is read before any closing parenthesis is looked for, so an empty
                // list is an error. List items may be fields as well as constants.
                n->list.push_back(parseOperand());
                if (cur.kind == Tok::Comma) {
                    advance();
                    continue;
                }
                if (cur.kind != Tok::RParen)
                    fail(QStringLiteral("',' or ')' expected in the IN list"), cur.pos);
                advance();
                break;
            }
            n->kind = Node::In;
            n->negate = negate;
            return n;
        }
        if (isKeyword("LIKE")) {
            advance();
            n->kind = Node::Like;
            n->negate = negate;
            n->rhs = parseOperand();
            return n;
        }
        if (negate)
            fail(QStringLiteral("IN or LIKE expected after NOT"), cur.pos);
        // No operator follows, so the operand must be a condition by itself. TRUE and FALSE become
        // a Literal and a field becomes a comparison with true; another constant, such as a lone
        // 5, ends in the error below.
        if (n->lhs.isField || cur.kind == Tok::End || cur.kind == Tok::RParen || isKeyword("AND") ||
            isKeyword("OR")) {
            if (n->lhs.value.typeId() == QMetaType::Bool) {
                n->kind = Node::Literal;
                n->literal = n->lhs.value.toBool() ? Tri::True : Tri::False;
                return n;
            }
            if (n->lhs.isField) {  // a boolean field on its own
                n->kind = Node::Compare;
                n->op = CmpOp::Eq;
                // The type of the field is not known yet. Binding fits this constant like a
                // written TRUE, so on a numeric field the test becomes a comparison with 1.
                n->rhs.value = true;
                n->rhs.pos = n->lhs.pos;
                return n;
            }
        }
        fail(cur.kind == Tok::End ? QStringLiteral("a comparison expected at the end")
                                  : QStringLiteral("a comparison expected before '%1'").arg(cur.text),
             cur.kind == Tok::End ? cur.pos : cur.pos);
    }
};

bool isTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo;
}

// Returns a QTime, QDate or QDateTime to suit the field type, or an invalid QVariant when no
// format fits. The day comes before the month in the slash formats: 03/04/2024 is 3 April.
QVariant parseDateConst(const QString &s, FieldType t) {
    const QString x = s.trimmed();
    if (t == FieldType::Time) {
        for (const char *f : {"HH:mm:ss", "HH:mm", "H:mm"}) {
            QTime v = QTime::fromString(x, QString::fromLatin1(f));
            if (v.isValid())
                return v;
        }
        return {};
    }
    // ISO is tried first, then formats with a time, then bare dates. Each must fit the whole text,
    // so the order only decides which one answers first.
    QDateTime dt = QDateTime::fromString(x, Qt::ISODate);
    if (!dt.isValid())
        for (const char *f :
             {"yyyy-MM-dd HH:mm:ss", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd HH:mm"}) {
            dt = QDateTime::fromString(x, QString::fromLatin1(f));
            if (dt.isValid())
                break;
        }
    if (!dt.isValid())
        for (const char *f : {"yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy"}) {
            QDate d = QDate::fromString(x, QString::fromLatin1(f));
            if (d.isValid()) {
                // A date without a time stands for midnight, the value a DateTime field is then
                // compared with.
                dt = QDateTime(d, QTime(0, 0));
                break;
            }
        }
    if (!dt.isValid())
        return {};
    // A time written for a Date field is dropped, so that the constant has the same type as the
    // column.
    if (t == FieldType::Date)
        return dt.date();
    return dt;
}

// Covers the representations a numeric or boolean value can have. Texts are not converted: they
// give 0 with ok false, and the caller must look at ok to tell that from a real 0.
double numberOf(const QVariant &v, bool &ok) {
    ok = true;
    switch (v.typeId()) {
        case QMetaType::LongLong:
            return double(v.toLongLong());
        case QMetaType::Double:
            return v.toDouble();
        case QMetaType::Bool:
            return v.toBool() ? 1 : 0;
        case QMetaType::Int:
            return v.toInt();
        default:
            if (v.typeId() == qMetaTypeId<Currency>())
                return v.value<Currency>().toDouble();
            ok = false;
            return 0;
    }
}

// Turns the sign of a three-way comparison into the answer for the operator. Nulls must be dealt
// with before, since the result is never Unknown.
Tri cmpResult(int c, CmpOp op) {
    bool r = false;
    switch (op) {
        case CmpOp::Eq:
            r = c == 0;
            break;
        case CmpOp::Ne:
            r = c != 0;
            break;
        case CmpOp::Lt:
            r = c < 0;
            break;
        case CmpOp::Le:
            r = c <= 0;
            break;
        case CmpOp::Gt:
            r = c > 0;
            break;
        case CmpOp::Ge:
            r = c >= 0;
            break;
    }
    return r ? Tri::True : Tri::False;
}

// LIKE with % (any run) and _ (one character).
bool likeMatch(QStringView text, QStringView pattern, bool ci) {
    // Walks both strings and remembers the last % and where its run began. On a mismatch the run
    // grows by one character and matching resumes behind the %. For "abcbd" and "a%bd", the b at
    // index 1 is tried, fails at c, and the run grows until it covers "bc". Going back to the last
    // % is enough, because a longer run for an earlier one could gain nothing.
    int t = 0, p = 0, starP = -1, starT = 0;
    auto eq = [ci](QChar a, QChar b) { return ci ? a.toCaseFolded() == b.toCaseFolded() : a == b; };
    while (t < text.size()) {
        // A % in the pattern must not match as a plain character, even against a % in the text, or
        // it would lose its meaning as a wildcard.
        if (p < pattern.size() &&
            (pattern[p] == QLatin1Char('_') || (pattern[p] != QLatin1Char('%') && eq(pattern[p], text[t])))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('%')) {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('%')) ++p;
    return p == pattern.size();
}

void bindOperand(Operand &o, const DataSet &ds) {
    if (!o.isField)
        return;
    Field *f = ds.FindField(o.name);
    // Aggregates have no slot in the record (their index is -1), so they are reported as not found
    // instead of letting evaluation index the row with -1.
    if (!f || f->Kind() == FieldKind::Aggregate)
        throw FilterError(QStringLiteral("Invalid filter expression: field '%1' not found at position %2")
                              .arg(o.name)
                              .arg(o.pos),
                          o.pos);
    // The slot is remembered, not the field. Rows passed to matches must have the layout the
    // dataset had at this moment, and a changed layout needs a new bind.
    o.slot = f->Index();
    o.type = f->DataType();
}

// Converts a constant to the type of the field it is compared with.
void fitConstant(Operand &c, const Operand &field) {
    // Does nothing unless c is a constant and the other side a field, so a caller may try both
    // directions. An unsuitable constant throws here, before any row is tested.
    if (c.isField || c.isNull || !field.isField)
        return;
    const FieldType t = field.type;
    if (t == FieldType::Boolean) {
        // Only quoted texts need translating. TRUE, FALSE and numbers pass as they are and become
        // a double in bindNode, where true counts as 1.
        if (c.rawIsString) {
            const QString s = c.rawText.trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("y") || s == QLatin1String("yes") ||
                s == QLatin1String("1"))
                c.value = 1.0;
            else if (s == QLatin1String("false") || s == QLatin1String("n") || s == QLatin1String("no") ||
                     s == QLatin1String("0"))
                c.value = 0.0;
            else
                throw FilterError(
                    QStringLiteral(
                        "Invalid filter expression: '%1' is not a boolean for field '%2' at position %3")
                        .arg(c.rawText, field.name)
                        .arg(c.pos),
                    c.pos);
        }
    } else if (IsNumericType(t)) {
        if (c.rawIsString) {
            bool ok = false;
            const double x = c.rawText.trimmed().toDouble(&ok);
            if (!ok)
                throw FilterError(
                    QStringLiteral(
                        "Invalid filter expression: '%1' is not a number for field '%2' at position %3")
                        .arg(c.rawText, field.name)
                        .arg(c.pos),
                    c.pos);
            c.value = x;
        }
    } else if (t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Time) {
        const QVariant v = parseDateConst(c.rawIsString ? c.rawText : c.value.toString(), t);
        if (!v.isValid())
            throw FilterError(
                QStringLiteral("Invalid filter expression: '%1' is not a date for field '%2' at position %3")
                    .arg(c.rawIsString ? c.rawText : c.value.toString(), field.name)
                    .arg(c.pos),
                c.pos);
        c.value = v;
    } else if (isTextType(t)) {
        if (!c.rawIsString)
            c.value = c.rawText.isEmpty() ? c.value.toString() : c.rawText;
    }
}

// Prepares a node and everything below it for evaluation. It may run again with another dataset or
// other options, so it sets the mode and partial flag of a comparison afresh.
void bindNode(Node &n, const DataSet &ds, FilterOptions options) {
    n.caseIns = options & foCaseInsensitive;
    switch (n.kind) {
        case Node::Or:
        case Node::And:
            bindNode(*n.a, ds, options);
            bindNode(*n.b, ds, options);
            break;
        case Node::Not:
            bindNode(*n.a, ds, options);
            break;
        case Node::Literal:
            break;
        case Node::IsNull:
            bindOperand(n.lhs, ds);
            break;
        case Node::In:
            bindOperand(n.lhs, ds);
            for (Operand &o : n.list) {
                bindOperand(o, ds);
                fitConstant(o, n.lhs);
            }
            break;
        case Node::Like:
            bindOperand(n.lhs, ds);
            bindOperand(n.rhs, ds);
            n.padded = n.lhs.isField && n.lhs.type == FieldType::FixedChar;
            break;
        case Node::Compare: {
            bindOperand(n.lhs, ds);
            bindOperand(n.rhs, ds);
            // Both directions are tried because the constant may stand on either side. This comes
            // before the sides are exchanged and before the constant is copied into num or str.
            fitConstant(n.rhs, n.lhs);
            fitConstant(n.lhs, n.rhs);
            n.mode = Node::Generic;
            n.partial = false;
            // A constant on the left is turned round so the fast paths see field op constant.
            if (!n.lhs.isField && n.rhs.isField) {
                // The operator has to turn with the sides: 5 < QTY becomes QTY > 5, while = and <>
                // stay the same. A second bind finds the field already on the left and leaves it
                // there.
                std::swap(n.lhs, n.rhs);
                switch (n.op) {
                    case CmpOp::Lt:
                        n.op = CmpOp::Gt;
                        break;
                    case CmpOp::Le:
                        n.op = CmpOp::Ge;
                        break;
                    case CmpOp::Gt:
                        n.op = CmpOp::Lt;
                        break;
                    case CmpOp::Ge:
                        n.op = CmpOp::Le;
                        break;
                    default:
                        break;
                }
            }
            // A NULL literal, two fields, two constants and date fields stay in Generic mode.
            if (n.lhs.isField && !n.rhs.isField && !n.rhs.isNull) {
                if (IsNumericType(n.lhs.type) || n.lhs.type == FieldType::Boolean) {
                    bool ok = false;
                    n.num = numberOf(n.rhs.value, ok);
                    if (ok)
                        n.mode = Node::NumFieldConst;
                } else if (isTextType(n.lhs.type)) {
                    n.str = n.rhs.value.toString();
                    n.mode = Node::StrFieldConst;
                    n.padded = n.lhs.type == FieldType::FixedChar;
                    // Blanks go first, so that a star followed by blanks is still seen as the last
                    // character below.
                    if (n.padded)
                        while (n.str.endsWith(QLatin1Char(' '))) n.str.chop(1);
                    // Only = takes the star as a wildcard: NAME = 'AB*' keeps "AB" and tests the
                    // beginning of the value. With any other operator, or with foNoPartialCompare,
                    // the star is an ordinary character.
                    if (n.op == CmpOp::Eq && !(options & foNoPartialCompare) &&
                        n.str.endsWith(QLatin1Char('*'))) {
                        n.partial = true;
                        n.str.chop(1);
                    }
                }
            }
            break;
        }
    }
}

const QVariant &operandValue(const Operand &o, const std::vector<QVariant> &row) {
    return o.isField ? row[o.slot] : o.value;
}

// Evaluates one node for one row without changing the tree. Or and And skip their right side once
// the left one has decided the result.
Tri eval(const Node &n, const std::vector<QVariant> &row) {
    switch (n.kind) {
        case Node::Literal:
            return n.literal;
        case Node::Or: {
            const Tri a = eval(*n.a, row);
            if (a == Tri::True)
                return a;
            const Tri b = eval(*n.b, row);
            if (b == Tri::True)
                return b;
            // Neither side is True here. One Unknown is enough to leave the result open, since
            // that side might have been True.
            return (a == Tri::Unknown || b == Tri::Unknown) ? Tri::Unknown : Tri::False;
        }
        case Node::And: {
            const Tri a = eval(*n.a, row);
            if (a == Tri::False)
                return a;
            const Tri b = eval(*n.b, row);
            if (b == Tri::False)
                return b;
            return (a == Tri::Unknown || b == Tri::Unknown) ? Tri::Unknown : Tri::True;
        }
        case Node::Not:
            return triNot(eval(*n.a, row));
        case Node::IsNull: {
            const bool isNull = !operandValue(n.lhs, row).isValid();
            // Always True or False, never Unknown, which makes IS NULL the way to select nulls
            // even under a NOT.
            return (isNull != n.negate) ? Tri::True : Tri::False;
        }
        case Node::In: {
            const QVariant &v = operandValue(n.lhs, row);
            if (!v.isValid())
                return Tri::Unknown;
            bool found = false;
            for (const Operand &o : n.list) {
                // Nulls in the list, literal or from a field, are passed over. 5 NOT IN (1, NULL)
                // is therefore True here, where SQL would give Unknown. A null on the left still
                // gives Unknown.
                if (o.isNull)
                    continue;
                const QVariant &w = operandValue(o, row);
                if (w.isValid() && compareValues(v, w, n.caseIns) == 0) {
                    found = true;
                    break;
                }
            }
            return (found != n.negate) ? Tri::True : Tri::False;
        }
        case Node::Like: {
            const QVariant &v = operandValue(n.lhs, row);
            const QVariant &p = operandValue(n.rhs, row);
            if (!v.isValid() || !p.isValid())
                return Tri::Unknown;
            QString text = v.toString();
            // Only the value loses its trailing blanks. Those in the pattern count, so 'AB ' does
            // not match a CHAR value "AB".
            if (n.padded)
                while (text.endsWith(QLatin1Char(' '))) text.chop(1);
            const bool m = likeMatch(text, p.toString(), n.caseIns);
            return (m != n.negate) ? Tri::True : Tri::False;
        }
        case Node::Compare: {
            // Must come before the mode switch, where a null operand gives Unknown and X = NULL
            // could never be True. With < or > a NULL literal does give Unknown.
            if (n.rhs.isNull || n.lhs.isNull) {
                // "X = NULL" asks whether X is null, "X <> NULL" whether it is not.
                const Operand &other = n.rhs.isNull ? n.lhs : n.rhs;
                const bool isNull = other.isNull || !operandValue(other, row).isValid();
                if (n.op == CmpOp::Eq)
                    return isNull ? Tri::True : Tri::False;
                if (n.op == CmpOp::Ne)
                    return isNull ? Tri::False : Tri::True;
                return Tri::Unknown;
            }
            switch (n.mode) {
                case Node::NumFieldConst: {
                    const QVariant &v = row[n.lhs.slot];
                    if (!v.isValid())
                        return Tri::Unknown;
                    double x;
                    const int tid = v.typeId();
                    // The two common representations are read in place, sparing a conversion for
                    // each row; others, such as Currency and Boolean, go through numberOf.
                    if (tid == QMetaType::LongLong)
                        x = double(*static_cast<const qint64 *>(v.constData()));
                    else if (tid == QMetaType::Double)
                        x = *static_cast<const double *>(v.constData());
                    else {
                        bool ok;
                        x = numberOf(v, ok);
                    }
                    return cmpResult(x < n.num ? -1 : (x > n.num ? 1 : 0), n.op);
                }
                case Node::StrFieldConst: {
                    const QVariant &v = row[n.lhs.slot];
                    if (!v.isValid())
                        return Tri::Unknown;
                    QStringView s = v.typeId() == QMetaType::QString
                                        ? QStringView(*static_cast<const QString *>(v.constData()))
                                        : QStringView();
                    // Declared outside the if because s becomes a view into it and is used further
                    // down.
                    QString converted;
                    if (v.typeId() != QMetaType::QString) {
                        converted = v.toString();
                        s = converted;
                    }
                    // Shortens the view only, so the value in the row is neither copied nor
                    // changed.
                    if (n.padded)
                        while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
                    const Qt::CaseSensitivity cs = n.caseIns ? Qt::CaseInsensitive : Qt::CaseSensitive;
                    if (n.partial)
                        return s.startsWith(n.str, cs) ? Tri::True : Tri::False;
                    return cmpResult(s.compare(n.str, cs), n.op);
                }
                case Node::Generic: {
                    const QVariant &a = operandValue(n.lhs, row);
                    const QVariant &b = operandValue(n.rhs, row);
                    if (!a.isValid() || !b.isValid())
                        return Tri::Unknown;
                    return cmpResult(compareValues(a, b, n.caseIns), n.op);
                }
            }
        }
    }
    return Tri::Unknown;
}

}  // namespace

// Node is defined in this source file, and destroying or replacing an owned tree needs its
// complete definition, so these members are defaulted here.
FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

// Throws FilterError on bad syntax. The result still has to be bound before it can test rows,
// unless it is empty.
FilterExpression FilterExpression::parse(const QString &text) {
    FilterExpression e;
    e.text_ = text;
    Parser p(text);
    e.root_ = p.parseAll();
    return e;
}

bool FilterExpression::isEmpty() const {
    return !root_;
}
const QString &FilterExpression::text() const {
    return text_;
}

// If this throws, part of the tree may already be bound, so the expression should not be used for
// matching until a later bind succeeds.
void FilterExpression::bind(const DataSet &dataSet, FilterOptions options) {
    options_ = options;
    if (root_)
        bindNode(*root_, dataSet, options);
}

bool FilterExpression::matches(const std::vector<QVariant> &row) const {
    // An empty filter accepts every row. Unknown counts as a refusal, so a row with a null QTY
    // fails both QTY > 5 and NOT (QTY > 5).
    return !root_ || eval(*root_, row) == Tri::True;
}

namespace {
void collectSlots(const Node &n, std::vector<int> &out) {
    auto add = [&out](const Operand &o) {
        // Constants have no slot, and before bind fields have none either, so an unbound
        // expression yields an empty list.
        if (o.isField && o.slot >= 0)
            out.push_back(o.slot);
    };
    add(n.lhs);
    add(n.rhs);
    for (const Operand &o : n.list) add(o);
    if (n.a)
        collectSlots(*n.a, out);
    if (n.b)
        collectSlots(*n.b, out);
}
}  // namespace

// A field used twice appears twice: A = 1 OR A = 2 gives the slot of A two times. Callers that
// need distinct slots must remove duplicates themselves.
std::vector<int> FilterExpression::fieldSlots() const {
    std::vector<int> out;
    if (root_)
        collectSlots(*root_, out);
    return out;
}

QStringList FindTerms(const QString &text) {
    QStringList terms;
    // The quoted form stands first so that a phrase stays together: blue -"red wine" 750 gives
    // blue, -red wine and 750. A quote that is never closed falls to the second form, so the text
    // is split at blanks and keeps the quote character.
    static const QRegularExpression rx(QStringLiteral("(-?)\"([^\"]*)\"|(\\S+)"));
    auto it = rx.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Group 3 is filled only by an unquoted word. Otherwise the quotes are dropped and a
        // leading minus is kept, so "" yields an empty term.
        if (m.capturedLength(3) > 0)
            terms << m.captured(3);
        else
            terms << m.captured(1) + m.captured(2);
    }
    return terms;
}
