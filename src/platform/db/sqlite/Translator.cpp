#include "platform/db/sqlite/Translator.h"

#include <QMutex>
#include <QSet>

#include <algorithm>
#include <optional>

namespace db::sqlite {
namespace {

// ---------------------------------------------------------------------------
// Tokens

enum class T { Ident, QIdent, Str, Num, Param, Op, LParen, RParen, Comma, Semi, Dot, Outer };

struct Tok {
    T t;
    QString text;  // as written (identifiers and keywords: upper-cased in up)
    QString up;
    int pos = 0;   // offset in the source
    int end = 0;
};

[[noreturn]] void fail(int code, const QString& text, const QString& sql)
{
    throw DbError(code, QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text), sql);
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

std::vector<Tok> tokenize(const QString& s)
{
    std::vector<Tok> out;
    const int n = int(s.size());
    int i = 0;
    auto push = [&](T t, int from, int to, QString text) {
        Tok k{t, text, text.toUpper(), from, to};
        out.push_back(std::move(k));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = close < 0 ? n : close + 2;
            continue;
        }
        const int start = i;
        if (c == QLatin1Char('\'')) {
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                v += s[i++];
            }
            if (!closed)
                fail(1756, QStringLiteral("quoted string not properly terminated"), s);
            Tok k{T::Str, v, v, start, i};
            out.push_back(std::move(k));
            continue;
        }
        if (c == QLatin1Char('"')) {
            const int close = int(s.indexOf(QLatin1Char('"'), i + 1));
            if (close < 0)
                fail(1740, QStringLiteral("missing double quote in identifier"), s);
            const QString v = s.mid(i + 1, close - i - 1);
            if (v.isEmpty())
                fail(1741, QStringLiteral("illegal zero-length identifier"), s);
            i = close + 1;
            Tok k{T::QIdent, v, v, start, i};
            out.push_back(std::move(k));
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == QLatin1Char('.') && !(i + 1 < n && s[i + 1] == QLatin1Char('.'))) {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(T::Num, start, i, s.mid(start, i - start));
            continue;
        }
        if (isIdentStart(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            push(T::Ident, start, i, s.mid(start, i - start));
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && isIdentChar(s[i + 1])) {
            ++i;
            while (i < n && isIdentChar(s[i]))
                ++i;
            push(T::Param, start, i, s.mid(start + 1, i - start - 1));
            continue;
        }
        if (c == QLatin1Char('(')) {
            // "(+)" right after a column marks an outer join.
            int j = i + 1;
            while (j < n && s[j].isSpace())
                ++j;
            if (j < n && s[j] == QLatin1Char('+') && !out.empty()
                && (out.back().t == T::Ident || out.back().t == T::QIdent)) {
                int k = j + 1;
                while (k < n && s[k].isSpace())
                    ++k;
                if (k < n && s[k] == QLatin1Char(')')) {
                    i = k + 1;
                    push(T::Outer, start, i, QStringLiteral("(+)"));
                    continue;
                }
            }
            ++i;
            push(T::LParen, start, i, QStringLiteral("("));
            continue;
        }
        auto two = [&](const char* op) {
            return i + 1 < n && s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1]);
        };
        if (two("||") || two("<>") || two("!=") || two("^=") || two("<=") || two(">=") || two(":=")) {
            i += 2;
            push(T::Op, start, i, s.mid(start, 2));
            continue;
        }
        ++i;
        switch (c.unicode()) {
        case ')': push(T::RParen, start, i, QStringLiteral(")")); break;
        case ',': push(T::Comma, start, i, QStringLiteral(",")); break;
        case ';': push(T::Semi, start, i, QStringLiteral(";")); break;
        case '.': push(T::Dot, start, i, QStringLiteral(".")); break;
        case '=': case '<': case '>': case '+': case '-': case '*': case '/':
            push(T::Op, start, i, QString(c));
            break;
        default:
            fail(911, QStringLiteral("invalid character"), s);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Parenthesis tree: a group node holds the tokens between its parentheses.

struct Node {
    Tok tok;
    bool group = false;
    std::vector<Node> kids;
    int endPos = 0;  // for groups: offset after ')'
};

using Seq = std::vector<Node>;

Seq buildTree(const std::vector<Tok>& toks, const QString& sql)
{
    std::vector<Seq> stack(1);
    std::vector<Tok> opens;
    for (const Tok& t : toks) {
        if (t.t == T::LParen) {
            if (stack.size() > 200)
                fail(900, QStringLiteral("invalid SQL statement"), sql);
            stack.emplace_back();
            opens.push_back(t);
        } else if (t.t == T::RParen) {
            if (stack.size() == 1)
                fail(933, QStringLiteral("SQL command not properly ended"), sql);
            Node g;
            g.tok = opens.back();
            g.group = true;
            g.kids = std::move(stack.back());
            g.endPos = t.end;
            opens.pop_back();
            stack.pop_back();
            stack.back().push_back(std::move(g));
        } else {
            Node nd;
            nd.tok = t;
            stack.back().push_back(std::move(nd));
        }
    }
    if (stack.size() != 1)
        fail(907, QStringLiteral("missing right parenthesis"), sql);
    return std::move(stack[0]);
}

int nodeStart(const Node& n) { return n.tok.pos; }
int nodeEnd(const Node& n) { return n.group ? n.endPos : n.tok.end; }

// ---------------------------------------------------------------------------
// Keywords that never start an operand.

const QSet<QString>& keywords()
{
    static const QSet<QString> k = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "IS", "LIKE", "BETWEEN", "EXISTS",
        "WHEN", "THEN", "ELSE", "END", "AS", "ON", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER",
        "FULL", "CROSS", "NATURAL", "USING", "GROUP", "BY", "ORDER", "HAVING", "UNION", "ALL",
        "INTERSECT", "MINUS", "DISTINCT", "UNIQUE", "ASC", "DESC", "NULLS", "ESCAPE", "SET",
        "VALUES", "INTO", "INSERT", "UPDATE", "DELETE", "OVER", "PARTITION", "FOR", "WITH",
        "CASE", "PRIOR", "CONNECT", "START", "ANY", "SOME", "MERGE", "RETURNING"};
    return k;
}

bool isKw(const Node& n, const char* kw)
{
    return !n.group && n.tok.t == T::Ident && n.tok.up == QLatin1String(kw);
}

bool isKeyword(const Node& n)
{
    return !n.group && n.tok.t == T::Ident && keywords().contains(n.tok.up);
}

bool isName(const Node& n)  // identifier usable as a name or alias
{
    return !n.group && ((n.tok.t == T::Ident && !keywords().contains(n.tok.up)) || n.tok.t == T::QIdent);
}

QString nameOf(const Tok& t) { return t.t == T::QIdent ? t.text : t.up; }

QString quoteId(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quoteStr(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Splits a sequence at top-level tokens of type t.
std::vector<Seq> splitBy(const Seq& s, T t)
{
    std::vector<Seq> parts(1);
    for (const Node& n : s) {
        if (!n.group && n.tok.t == t)
            parts.emplace_back();
        else
            parts.back().push_back(n);
    }
    return parts;
}

Seq slice(const Seq& s, size_t from, size_t to)
{
    return Seq(s.begin() + std::ptrdiff_t(std::min(from, s.size())),
               s.begin() + std::ptrdiff_t(std::min(to, s.size())));
}

// Oracle's name for an unaliased expression: its text, upper case, no blanks.
QString oracleExprName(const Seq& s)
{
    QString out;
    for (const Node& n : s) {
        if (n.group) {
            out += QLatin1Char('(') + oracleExprName(n.kids) + QLatin1Char(')');
        } else if (n.tok.t == T::Str) {
            out += quoteStr(n.tok.text).toUpper();
        } else if (n.tok.t == T::QIdent) {
            out += n.tok.text;
        } else if (n.tok.t == T::Param) {
            out += QLatin1Char(':') + n.tok.up;
        } else {
            out += n.tok.up;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Emitter

struct Expr {
    Expr() = default;
    Expr(QString t, FieldKind k = FieldKind::Unknown, QString p = {}, QString tr = {})
        : text(std::move(t)), kind(k), probe(std::move(p)), truncOf(std::move(tr)) {}
    QString text;
    FieldKind kind = FieldKind::Unknown;
    QString probe;  // column whose declared type decides the kind
    QString truncOf;  // TRUNC(column) with one argument: the column reference
};

// An entry of an emitted expression: an operand (a folded chain) or an
// operator/keyword between operands.
struct Operand {
    bool term = false;
    QString truncOf;  // the operand is TRUNC(truncOf) of a plain column
};

// A value that may be evaluated more than once without changing the result:
// no clock, sequence, catalog routine or subquery.
bool repeatable(const QString& sqlText)
{
    for (const char* fn : {"ORA_SYSDATE", "ORA_NEXTVAL", "ORA_CURRVAL", "ORAFN_", "SELECT"})
        if (sqlText.contains(QLatin1String(fn), Qt::CaseInsensitive))
            return false;
    return true;
}

// Conditions on TRUNC(column) in a WHERE, ON or HAVING: "TRUNC(col) = X"
// (either side), <, <=, >, >= and "TRUNC(col) BETWEEN X AND Y" get range
// terms on the column itself, so that an index on it serves them:
//   (ORA_TRUNC(col) = X AND col >= CAST(ORA_TRUNC_FROM(X, 0) AS REAL)
//                       AND col < CAST(ORA_TRUNC_BELOW(X, 0) AS REAL))
// (the bounds of "=" wrapped in likelihood(), a planner hint).
// The comparison stays in the conjunction, and the bounds hold for every
// value whose TRUNC satisfies it (see Functions.cpp), so the result is the
// same for every row, NULLs and times of day included, also under NOT: a
// bound is NULL only where the comparison is NULL too. The REAL cast makes
// the bounds compare as numbers whatever the column's affinity; only a
// numeric (DATE or NUMBER) column's index takes them.
void boundTruncComparisons(QStringList& out, std::vector<Operand>& ops)
{
    // ANDs that belong to a BETWEEN.
    std::vector<bool> betweenAnd(size_t(out.size()), false);
    int pending = 0;
    for (qsizetype k = 0; k < out.size(); ++k) {
        if (ops[size_t(k)].term)
            continue;
        if (out[k] == QLatin1String("BETWEEN"))
            ++pending;
        else if (out[k] == QLatin1String("AND") && pending > 0) {
            betweenAnd[size_t(k)] = true;
            --pending;
        }
    }
    // The rewritten comparison must stand alone at the boolean level.
    auto edge = [&](qsizetype k, bool before) {
        if (k < 0 || k >= out.size())
            return true;
        if (ops[size_t(k)].term)
            return false;
        const QString& w = out[k];
        if ((w == QLatin1String("AND") && !betweenAnd[size_t(k)]) || w == QLatin1String("OR"))
            return true;
        return before ? w == QLatin1String("NOT") || w == QLatin1String("WHEN") : w == QLatin1String("THEN");
    };
    auto isCmp = [&](qsizetype k) {
        if (ops[size_t(k)].term)
            return false;
        const QString& w = out[k];
        return w == QLatin1String("=") || w == QLatin1String("<") || w == QLatin1String("<=")
            || w == QLatin1String(">") || w == QLatin1String(">=");
    };
    auto operand = [&](qsizetype k) { return ops[size_t(k)].term && repeatable(out[k]); };
    // A day (TRUNC(col) = X) is a small part of a dated table; without
    // statistics the planner would take any equality elsewhere for more
    // selective than a range and walk the other table.
    auto bound = [](const QString& col, const char* cmp, const char* fn, const QString& x, bool strict, bool day) {
        const QString t = QStringLiteral("%1 %2 CAST(%3(%4, %5) AS REAL)")
                              .arg(col, QLatin1String(cmp), QLatin1String(fn), x, strict ? QStringLiteral("1") : QStringLiteral("0"));
        return day ? QStringLiteral("likelihood(%1, 0.001)").arg(t) : t;
    };
    auto from = [&](const QString& col, const QString& x, bool strict, bool day = false) {
        return bound(col, ">=", "ORA_TRUNC_FROM", x, strict, day);
    };
    auto below = [&](const QString& col, const QString& x, bool strict, bool day = false) {
        return bound(col, "<", "ORA_TRUNC_BELOW", x, strict, day);
    };
    for (qsizetype i = 0; i < out.size(); ++i) {
        qsizetype last = -1;
        QStringList bounds;
        if (i + 4 < out.size() && !ops[size_t(i)].truncOf.isEmpty() && out[i + 1] == QLatin1String("BETWEEN")
            && !ops[size_t(i + 1)].term && operand(i + 2) && betweenAnd[size_t(i + 3)] && operand(i + 4)) {
            const QString& col = ops[size_t(i)].truncOf;
            bounds << from(col, out[i + 2], false) << below(col, out[i + 4], false);
            last = i + 4;
        } else if (i + 2 < out.size() && isCmp(i + 1)) {
            QString op = out[i + 1];
            QString col, x;
            if (!ops[size_t(i)].truncOf.isEmpty() && operand(i + 2)) {
                col = ops[size_t(i)].truncOf;
                x = out[i + 2];
            } else if (!ops[size_t(i + 2)].truncOf.isEmpty() && operand(i)) {
                col = ops[size_t(i + 2)].truncOf;
                x = out[i];
                // X op TRUNC(col)  ->  TRUNC(col) op' X
                if (op.startsWith(QLatin1Char('<')))
                    op.replace(0, 1, QLatin1Char('>'));
                else if (op.startsWith(QLatin1Char('>')))
                    op.replace(0, 1, QLatin1Char('<'));
            }
            if (!col.isEmpty()) {
                last = i + 2;
                const bool day = op == QLatin1String("=");
                if (day || op == QLatin1String(">=") || op == QLatin1String(">"))
                    bounds << from(col, x, op == QLatin1String(">"), day);
                if (day || op == QLatin1String("<=") || op == QLatin1String("<"))
                    bounds << below(col, x, op == QLatin1String("<"), day);
            }
        }
        if (last < 0 || !edge(i - 1, true) || !edge(last + 1, false))
            continue;
        QStringList whole;
        for (qsizetype k = i; k <= last; ++k)
            whole << out[k];
        const QString text = QLatin1Char('(') + whole.join(QLatin1Char(' ')) + QStringLiteral(" AND ")
            + bounds.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        out.replace(i, text);
        out.remove(i + 1, last - i);
        ops[size_t(i)] = {true, {}};
        ops.erase(ops.begin() + std::ptrdiff_t(i + 1), ops.begin() + std::ptrdiff_t(last + 1));
        betweenAnd.erase(betweenAnd.begin() + std::ptrdiff_t(i + 1), betweenAnd.begin() + std::ptrdiff_t(last + 1));
    }
}

struct OuterRef {
    QString alias;  // upper-cased qualifier of the column marked with (+)
};

class Emitter {
public:
    Emitter(const QString& sql, Translation& tr) : sql_(sql), tr_(tr) {}

    QString statement(const Seq& s);

private:
    const QString& sql_;
    Translation& tr_;
    int depth_ = 0;
    // Aliases seen on columns marked with (+) while emitting a WHERE conjunct.
    std::vector<QString>* outerSink_ = nullptr;
    bool inOver_ = false;
    // True while a condition (WHERE, ON, HAVING) is emitted: comparisons at
    // its boolean level may be rewritten for index use.
    bool predicate_ = false;

    struct PredicateScope {
        PredicateScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
        ~PredicateScope() { flag_ = saved_; }
        bool& flag_;
        bool saved_;
    };
    // A condition: WHERE, ON and HAVING bodies.
    Expr cond(const Seq& s)
    {
        PredicateScope scope(predicate_, true);
        return expr(s);
    }
    QString currentFrom_;  // FROM clause of the SELECT whose items are emitted

    [[noreturn]] void unsupported(const QString& what) const
    {
        fail(900, QStringLiteral("invalid SQL statement (%1)").arg(what), sql_);
    }

    QString param(const Tok& t)
    {
        const QString name = t.up;
        int idx = int(tr_.params.indexOf(name));
        if (idx < 0) {
            tr_.params.push_back(name);
            idx = int(tr_.params.size()) - 1;
        }
        return QStringLiteral("?%1").arg(idx + 1);
    }

    // ---- expressions
    Expr expr(const Seq& s);
    std::optional<Expr> primary(const Seq& s, size_t& i);
    Expr nameChain(const Seq& s, size_t& i);
    Expr call(const QString& name, const Node& args, const Seq& s, size_t& i);
    QString over(const Seq& s, size_t& i);
    std::vector<Expr> args(const Node& group);

    // ---- statements
    QString query(const Seq& s);                 // SELECT / compound / WITH
    QString selectPart(const Seq& s);            // one SELECT ... [ORDER BY]
    QString selectItems(const Seq& s);
    QString fromClause(const Seq& from, const Seq* where, QString& whereOut);
    QString tableRef(const Seq& item, bool dmlTarget, QString* aliasOut = nullptr);
    QString dml(const Seq& s);

    static bool endsOperand(const Node& n)
    {
        if (n.group)
            return true;
        switch (n.tok.t) {
        case T::Ident: return !keywords().contains(n.tok.up) || n.tok.up == QLatin1String("END");
        case T::QIdent: case T::Str: case T::Num: case T::Param: case T::Outer: return true;
        default: return false;
        }
    }
};

bool isArith(const Node& n)
{
    if (n.group || n.tok.t != T::Op)
        return false;
    const QString& o = n.tok.text;
    return o == QLatin1String("+") || o == QLatin1String("-") || o == QLatin1String("*")
        || o == QLatin1String("/") || o == QLatin1String("||");
}

std::vector<Expr> Emitter::args(const Node& group)
{
    PredicateScope scope(predicate_, false);
    std::vector<Expr> out;
    if (group.kids.empty())
        return out;
    for (const Seq& a : splitBy(group.kids, T::Comma)) {
        if (a.empty())
            unsupported(QStringLiteral("empty argument"));
        out.push_back(expr(a));
    }
    return out;
}

QString joinArgs(const std::vector<Expr>& a, size_t from = 0)
{
    QStringList l;
    for (size_t k = from; k < a.size(); ++k)
        l << a[k].text;
    return l.join(QLatin1String(", "));
}

QString Emitter::over(const Seq& s, size_t& i)
{
    // OVER ( [PARTITION BY ...] [ORDER BY ...] [frame] )
    if (i + 1 < s.size() && isKw(s[i], "OVER") && s[i + 1].group) {
        PredicateScope scope(predicate_, false);
        const bool saved = inOver_;
        inOver_ = true;
        QString inner = expr(s[i + 1].kids).text;
        inOver_ = saved;
        i += 2;
        return QStringLiteral(" OVER (") + inner + QLatin1Char(')');
    }
    return {};
}

Expr Emitter::call(const QString& name, const Node& g, const Seq& s, size_t& i)
{
    // i points after the argument group.
    const QString N = name;
    const bool distinctAgg = !g.kids.empty() && isKw(g.kids[0], "DISTINCT");
    auto simple = [&](const QString& fn, FieldKind k, int minA, int maxA) -> Expr {
        std::vector<Expr> a = args(g);
        if (int(a.size()) < minA || int(a.size()) > maxA)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        return {fn + QLatin1Char('(') + joinArgs(a) + QLatin1Char(')'), k};
    };
    if (N == QLatin1String("COUNT") || N == QLatin1String("SUM") || N == QLatin1String("AVG")
        || N == QLatin1String("MIN") || N == QLatin1String("MAX")) {
        QString inner;
        QString probe;
        FieldKind k = FieldKind::Float;
        if (g.kids.size() == 1 && !g.kids[0].group && g.kids[0].tok.text == QLatin1String("*")) {
            if (N != QLatin1String("COUNT"))
                fail(936, QStringLiteral("missing expression"), sql_);
            inner = QStringLiteral("*");
        } else {
            Seq body = g.kids;
            if (distinctAgg || (!body.empty() && isKw(body[0], "ALL")))
                body.erase(body.begin());
            std::vector<Expr> a = args(Node{g.tok, true, body, g.endPos});
            if (a.size() != 1)
                fail(909, QStringLiteral("invalid number of arguments"), sql_);
            inner = (distinctAgg ? QStringLiteral("DISTINCT ") : QString()) + a[0].text;
            if (N == QLatin1String("MIN") || N == QLatin1String("MAX")) {
                k = a[0].kind;
                probe = a[0].probe;
            }
        }
        QString text = N + QLatin1Char('(') + inner + QLatin1Char(')');
        text += over(s, i);
        return {text, k, probe};
    }
    if (N == QLatin1String("DECODE")) {
        std::vector<Expr> a = args(g);
        if (a.size() < 3)
            fail(938, QStringLiteral("not enough arguments for function"), sql_);
        return {QStringLiteral("ORA_DECODE(") + joinArgs(a) + QLatin1Char(')'), a[2].kind};
    }
    if (N == QLatin1String("NVL")) {
        std::vector<Expr> a = args(g);
        if (a.size() != 2)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        FieldKind k = a[0].kind != FieldKind::Unknown ? a[0].kind : a[1].kind;
        const QString probe = a[0].kind == FieldKind::Unknown ? a[0].probe : QString();
        return {QStringLiteral("COALESCE(") + joinArgs(a) + QLatin1Char(')'), a[0].kind == FieldKind::Unknown && !probe.isEmpty() ? FieldKind::Unknown : k, probe};
    }
    if (N == QLatin1String("NVL2")) {
        std::vector<Expr> a = args(g);
        if (a.size() != 3)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        return {QStringLiteral("(CASE WHEN (%1) IS NOT NULL THEN %2 ELSE %3 END)").arg(a[0].text, a[1].text, a[2].text),
                a[1].kind};
    }
    if (N == QLatin1String("COALESCE")) {
        std::vector<Expr> a = args(g);
        if (a.size() < 2)
            fail(938, QStringLiteral("not enough arguments for function"), sql_);
        return {QStringLiteral("COALESCE(") + joinArgs(a) + QLatin1Char(')'), a[0].kind};
    }
    if (N == QLatin1String("TO_CHAR")) {
        std::vector<Expr> a = args(g);
        if (a.empty() || a.size() > 3)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        if (a.size() == 3)
            a.pop_back();  // NLS parameters are not supported; the defaults apply
        const QString fn = a[0].kind == FieldKind::DateTime ? QStringLiteral("ORA_TO_CHAR_DATE")
                                                           : QStringLiteral("ORA_TO_CHAR");
        return {fn + QLatin1Char('(') + joinArgs(a) + QLatin1Char(')'), FieldKind::String};
    }
    if (N == QLatin1String("TO_DATE"))
        return simple(QStringLiteral("ORA_TO_DATE"), FieldKind::DateTime, 1, 2);
    if (N == QLatin1String("TO_NUMBER"))
        return simple(QStringLiteral("ORA_TO_NUMBER"), FieldKind::Float, 1, 2);
    if (N == QLatin1String("TRUNC") || N == QLatin1String("ROUND")) {
        std::vector<Expr> a = args(g);
        if (a.empty() || a.size() > 2)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        FieldKind k = a[0].kind == FieldKind::DateTime ? FieldKind::DateTime : FieldKind::Float;
        // A text second argument is a date model ('MM', 'YYYY').
        if (a.size() == 2 && a[1].text.startsWith(QLatin1Char('\'')))
            k = FieldKind::DateTime;
        const bool plainColumn = a.size() == 1 && a[0].kind == FieldKind::Unknown && !a[0].probe.isEmpty()
            && a[0].probe == a[0].text;
        return {QStringLiteral("ORA_") + N + QLatin1Char('(') + joinArgs(a) + QLatin1Char(')'), k,
                a[0].kind == FieldKind::Unknown ? a[0].probe : QString(),
                plainColumn && N == QLatin1String("TRUNC") ? a[0].text : QString()};
    }
    struct Map { const char* ora; const char* fn; FieldKind kind; int minA; int maxA; };
    static const Map maps[] = {
        {"SUBSTR", "ORA_SUBSTR", FieldKind::String, 2, 3},
        {"TRIM", "ORA_TRIM", FieldKind::String, 1, 1},
        {"LTRIM", "ORA_LTRIM", FieldKind::String, 1, 2},
        {"RTRIM", "ORA_RTRIM", FieldKind::String, 1, 2},
        {"UPPER", "ORA_UPPER", FieldKind::String, 1, 1},
        {"LOWER", "ORA_LOWER", FieldKind::String, 1, 1},
        {"INITCAP", "ORA_INITCAP", FieldKind::String, 1, 1},
        {"LENGTH", "ORA_LENGTH", FieldKind::Float, 1, 1},
        {"LPAD", "ORA_LPAD", FieldKind::String, 2, 3},
        {"RPAD", "ORA_RPAD", FieldKind::String, 2, 3},
        {"REPLACE", "ORA_REPLACE", FieldKind::String, 2, 3},
        {"INSTR", "ORA_INSTR", FieldKind::Float, 2, 4},
        {"CONCAT", "ORA_CONCAT", FieldKind::String, 2, 2},
        {"MOD", "ORA_MOD", FieldKind::Float, 2, 2},
        {"ABS", "ABS", FieldKind::Float, 1, 1},
        {"SIGN", "SIGN", FieldKind::Float, 1, 1},
        {"CEIL", "CEIL", FieldKind::Float, 1, 1},
        {"FLOOR", "FLOOR", FieldKind::Float, 1, 1},
        {"POWER", "POW", FieldKind::Float, 2, 2},
        {"SQRT", "SQRT", FieldKind::Float, 1, 1},
        {"ADD_MONTHS", "ORA_ADD_MONTHS", FieldKind::DateTime, 2, 2},
        {"LAST_DAY", "ORA_LAST_DAY", FieldKind::DateTime, 1, 1},
        {"MONTHS_BETWEEN", "ORA_MONTHS_BETWEEN", FieldKind::Float, 2, 2},
    };
    for (const Map& m : maps)
        if (N == QLatin1String(m.ora))
            return simple(QString::fromLatin1(m.fn), m.kind, m.minA, m.maxA);
    if (N == QLatin1String("GREATEST") || N == QLatin1String("LEAST")) {
        std::vector<Expr> a = args(g);
        if (a.empty())
            fail(938, QStringLiteral("not enough arguments for function"), sql_);
        const QString fn = N == QLatin1String("GREATEST") ? QStringLiteral("MAX") : QStringLiteral("MIN");
        // SQLite's one-argument MIN/MAX is an aggregate: GREATEST(x) is x.
        if (a.size() == 1)
            return {QLatin1Char('(') + a[0].text + QLatin1Char(')'), a[0].kind};
        return {fn + QLatin1Char('(') + joinArgs(a) + QLatin1Char(')'), a[0].kind};
    }
    if (const FunctionDef* f = Catalog::instance().function(N)) {
        std::vector<Expr> a = args(g);
        if (int(a.size()) < f->minArgs || int(a.size()) > f->maxArgs)
            fail(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(N), sql_);
        return {mangledFunctionName(N) + QLatin1Char('(') + joinArgs(a) + QLatin1Char(')'), f->resultKind};
    }
    fail(904, QStringLiteral("\"%1\": invalid identifier").arg(N), sql_);
}

Expr Emitter::nameChain(const Seq& s, size_t& i)
{
    // ident (. ident)* [.*] [(+)] [(args)] [OVER (...)]
    std::vector<Tok> parts{s[i].tok};
    size_t j = i + 1;
    bool star = false;
    while (j + 1 < s.size() && !s[j].group && s[j].tok.t == T::Dot) {
        const Node& nx = s[j + 1];
        if (!nx.group && (nx.tok.t == T::Ident || nx.tok.t == T::QIdent)) {
            parts.push_back(nx.tok);
            j += 2;
        } else if (!nx.group && nx.tok.t == T::Op && nx.tok.text == QLatin1String("*")) {
            star = true;
            j += 2;
            break;
        } else {
            break;
        }
    }
    QStringList names;
    for (const Tok& t : parts)
        names << nameOf(t);
    const QString full = names.join(QLatin1Char('.'));
    const bool allPlain = std::all_of(parts.begin(), parts.end(), [](const Tok& t) { return t.t == T::Ident; });
    auto& cat = Catalog::instance();

    if (!star && j < s.size() && s[j].group && allPlain) {
        // function call
        const Node& g = s[j];
        i = j + 1;
        return call(full, g, s, i);
    }
    i = j;
    if (!star && j < s.size() && !s[j].group && s[j].tok.t == T::Outer) {
        if (!outerSink_)
            fail(1705, QStringLiteral("an outer join cannot be specified on a correlation column"), sql_);
        if (parts.size() < 2)
            fail(1416, QStringLiteral("two tables cannot be outer-joined to each other"), sql_);
        QString alias = names[names.size() - 2];
        outerSink_->push_back(alias);
        ++i;
    }
    if (star) {
        QString q;
        if (parts.size() == 2 && cat.isSchema(names[0]))
            q = quoteId(names[1]);
        else if (parts.size() == 1)
            q = quoteId(names[0]);
        else
            unsupported(full + QStringLiteral(".*"));
        return {q + QStringLiteral(".*"), FieldKind::Unknown};
    }
    if (allPlain && parts.size() == 1) {
        const QString& u = names[0];
        if (u == QLatin1String("NULL"))
            return {QStringLiteral("NULL"), FieldKind::Unknown};
        if (u == QLatin1String("SYSDATE") || u == QLatin1String("CURRENT_DATE"))
            return {QStringLiteral("ORA_SYSDATE()"), FieldKind::DateTime};
        if (u == QLatin1String("USER"))
            return {QStringLiteral("ORA_USER()"), FieldKind::String};
        if (u == QLatin1String("ROWNUM") || u == QLatin1String("LEVEL") || u == QLatin1String("ROWID"))
            unsupported(u);
        if (inOver_) {
            static const QSet<QString> frame = {"ROWS", "RANGE", "UNBOUNDED", "PRECEDING", "FOLLOWING",
                                                "CURRENT", "ROW", "FIRST", "LAST"};
            if (frame.contains(u))
                return {u, FieldKind::Unknown};
        }
    }
    if (allPlain && parts.size() >= 2
        && (names.last() == QLatin1String("NEXTVAL") || names.last() == QLatin1String("CURRVAL"))) {
        tr_.usesSequences = true;
        const QString seq = QStringList(names.mid(0, names.size() - 1)).join(QLatin1Char('.'));
        const QString fn = names.last() == QLatin1String("NEXTVAL") ? QStringLiteral("ORA_NEXTVAL")
                                                                     : QStringLiteral("ORA_CURRVAL");
        return {fn + QLatin1Char('(') + quoteStr(seq) + QLatin1Char(')'), FieldKind::Float};
    }
    if (allPlain) {
        if (const FunctionDef* f = cat.function(full)) {
            if (f->minArgs > 0)
                fail(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(full), sql_);
            return {mangledFunctionName(full) + QStringLiteral("()"), f->resultKind};
        }
    }
    if (parts.size() >= 2 && parts[0].t == T::Ident && cat.isSchema(names[0])) {
        if (parts.size() == 2)
            return {quoteId(names[0] + QLatin1Char('.') + names[1]), FieldKind::Unknown};  // a table
        if (parts.size() == 3) {
            const QString t = quoteId(names[1]) + QLatin1Char('.') + quoteId(names[2]);
            return {t, FieldKind::Unknown, t};
        }
        unsupported(full);
    }
    if (parts.size() > 2)
        fail(904, QStringLiteral("\"%1\": invalid identifier").arg(full), sql_);
    QStringList q;
    for (const QString& n : names)
        q << quoteId(n);
    const QString t = q.join(QLatin1Char('.'));
    return {t, FieldKind::Unknown, t};
}

std::optional<Expr> Emitter::primary(const Seq& s, size_t& i)
{
    const Node& n = s[i];
    if (n.group) {
        ++i;
        if (!n.kids.empty() && (isKw(n.kids[0], "SELECT") || isKw(n.kids[0], "WITH"))) {
            return Expr{QLatin1Char('(') + query(n.kids) + QLatin1Char(')'), FieldKind::Unknown};
        }
        if (n.kids.empty())
            fail(936, QStringLiteral("missing expression"), sql_);
        Expr e = expr(n.kids);
        return Expr{QLatin1Char('(') + e.text + QLatin1Char(')'), e.kind, e.probe};
    }
    switch (n.tok.t) {
    case T::Str:
        ++i;
        // '' is NULL in Oracle.
        if (n.tok.text.isEmpty())
            return Expr{QStringLiteral("NULL"), FieldKind::String};
        return Expr{quoteStr(n.tok.text), FieldKind::String};
    case T::Num:
        ++i;
        return Expr{n.tok.text, FieldKind::Float};
    case T::Param:
        ++i;
        return Expr{param(n.tok), FieldKind::Unknown};
    case T::QIdent:
        return nameChain(s, i);
    case T::Ident: {
        if (n.tok.up == QLatin1String("CASE")) {
            int nest = 0;
            size_t j = i;
            for (; j < s.size(); ++j) {
                if (isKw(s[j], "CASE"))
                    ++nest;
                else if (isKw(s[j], "END") && --nest == 0)
                    break;
            }
            if (j >= s.size())
                fail(905, QStringLiteral("missing keyword"), sql_);
            Seq inner = slice(s, i + 1, j);
            // Kind of the first THEN branch.
            FieldKind k = FieldKind::Unknown;
            for (size_t t = 0; t < inner.size(); ++t) {
                if (isKw(inner[t], "THEN")) {
                    size_t e = t + 1;
                    while (e < inner.size() && !isKw(inner[e], "WHEN") && !isKw(inner[e], "ELSE"))
                        ++e;
                    if (e > t + 1 && !(e > t + 1 && isKw(inner[t + 1], "CASE")))
                        k = expr(slice(inner, t + 1, e)).kind;
                    break;
                }
            }
            Expr body = expr(inner);
            i = j + 1;
            return Expr{QStringLiteral("CASE ") + body.text + QStringLiteral(" END"), k};
        }
        if (keywords().contains(n.tok.up))
            return std::nullopt;
        return nameChain(s, i);
    }
    default:
        return std::nullopt;
    }
}

// Emits an expression or any clause body: operands are translated, chains of
// arithmetic and || are rebuilt with Oracle's semantics ('/' divides as real
// numbers and raises ORA-01476 on zero; || ignores NULLs), everything else
// (keywords, comparisons, commas) passes through.
Expr Emitter::expr(const Seq& s)
{
    if (++depth_ > 150)
        fail(900, QStringLiteral("invalid SQL statement (nesting too deep)"), sql_);
    struct Item {
        bool term;
        Expr e;
        QString op;  // for operators / other tokens
        bool arith = false;
    };
    std::vector<Item> items;
    size_t i = 0;
    while (i < s.size()) {
        const Node& n = s[i];
        const bool prevTerm = !items.empty() && items.back().term;
        // unary sign
        if (!prevTerm && !n.group && n.tok.t == T::Op
            && (n.tok.text == QLatin1String("-") || n.tok.text == QLatin1String("+")) && i + 1 < s.size()) {
            size_t j = i + 1;
            std::optional<Expr> p = primary(s, j);
            if (p) {
                items.push_back({true, {n.tok.text + p->text, p->kind == FieldKind::Unknown ? FieldKind::Float : p->kind}, {}});
                i = j;
                continue;
            }
        }
        const bool afterNulls = !items.empty() && !items.back().term && items.back().op == QLatin1String("NULLS");
        if (!prevTerm && !afterNulls) {
            size_t j = i;
            std::optional<Expr> p = primary(s, j);
            if (p) {
                items.push_back({true, *p, {}});
                i = j;
                continue;
            }
        }
        if (prevTerm && isArith(n)) {
            items.push_back({false, {}, n.tok.text, true});
            ++i;
            continue;
        }
        if (n.group) {
            // e.g. "IN (1, 2)" after a keyword is taken by primary(); a group
            // right after a term (alias-less call forms) is emitted as is.
            Expr e = expr(n.kids);
            items.push_back({false, {}, QLatin1Char('(') + e.text + QLatin1Char(')')});
            ++i;
            continue;
        }
        QString t;
        switch (n.tok.t) {
        case T::Comma: t = QStringLiteral(","); break;
        case T::Op:
            t = n.tok.text;
            if (t == QLatin1String("!=") || t == QLatin1String("^="))
                t = QStringLiteral("<>");
            else if (t == QLatin1String(":="))
                unsupported(t);
            break;
        case T::Ident:
            if ((n.tok.up == QLatin1String("FIRST") || n.tok.up == QLatin1String("LAST")) && !items.empty()
                && items.back().op == QLatin1String("NULLS"))
                t = n.tok.up;
            else if (n.tok.up == QLatin1String("MINUS"))
                t = QStringLiteral("EXCEPT");
            else if (keywords().contains(n.tok.up))
                t = n.tok.up;
            else  // a name right after an operand: an alias
                t = quoteId(n.tok.up);
            break;
        case T::QIdent: t = quoteId(n.tok.text); break;
        case T::Outer:
            fail(1705, QStringLiteral("an outer join cannot be specified on a correlation column"), sql_);
        case T::Semi: case T::Dot:
            fail(933, QStringLiteral("SQL command not properly ended"), sql_);
        default:
            t = n.tok.text;
        }
        items.push_back({false, {}, t});
        ++i;
    }

    // Fold arithmetic chains: term (op term)*
    QStringList out;
    std::vector<Operand> operands;  // beside out: what each entry is
    FieldKind lastKind = FieldKind::Unknown;
    QString lastProbe;
    size_t k = 0;
    int termCount = 0;
    while (k < items.size()) {
        if (!items[k].term) {
            out << items[k].op;
            operands.push_back({});
            ++k;
            continue;
        }
        // collect chain
        std::vector<Expr> terms{items[k].e};
        std::vector<QString> ops;
        size_t m = k + 1;
        while (m + 1 < items.size() && items[m].arith && items[m + 1].term) {
            ops.push_back(items[m].op);
            terms.push_back(items[m + 1].e);
            m += 2;
        }
        k = m;
        ++termCount;
        if (ops.empty()) {
            out << terms[0].text;
            operands.push_back({true, terms[0].truncOf});
            lastKind = terms[0].kind;
            lastProbe = terms[0].probe;
            continue;
        }
        // multiplicative level first
        std::vector<Expr> adds;
        std::vector<QString> addOps;
        Expr acc = terms[0];
        for (size_t t = 0; t < ops.size(); ++t) {
            const QString& op = ops[t];
            const Expr& r = terms[t + 1];
            if (op == QLatin1String("*")) {
                acc = {acc.text + QStringLiteral(" * ") + r.text, FieldKind::Float};
            } else if (op == QLatin1String("/")) {
                acc = {QStringLiteral("ORA_DIV(") + acc.text + QStringLiteral(", ") + r.text + QLatin1Char(')'),
                       FieldKind::Float};
            } else {
                adds.push_back(acc);
                addOps.push_back(op);
                acc = r;
            }
        }
        adds.push_back(acc);
        Expr res = adds[0];
        QStringList concat;
        for (size_t t = 0; t < addOps.size(); ++t) {
            const QString& op = addOps[t];
            const Expr& r = adds[t + 1];
            if (op == QLatin1String("||")) {
                if (concat.isEmpty())
                    concat << res.text;
                concat << r.text;
                res.kind = FieldKind::String;
                continue;
            }
            if (!concat.isEmpty()) {
                res.text = QStringLiteral("ORA_CONCAT(") + concat.join(QLatin1String(", ")) + QLatin1Char(')');
                concat.clear();
            }
            // column +/- number keeps the column's kind when it is a date
            QString probe = res.kind == FieldKind::Unknown && r.probe.isEmpty() ? res.probe : QString();
            FieldKind kind = FieldKind::Float;
            if (res.kind == FieldKind::DateTime && r.kind == FieldKind::DateTime && op == QLatin1String("-"))
                kind = FieldKind::Float;
            else if (res.kind == FieldKind::DateTime || (r.kind == FieldKind::DateTime && op == QLatin1String("+")))
                kind = FieldKind::DateTime;
            res = {res.text + QLatin1Char(' ') + op + QLatin1Char(' ') + r.text, kind, probe};
        }
        if (!concat.isEmpty())
            res.text = QStringLiteral("ORA_CONCAT(") + concat.join(QLatin1String(", ")) + QLatin1Char(')');
        out << res.text;
        operands.push_back({true, {}});
        lastKind = res.kind;
        lastProbe = res.probe;
    }
    --depth_;
    if (predicate_)
        boundTruncComparisons(out, operands);
    Expr e;
    e.text = out.join(QLatin1Char(' '));
    e.kind = (termCount == 1 && items.size() >= 1 && items[0].term) ? lastKind : FieldKind::Unknown;
    if (termCount == 1 && !items.empty() && items[0].term) {
        // a single operand (possibly followed by an alias handled by callers)
        e.kind = lastKind;
        e.probe = lastProbe;
    }
    return e;
}

// ---------------------------------------------------------------------------
// SELECT

QString Emitter::query(const Seq& s)
{
    PredicateScope scope(predicate_, false);
    if (!s.empty() && isKw(s[0], "WITH")) {
        // WITH name AS (query) [, ...] query
        QString out = QStringLiteral("WITH ");
        size_t i = 1;
        while (true) {
            if (i + 2 >= s.size() || !isName(s[i]) || !isKw(s[i + 1], "AS") || !s[i + 2].group)
                unsupported(QStringLiteral("WITH"));
            out += quoteId(nameOf(s[i].tok)) + QStringLiteral(" AS (") + query(s[i + 2].kids) + QLatin1Char(')');
            i += 3;
            if (i < s.size() && !s[i].group && s[i].tok.t == T::Comma) {
                out += QStringLiteral(", ");
                ++i;
                continue;
            }
            break;
        }
        return out + QLatin1Char(' ') + query(slice(s, i, s.size()));
    }
    // Split into compound parts.
    QStringList out;
    Seq part;
    auto flush = [&]() {
        if (part.empty())
            fail(928, QStringLiteral("missing SELECT keyword"), sql_);
        out << selectPart(part);
        part.clear();
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const Node& n = s[i];
        if (isKw(n, "UNION") || isKw(n, "INTERSECT") || isKw(n, "MINUS")) {
            flush();
            QString op = n.tok.up == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : n.tok.up;
            if (i + 1 < s.size() && isKw(s[i + 1], "ALL")) {
                op += QStringLiteral(" ALL");
                ++i;
            }
            out << op;
            continue;
        }
        part.push_back(n);
    }
    flush();
    return out.join(QLatin1Char(' '));
}

// Clause keywords at the top level of one SELECT.
bool clauseStart(const Seq& s, size_t i)
{
    const Node& n = s[i];
    if (isKw(n, "FROM") || isKw(n, "WHERE") || isKw(n, "HAVING"))
        return true;
    if ((isKw(n, "GROUP") || isKw(n, "ORDER")) && i + 1 < s.size() && isKw(s[i + 1], "BY"))
        return true;
    if (isKw(n, "FOR") && i + 1 < s.size() && isKw(s[i + 1], "UPDATE"))
        return true;
    if (isKw(n, "CONNECT") || isKw(n, "START"))
        return true;
    return false;
}

QString Emitter::selectPart(const Seq& s)
{
    if (s.size() == 1 && s[0].group)  // a parenthesized query in a compound
        return QLatin1Char('(') + query(s[0].kids) + QLatin1Char(')');
    if (s.empty() || !isKw(s[0], "SELECT"))
        fail(928, QStringLiteral("missing SELECT keyword"), sql_);
    // Cut the clauses.
    struct Clause { QString kw; Seq body; };
    std::vector<Clause> clauses;
    clauses.push_back({QStringLiteral("SELECT"), {}});
    for (size_t i = 1; i < s.size(); ++i) {
        if (clauseStart(s, i)) {
            QString kw = s[i].tok.up;
            if (kw == QLatin1String("GROUP") || kw == QLatin1String("ORDER")) {
                kw += QStringLiteral(" BY");
                ++i;
            } else if (kw == QLatin1String("FOR")) {
                kw = QStringLiteral("FOR UPDATE");
                ++i;
            }
            clauses.push_back({kw, {}});
            continue;
        }
        clauses.back().body.push_back(s[i]);
    }
    const Seq* from = nullptr;
    const Seq* where = nullptr;
    for (const Clause& c : clauses) {
        if (c.kw == QLatin1String("FROM"))
            from = &c.body;
        else if (c.kw == QLatin1String("WHERE"))
            where = &c.body;
        else if (c.kw == QLatin1String("CONNECT") || c.kw == QLatin1String("START"))
            unsupported(QStringLiteral("CONNECT BY"));
    }
    QString whereText;
    bool whereDone = false;
    QString fromText;
    if (from) {
        if (from->empty())
            fail(903, QStringLiteral("invalid table name"), sql_);
        fromText = fromClause(*from, where, whereText);
        whereDone = true;
    }
    const QString savedFrom = currentFrom_;
    currentFrom_ = fromText;
    QString out = QStringLiteral("SELECT ") + selectItems(clauses[0].body);
    currentFrom_ = savedFrom;
    if (from)
        out += QStringLiteral(" FROM ") + fromText;
    if (where && !whereDone)
        whereText = cond(*where).text;
    if (!whereText.isEmpty())
        out += QStringLiteral(" WHERE ") + whereText;
    for (const Clause& c : clauses) {
        if (c.kw == QLatin1String("GROUP BY") || c.kw == QLatin1String("HAVING") || c.kw == QLatin1String("ORDER BY")) {
            if (c.body.empty())
                fail(936, QStringLiteral("missing expression"), sql_);
            const Expr body = c.kw == QLatin1String("HAVING") ? cond(c.body) : expr(c.body);
            out += QLatin1Char(' ') + c.kw + QLatin1Char(' ') + body.text;
        }
        // FOR UPDATE: SQLite locks the whole database on write; dropped.
    }
    return out;
}

QString Emitter::selectItems(const Seq& body)
{
    Seq items = body;
    QString prefix;
    if (!items.empty() && (isKw(items[0], "DISTINCT") || isKw(items[0], "UNIQUE"))) {
        prefix = QStringLiteral("DISTINCT ");
        items.erase(items.begin());
    } else if (!items.empty() && isKw(items[0], "ALL")) {
        items.erase(items.begin());
    }
    if (items.empty())
        fail(936, QStringLiteral("missing expression"), sql_);
    QStringList out;
    for (Seq item : splitBy(items, T::Comma)) {
        if (item.empty())
            fail(936, QStringLiteral("missing expression"), sql_);
        // alias
        QString alias;
        bool hasAlias = false;
        if (item.size() >= 2 && isName(item.back())) {
            const Node& before = item[item.size() - 2];
            if (isKw(before, "AS")) {
                alias = nameOf(item.back().tok);
                item.resize(item.size() - 2);
                hasAlias = true;
            } else if (endsOperand(before) && !(before.tok.t == T::Dot)) {
                alias = nameOf(item.back().tok);
                item.pop_back();
                hasAlias = true;
            }
        }
        if (item.empty())
            fail(936, QStringLiteral("missing expression"), sql_);
        // plain "*" or "t.*"
        if (item.size() == 1 && !item[0].group && item[0].tok.t == T::Op && item[0].tok.text == QLatin1String("*")) {
            out << QStringLiteral("*");
            continue;
        }
        // a plain column reference keeps the name SQLite gives it (the column's)
        bool plainColumn = true;
        for (size_t k = 0; k < item.size(); ++k) {
            const Node& n = item[k];
            const bool ok = (k % 2 == 0) ? (!n.group && (n.tok.t == T::Ident || n.tok.t == T::QIdent))
                                         : (!n.group && n.tok.t == T::Dot);
            if (!ok) {
                plainColumn = false;
                break;
            }
        }
        if (plainColumn && item.size() % 2 == 1 && item.size() >= 1) {
            // unless it is NULL, SYSDATE, a sequence or a package function
            size_t j = 0;
            Expr e = nameChain(item, j);
            if (e.kind != FieldKind::Unknown || e.text.contains(QLatin1Char('(')) || e.text == QLatin1String("NULL")) {
                plainColumn = false;
                const QString name = hasAlias ? alias : oracleExprName(item);
                tr_.exprKinds.insert(name, e.kind);
                out << e.text + QStringLiteral(" AS ") + quoteId(name);
                continue;
            }
            if (e.text.endsWith(QLatin1String(".*"))) {
                out << e.text;
                continue;
            }
            out << (hasAlias ? e.text + QStringLiteral(" AS ") + quoteId(alias) : e.text);
            continue;
        }
        Expr e = expr(item);
        if (e.text.endsWith(QLatin1String(".*")) && !hasAlias) {
            out << e.text;
            continue;
        }
        const QString name = hasAlias ? alias : oracleExprName(item);
        if (!e.probe.isEmpty() && !currentFrom_.isEmpty())
            tr_.probes.push_back({name, e.probe, currentFrom_, e.kind});
        if (e.kind != FieldKind::Unknown)
            tr_.exprKinds.insert(name, e.kind);
        out << e.text + QStringLiteral(" AS ") + quoteId(name);
    }
    return prefix + out.join(QLatin1String(", "));
}

// One table reference: "SCHEMA.TABLE [alias]", "DUAL", "(subquery) [alias]",
// or a name. Schema tables get their bare name as alias so that
// "BOLETIM_ABATE.NUMERO" resolves as in Oracle.
QString Emitter::tableRef(const Seq& item, bool dmlTarget, QString* aliasOut)
{
    if (item.empty())
        fail(903, QStringLiteral("invalid table name"), sql_);
    size_t i = 0;
    QString table;
    QString bare;
    if (item[0].group) {
        if (item[0].kids.empty() || !(isKw(item[0].kids[0], "SELECT") || isKw(item[0].kids[0], "WITH")))
            fail(903, QStringLiteral("invalid table name"), sql_);
        table = QLatin1Char('(') + query(item[0].kids) + QLatin1Char(')');
        i = 1;
    } else if (!item[0].group && (item[0].tok.t == T::Ident || item[0].tok.t == T::QIdent)) {
        QStringList names{nameOf(item[0].tok)};
        i = 1;
        while (i + 1 < item.size() && !item[i].group && item[i].tok.t == T::Dot
               && !item[i + 1].group && (item[i + 1].tok.t == T::Ident || item[i + 1].tok.t == T::QIdent)) {
            names << nameOf(item[i + 1].tok);
            i += 2;
        }
        if (names.size() == 1 && names[0] == QLatin1String("DUAL") && item[0].tok.t == T::Ident) {
            table = QStringLiteral("(SELECT 'X' AS \"DUMMY\")");
            bare = QStringLiteral("DUAL");
        } else if (names.size() == 2 && Catalog::instance().isSchema(names[0])) {
            table = quoteId(names.join(QLatin1Char('.')));
            bare = names[1];
        } else if (names.size() == 1) {
            table = quoteId(names[0]);
        } else {
            fail(942, QStringLiteral("table or view does not exist"), sql_);
        }
    } else {
        fail(903, QStringLiteral("invalid table name"), sql_);
    }
    QString alias;
    if (i < item.size() && isKw(item[i], "AS") && i + 1 < item.size() && isName(item[i + 1])) {
        alias = nameOf(item[i + 1].tok);
        i += 2;
    } else if (i < item.size() && isName(item[i])) {
        alias = nameOf(item[i].tok);
        ++i;
    }
    if (i != item.size())
        fail(933, QStringLiteral("SQL command not properly ended"), sql_);
    if (alias.isEmpty())
        alias = bare;
    if (dmlTarget && !bare.isEmpty() && table.startsWith(QLatin1Char('"')))
        tr_.target = table.mid(1, table.size() - 2);
    else if (dmlTarget && table.startsWith(QLatin1Char('"')))
        tr_.target = table.mid(1, table.size() - 2);
    if (aliasOut)
        *aliasOut = alias;
    if (alias.isEmpty())
        return table;
    return table + QStringLiteral(" AS ") + quoteId(alias);
}

// Top-level AND conjuncts of a condition (the AND of a BETWEEN stays); the
// whole condition when an OR stands at its top level.
std::vector<Seq> conjuncts(const Seq& where, bool* topOrOut = nullptr)
{
    std::vector<Seq> conj(1);
    bool topOr = false;
    int betweens = 0;
    for (const Node& n : where) {
        if (isKw(n, "BETWEEN"))
            ++betweens;
        if (isKw(n, "OR"))
            topOr = true;
        if (isKw(n, "AND")) {
            if (betweens > 0) {
                --betweens;
            } else {
                conj.emplace_back();
                continue;
            }
        }
        conj.back().push_back(n);
    }
    if (topOr)
        conj.assign(1, where);
    if (topOrOut)
        *topOrOut = topOr;
    return conj;
}

// True when every column of a condition is qualified by a name outside
// `inner` (two-part references only), and it holds no subquery, outer-join
// mark or unqualified name: its value then depends on the outer row alone.
bool refersOutsideOnly(const Seq& s, const QSet<QString>& inner, bool& sawColumn)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const Node& n = s[i];
        if (n.group) {
            if (!n.kids.empty() && (isKw(n.kids[0], "SELECT") || isKw(n.kids[0], "WITH")))
                return false;
            if (!refersOutsideOnly(n.kids, inner, sawColumn))
                return false;
            continue;
        }
        if (n.tok.t == T::Outer)
            return false;
        if (n.tok.t != T::Ident && n.tok.t != T::QIdent)
            continue;
        if (isKeyword(n) || (n.tok.t == T::Ident && n.tok.up == QLatin1String("NULL")))
            continue;
        const bool afterDot = i > 0 && !s[i - 1].group && s[i - 1].tok.t == T::Dot;
        const bool beforeDot = i + 1 < s.size() && !s[i + 1].group && s[i + 1].tok.t == T::Dot;
        if (afterDot && !beforeDot)
            continue;  // the column of a qualified reference
        if (!afterDot && !beforeDot && i + 1 < s.size() && s[i + 1].group)
            continue;  // a function
        if (afterDot || !beforeDot)
            return false;  // a three-part chain or a bare name
        if (inner.contains(nameOf(n.tok)))
            return false;
        sawColumn = true;
    }
    return true;
}

// "EXISTS (SELECT ... FROM inner WHERE ... AND outer-only condition ...)":
// the conditions of its WHERE that depend on the outer row only. They may be
// repeated beside the EXISTS (which keeps them), where an index of the outer
// table serves them: SQLite evaluates the whole subquery for every outer row.
// Only for a plain SELECT without grouping or aggregates, whose emptiness
// the condition decides exactly.
std::vector<Seq> outerConditionsOfExists(const Seq& c)
{
    if (c.size() != 2 || !isKw(c[0], "EXISTS") || !c[1].group)
        return {};
    const Seq& q = c[1].kids;
    if (q.empty() || !isKw(q[0], "SELECT"))
        return {};
    size_t from = 0, where = 0;
    for (size_t i = 1; i < q.size(); ++i) {
        const Node& n = q[i];
        if (isKw(n, "GROUP") || isKw(n, "HAVING") || isKw(n, "UNION") || isKw(n, "INTERSECT") || isKw(n, "MINUS")
            || isKw(n, "CONNECT") || isKw(n, "START") || isKw(n, "ORDER") || isKw(n, "JOIN"))
            return {};
        if (isKw(n, "FROM") && from == 0)
            from = i;
        else if (isKw(n, "WHERE") && where == 0)
            where = i;
        else if (from == 0 && n.group)
            return {};  // a function or subquery among the selected items (an aggregate?)
    }
    if (from == 0 || where <= from + 1)
        return {};
    QSet<QString> inner;
    for (const Seq& item : splitBy(slice(q, from + 1, where), T::Comma)) {
        if (item.empty() || item[0].group)
            return {};
        const Node& last = item.back();
        if (last.group || (last.tok.t != T::Ident && last.tok.t != T::QIdent))
            return {};
        inner.insert(nameOf(last.tok));  // alias, or the table's own name
    }
    bool topOr = false;
    std::vector<Seq> out;
    for (const Seq& cond : conjuncts(slice(q, where + 1, q.size()), &topOr)) {
        bool sawColumn = false;
        if (!topOr && !cond.empty() && refersOutsideOnly(cond, inner, sawColumn) && sawColumn)
            out.push_back(cond);
    }
    return out;
}

QString Emitter::fromClause(const Seq& from, const Seq* where, QString& whereOut)
{
    // ANSI joins: emit table references and ON conditions.
    bool ansi = false;
    for (const Node& n : from)
        if (isKw(n, "JOIN"))
            ansi = true;
    if (ansi) {
        QStringList out;
        Seq ref;
        size_t i = 0;
        auto flushRef = [&]() {
            if (!ref.empty())
                out << tableRef(ref, false);
            ref.clear();
        };
        while (i < from.size()) {
            const Node& n = from[i];
            static const QSet<QString> joinWords = {"JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "CROSS", "NATURAL", "FULL"};
            if (!n.group && n.tok.t == T::Ident && joinWords.contains(n.tok.up)) {
                flushRef();
                if (n.tok.up == QLatin1String("RIGHT") || n.tok.up == QLatin1String("FULL"))
                    unsupported(n.tok.up + QStringLiteral(" JOIN"));
                out << n.tok.up;
                ++i;
                continue;
            }
            if (!n.group && n.tok.t == T::Comma) {
                flushRef();
                out << QStringLiteral(",");
                ++i;
                continue;
            }
            if (isKw(n, "ON") || isKw(n, "USING")) {
                flushRef();
                size_t j = i + 1;
                while (j < from.size() && !(!from[j].group && from[j].tok.t == T::Ident
                                            && joinWords.contains(from[j].tok.up))
                       && !(!from[j].group && from[j].tok.t == T::Comma))
                    ++j;
                out << n.tok.up << cond(slice(from, i + 1, j)).text;
                i = j;
                continue;
            }
            ref.push_back(n);
            ++i;
        }
        flushRef();
        if (where)
            whereOut = cond(*where).text;
        return out.join(QLatin1Char(' '));
    }

    // Comma list with Oracle (+) outer joins in WHERE.
    std::vector<Seq> items = splitBy(from, T::Comma);
    struct Entry { QString text; QString alias; };
    std::vector<Entry> entries;
    for (const Seq& it : items) {
        QString alias;
        QString t = tableRef(it, false, &alias);
        entries.push_back({t, alias});
    }
    if (!where) {
        QStringList l;
        for (auto& e : entries)
            l << e.text;
        return l.join(QLatin1String(", "));
    }
    // Split WHERE into top-level AND conjuncts. A top-level OR binds looser
    // than AND: the condition stays whole (and no (+) may be moved out of
    // it), else "A OR B AND C" would turn into "(A OR B) AND C".
    bool topOr = false;
    std::vector<Seq> conj = conjuncts(*where, &topOr);
    std::vector<QString> whereParts;
    std::vector<std::pair<QString, QStringList>> onParts;  // alias -> conditions
    for (const Seq& c : conj) {
        if (c.empty())
            fail(936, QStringLiteral("missing expression"), sql_);
        std::vector<QString> outer;
        outerSink_ = topOr ? nullptr : &outer;
        Expr e = cond(c);
        outerSink_ = nullptr;
        if (outer.empty()) {
            whereParts.push_back(e.text);
            if (!topOr)
                for (const Seq& h : outerConditionsOfExists(c))
                    whereParts.push_back(cond(h).text);
            continue;
        }
        for (const QString& a : outer)
            if (a != outer[0])
                fail(1468, QStringLiteral("a predicate may reference only one outer-joined table"), sql_);
        auto it = std::find_if(onParts.begin(), onParts.end(), [&](auto& p) { return p.first == outer[0]; });
        if (it == onParts.end())
            onParts.push_back({outer[0], {e.text}});
        else
            it->second << e.text;
    }
    QStringList inner;
    QStringList joins;
    for (const Entry& en : entries) {
        auto it = std::find_if(onParts.begin(), onParts.end(), [&](auto& p) { return p.first == en.alias; });
        if (it == onParts.end())
            inner << en.text;
    }
    for (const Entry& en : entries) {
        auto it = std::find_if(onParts.begin(), onParts.end(), [&](auto& p) { return p.first == en.alias; });
        if (it != onParts.end())
            joins << QStringLiteral(" LEFT JOIN ") + en.text + QStringLiteral(" ON ") + it->second.join(QLatin1String(" AND "));
    }
    for (const auto& p : onParts) {
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.alias == p.first; });
        if (!known)
            fail(904, QStringLiteral("\"%1\": invalid identifier").arg(p.first), sql_);
    }
    if (inner.isEmpty())
        fail(1417, QStringLiteral("a table may be outer joined to at most one other table"), sql_);
    QStringList w;
    for (const QString& p : whereParts)
        w << (whereParts.size() > 1 ? QLatin1Char('(') + p + QLatin1Char(')') : p);
    whereOut = w.join(QLatin1String(" AND "));
    return inner.join(QLatin1String(", ")) + joins.join(QString());
}

// ---------------------------------------------------------------------------
// DML

QString Emitter::dml(const Seq& s)
{
    const QString verb = s[0].tok.up;
    size_t i = 1;
    auto untilKw = [&](size_t from, std::initializer_list<const char*> kws) {
        size_t j = from;
        for (; j < s.size(); ++j)
            for (const char* k : kws)
                if (isKw(s[j], k))
                    return j;
        return j;
    };
    if (verb == QLatin1String("DELETE")) {
        tr_.kind = Translation::Kind::Delete;
        if (i < s.size() && isKw(s[i], "FROM"))
            ++i;
        const size_t w = untilKw(i, {"WHERE"});
        QString out = QStringLiteral("DELETE FROM ") + tableRef(slice(s, i, w), true);
        if (w < s.size())
            out += QStringLiteral(" WHERE ") + cond(slice(s, w + 1, s.size())).text;
        return out;
    }
    if (verb == QLatin1String("UPDATE")) {
        tr_.kind = Translation::Kind::Update;
        const size_t set = untilKw(i, {"SET"});
        if (set >= s.size())
            fail(971, QStringLiteral("missing SET keyword"), sql_);
        const size_t w = untilKw(set + 1, {"WHERE"});
        QString out = QStringLiteral("UPDATE ") + tableRef(slice(s, i, set), true) + QStringLiteral(" SET ")
            + expr(slice(s, set + 1, w)).text;
        if (w < s.size())
            out += QStringLiteral(" WHERE ") + cond(slice(s, w + 1, s.size())).text;
        return out;
    }
    // INSERT INTO table [alias] [(cols)] VALUES (...) | SELECT ...
    tr_.kind = Translation::Kind::Insert;
    if (i >= s.size() || !isKw(s[i], "INTO"))
        fail(925, QStringLiteral("missing INTO keyword"), sql_);
    ++i;
    size_t j = i;
    while (j < s.size() && !s[j].group && !isKw(s[j], "VALUES") && !isKw(s[j], "SELECT"))
        ++j;
    QString out = QStringLiteral("INSERT INTO ") + tableRef(slice(s, i, j), true);
    if (j < s.size() && s[j].group) {
        QStringList cols;
        for (const Seq& c : splitBy(s[j].kids, T::Comma)) {
            if (c.size() == 1 && isName(c[0]))
                cols << quoteId(nameOf(c[0].tok));
            else if (c.size() == 3 && isName(c[0]) && isName(c[2]))
                cols << quoteId(nameOf(c[2].tok));
            else
                fail(904, QStringLiteral("\"%1\": invalid identifier").arg(oracleExprName(c)), sql_);
        }
        out += QStringLiteral(" (") + cols.join(QLatin1String(", ")) + QLatin1Char(')');
        ++j;
    }
    if (j < s.size() && isKw(s[j], "VALUES")) {
        if (j + 2 != s.size() || !s[j + 1].group)
            fail(933, QStringLiteral("SQL command not properly ended"), sql_);
        out += QStringLiteral(" VALUES (") + expr(s[j + 1].kids).text + QLatin1Char(')');
        return out;
    }
    if (j < s.size() && isKw(s[j], "SELECT"))
        return out + QLatin1Char(' ') + query(slice(s, j, s.size()));
    if (j < s.size() && s[j].group && !s[j].kids.empty() && isKw(s[j].kids[0], "SELECT") && j + 1 == s.size())
        return out + QLatin1Char(' ') + query(s[j].kids);
    fail(926, QStringLiteral("missing VALUES keyword"), sql_);
}

QString Emitter::statement(const Seq& s)
{
    const Node& first = s[0];
    if (isKw(first, "SELECT") || isKw(first, "WITH") || first.group) {
        tr_.kind = Translation::Kind::Query;
        return query(s);
    }
    if (isKw(first, "DELETE") || isKw(first, "UPDATE") || isKw(first, "INSERT"))
        return dml(s);
    fail(900, QStringLiteral("invalid SQL statement"), sql_);
}

// ---------------------------------------------------------------------------
// Blocks

void parseBlock(const QString& sql, const std::vector<Tok>& toks, Translation& tr)
{
    auto blockError = [&](const Tok* at, const QString& what) {
        int line = 1, col = 1;
        if (at) {
            for (int k = 0; k < at->pos && k < sql.size(); ++k) {
                if (sql[k] == QLatin1Char('\n')) {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
        }
        fail(6550, QStringLiteral("line %1, column %2:\nPLS-00103: %3").arg(line).arg(col).arg(what), sql);
    };
    if (toks[0].up == QLatin1String("DECLARE"))
        blockError(&toks[0], QStringLiteral("declarations are not supported"));
    // BEGIN ... END [;]
    size_t last = toks.size();
    if (last > 0 && toks[last - 1].t == T::Semi)
        --last;
    if (last < 2 || toks[last - 1].up != QLatin1String("END") || toks[last - 1].t != T::Ident)
        blockError(last > 0 ? &toks[last - 1] : nullptr, QStringLiteral("Encountered the end of input when expecting END"));
    std::vector<std::vector<const Tok*>> stmts(1);
    int depth = 0;
    for (size_t i = 1; i + 1 < last; ++i) {
        const Tok& t = toks[i];
        if (t.t == T::LParen)
            ++depth;
        else if (t.t == T::RParen)
            --depth;
        if (t.t == T::Semi && depth == 0) {
            stmts.emplace_back();
            continue;
        }
        stmts.back().push_back(&t);
    }
    if (!stmts.back().empty())
        blockError(stmts.back().back(), QStringLiteral("Encountered the symbol \"END\" when expecting \";\""));
    stmts.pop_back();
    for (const auto& st : stmts) {
        if (st.empty())
            blockError(nullptr, QStringLiteral("Encountered the symbol \";\""));
        BlockStep step;
        const Tok& f = *st.front();
        step.text = sql.mid(f.pos, st.back()->end - f.pos);
        const QString& u = f.up;
        if (f.t == T::Ident && u == QLatin1String("NULL") && st.size() == 1) {
            step.kind = BlockStep::Kind::Null;
        } else if (f.t == T::Ident && u == QLatin1String("COMMIT") && st.size() == 1) {
            step.kind = BlockStep::Kind::Commit;
        } else if (f.t == T::Ident && u == QLatin1String("ROLLBACK") && st.size() == 1) {
            step.kind = BlockStep::Kind::Rollback;
        } else if (f.t == T::Ident
                   && (u == QLatin1String("INSERT") || u == QLatin1String("UPDATE") || u == QLatin1String("DELETE"))) {
            step.kind = BlockStep::Kind::Sql;
        } else if (f.t == T::Ident && !keywords().contains(u) && u != QLatin1String("BEGIN")
                   && u != QLatin1String("IF") && u != QLatin1String("DECLARE")) {
            // name (. name)* [ ( args ) ]
            size_t k = 0;
            QStringList names{u};
            ++k;
            while (k + 1 < st.size() && st[k]->t == T::Dot && st[k + 1]->t == T::Ident) {
                names << st[k + 1]->up;
                k += 2;
            }
            step.kind = BlockStep::Kind::Call;
            step.procedure = names.join(QLatin1Char('.'));
            if (k < st.size()) {
                if (st[k]->t != T::LParen || st.back()->t != T::RParen)
                    blockError(st[k], QStringLiteral("Encountered the symbol \"%1\"").arg(st[k]->text));
                int d = 0;
                int argStart = st[k]->end;
                for (size_t m = k; m < st.size(); ++m) {
                    const Tok& t = *st[m];
                    if (t.t == T::LParen) {
                        ++d;
                    } else if (t.t == T::RParen) {
                        --d;
                        if (d == 0) {
                            if (m + 1 != st.size())
                                blockError(st[m + 1], QStringLiteral("Encountered the symbol \"%1\"").arg(st[m + 1]->text));
                            const QString a = sql.mid(argStart, t.pos - argStart).trimmed();
                            if (!a.isEmpty() || !step.args.isEmpty())
                                step.args << a;
                        }
                    } else if (t.t == T::Comma && d == 1) {
                        step.args << sql.mid(argStart, t.pos - argStart).trimmed();
                        argStart = t.end;
                    }
                }
                for (const QString& a : step.args)
                    if (a.isEmpty())
                        blockError(st[k], QStringLiteral("Encountered the symbol \",\""));
            }
        } else {
            blockError(&f, QStringLiteral("Encountered the symbol \"%1\"").arg(f.text));
        }
        tr.steps.push_back(std::move(step));
    }
}

}  // namespace

QString mangledFunctionName(const QString& qualifiedName)
{
    QString m = qualifiedName.toUpper();
    m.replace(QLatin1Char('.'), QLatin1String("__"));
    m.replace(QLatin1Char('$'), QLatin1String("_S_"));
    m.replace(QLatin1Char('#'), QLatin1String("_H_"));
    return QStringLiteral("ORAFN_") + m;
}

std::shared_ptr<const Translation> translate(const QString& oracleSql)
{
    auto tr = std::make_shared<Translation>();
    tr->source = oracleSql;
    tr->redacted = oracleSql;
    std::vector<Tok> toks = tokenize(oracleSql);
    if (toks.empty())
        fail(900, QStringLiteral("invalid SQL statement"), oracleSql);
    const QString first = toks[0].t == T::Ident ? toks[0].up : QString();
    if (first == QLatin1String("BEGIN") || first == QLatin1String("DECLARE")) {
        tr->kind = Translation::Kind::Block;
        parseBlock(oracleSql, toks, *tr);
        return tr;
    }
    // A statement may carry one trailing ';'.
    if (toks.back().t == T::Semi)
        toks.pop_back();
    if (toks.empty())
        fail(900, QStringLiteral("invalid SQL statement"), oracleSql);
    for (const Tok& t : toks)
        if (t.t == T::Semi)
            fail(911, QStringLiteral("invalid character"), oracleSql);
    if (first == QLatin1String("COMMIT") || first == QLatin1String("ROLLBACK")) {
        if (toks.size() > 2 || (toks.size() == 2 && toks[1].up != QLatin1String("WORK")))
            fail(900, QStringLiteral("invalid SQL statement"), oracleSql);
        tr->kind = first == QLatin1String("COMMIT") ? Translation::Kind::Commit : Translation::Kind::Rollback;
        return tr;
    }
    if (first == QLatin1String("SET")) {
        // SET ROLE role IDENTIFIED BY password
        if (toks.size() >= 2 && toks[1].up == QLatin1String("ROLE")) {
            tr->kind = Translation::Kind::SetRole;
            const bool nameOk = toks.size() >= 3 && (toks[2].t == T::Ident || toks[2].t == T::QIdent);
            if (!nameOk)
                fail(1919, QStringLiteral("role does not exist"), oracleSql);
            tr->role = toks[2].t == T::QIdent ? toks[2].text : toks[2].up;
            if (toks.size() == 3) {
                tr->redacted = oracleSql;
                return tr;
            }
            if (toks.size() == 6 && toks[3].up == QLatin1String("IDENTIFIED") && toks[4].up == QLatin1String("BY")
                && (toks[5].t == T::Ident || toks[5].t == T::QIdent)) {
                tr->password = toks[5].text;
                // The password never shows in an error text.
                tr->redacted = oracleSql.left(toks[5].pos) + QStringLiteral("********") + oracleSql.mid(toks[5].end);
                return tr;
            }
            throw DbError(933, QStringLiteral("ORA-00933: SQL command not properly ended"),
                          toks.size() > 5 ? oracleSql.left(toks[5].pos) + QStringLiteral("********") : QStringLiteral("SET ROLE"));
        }
        fail(922, QStringLiteral("missing or invalid option"), oracleSql);
    }
    Seq tree = buildTree(toks, oracleSql);
    Emitter em(oracleSql, *tr);
    tr->sql = em.statement(tree);
    return tr;
}

std::shared_ptr<const Translation> translateCached(const QString& oracleSql)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Translation>> cache;
    static int version = -1;
    {
        QMutexLocker lock(&mutex);
        if (version != Catalog::instance().version()) {
            cache.clear();
            version = Catalog::instance().version();
        }
        auto it = cache.constFind(oracleSql);
        if (it != cache.constEnd())
            return it.value();
    }
    auto tr = translate(oracleSql);
    QMutexLocker lock(&mutex);
    if (cache.size() > 4000)
        cache.clear();
    cache.insert(oracleSql, tr);
    return tr;
}

}  // namespace db::sqlite
