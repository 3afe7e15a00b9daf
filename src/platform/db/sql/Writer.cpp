/*
 * Turns the parenthesis tree of a SELECT, INSERT, UPDATE or DELETE into the target's SQL text,
 * leaving spellings that differ between targets to hooks such as function(), sequence() and
 * divide(). Control enters at write() and goes through statement() to query() or dml(), then down
 * to table references and expr(), which recurses through primary(), nameChain() and call(). These
 * return an Expr: the text, its field kind and, where the kind follows a column, a probe.
 * Meanwhile tr_ collects parameters, probes, computed kinds and the DML target. Members such as
 * outerSink_, inOver_, predicate_ and currentFrom_ carry context from a clause down into its
 * operands, so each is set just around the calls that need it.
 */
#include "platform/db/sql/Writer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace db::sql {



// Control does not come back from here, because fail() throws; callers rely on that and put no
// return after the call.
void Writer::unsupported(const QString& what) const
{
    fail(900, QStringLiteral("invalid SQL statement (%1)").arg(what), sql_);
}

// A parameter's position is that of its first use, and a repeated name reuses it: ":A, :B, :A"
// gives positions 1, 2, 1 and params [A, B]. Operands may therefore be translated twice without
// adding a parameter.
QString Writer::param(const Tok& t)
{
    const QString name = t.up;
    int idx = int(tr_.params.indexOf(name));
    if (idx < 0) {
        tr_.params.push_back(name);
        idx = int(tr_.params.size()) - 1;
    }
    return placeholder(idx + 1);
}

// Tells whether an operand can finish at this node, which is how selectItems() sees that a name
// after it is an alias. END counts although it is a keyword, because it closes a CASE: in "CASE
// ... END X" the X is an alias.
bool Writer::endsOperand(const Node& n)
{
    if (n.group)
        return true;
    switch (n.tok.t) {
    case T::Ident: return !keywords().contains(n.tok.up) || n.tok.up == QLatin1String("END");
    case T::QIdent: case T::Str: case T::Num: case T::Param: case T::Outer: return true;
    default: return false;
    }
}

// Consulted just after a term, so the sign in "A = -1" is not taken for a binary operator; expr()
// has already joined it to its operand by then.
static bool isArith(const Node& n)
{
    if (n.group || n.tok.t != T::Op)
        return false;
    const QString& o = n.tok.text;
    return o == QLatin1String("+") || o == QLatin1String("-") || o == QLatin1String("*")
        || o == QLatin1String("/") || o == QLatin1String("||");
}

// "F()" yields an empty list, which the callers check against their argument counts, while a gap
// as in "F(A,,B)" is an error. Predicate handling is off here since arguments are values, not
// conditions.
std::vector<Expr> Writer::args(const Node& group)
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

static QString joinArgs(const std::vector<Expr>& a, size_t from = 0)
{
    QStringList l;
    for (size_t k = from; k < a.size(); ++k)
        l << a[k].text;
    return l.join(QLatin1String(", "));
}

// On a match i moves past both OVER and its group; otherwise i stays and the result is empty, so a
// caller can append it without a test.
QString Writer::over(const Seq& s, size_t& i)
{
    // OVER ( [PARTITION BY ...] [ORDER BY ...] [frame] )
    if (i + 1 < s.size() && isKw(s[i], "OVER") && s[i + 1].group) {
        PredicateScope scope(predicate_, false);
        // Tells nameChain() that words like ROWS and PRECEDING belong to the window frame. The old
        // value is put back rather than false, so an inner OVER does not end the outer one's
        // context.
        const bool saved = inOver_;
        inOver_ = true;
        QString inner = expr(s[i + 1].kids).text;
        inOver_ = saved;
        i += 2;
        return QStringLiteral(" OVER (") + inner + QLatin1Char(')');
    }
    return {};
}

// Translates one call; g is the argument group and i already stands behind it, so that an OVER
// after an aggregate can be consumed. The name may be dotted and is compared whole. Built-in names
// are tried before the catalog, so a catalog routine with a built-in's name is not reached.
Expr Writer::call(const QString& name, const Node& g, const Seq& s, size_t& i)
{
    // i points after the argument group.
    const QString N = name;
    const bool distinctAgg = !g.kids.empty() && isKw(g.kids[0], "DISTINCT");
    if (N == QLatin1String("COUNT") || N == QLatin1String("SUM") || N == QLatin1String("AVG")
        || N == QLatin1String("MIN") || N == QLatin1String("MAX")) {
        QString inner;
        QString probe;
        FieldKind k = FieldKind::Float;
        // The star is caught before args(), which would find no operand in it. COUNT is the one
        // aggregate that takes it; "SUM(*)" is a missing expression.
        if (g.kids.size() == 1 && !g.kids[0].group && g.kids[0].tok.text == QLatin1String("*")) {
            if (N != QLatin1String("COUNT"))
                fail(936, QStringLiteral("missing expression"), sql_);
            inner = QStringLiteral("*");
        } else {
            // DISTINCT or ALL is cut off and the group rebuilt, so args() sees a plain expression.
            // DISTINCT is put back in front of the text below; ALL is dropped, being the default.
            Seq body = g.kids;
            if (distinctAgg || (!body.empty() && isKw(body[0], "ALL")))
                body.erase(body.begin());
            std::vector<Expr> a = args(Node{g.tok, true, body, g.endPos});
            if (a.size() != 1)
                fail(909, QStringLiteral("invalid number of arguments"), sql_);
            inner = (distinctAgg ? QStringLiteral("DISTINCT ") : QString()) + a[0].text;
            // The smallest or largest value has the type of its argument, so MIN of a date stays a
            // date, and MIN of a column passes the column's probe on. COUNT, SUM and AVG keep
            // Float.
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
        // The least is an expression, one search value and its result. The first result, a[2],
        // sets the kind: "DECODE(X, 1, 'a')" is a String whatever X is.
        if (a.size() < 3)
            fail(938, QStringLiteral("not enough arguments for function"), sql_);
        return {decode(a), a[2].kind};
    }
    if (N == QLatin1String("NVL")) {
        std::vector<Expr> a = args(g);
        if (a.size() != 2)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        // The first argument decides the kind when it is known. For a column it is not, so NVL(D,
        // 0) stays Unknown and carries D as probe for the driver to look up. With neither, as in
        // NVL(:P, 0), the second argument decides, here Float.
        FieldKind k = a[0].kind != FieldKind::Unknown ? a[0].kind : a[1].kind;
        const QString probe = a[0].kind == FieldKind::Unknown ? a[0].probe : QString();
        return {QStringLiteral("COALESCE(") + joinArgs(a) + QLatin1Char(')'), a[0].kind == FieldKind::Unknown && !probe.isEmpty() ? FieldKind::Unknown : k, probe};
    }
    if (N == QLatin1String("NVL2")) {
        std::vector<Expr> a = args(g);
        if (a.size() != 3)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        // The three texts go in through a single arg() call, which substitutes in one pass: a "%2"
        // inside a literal of the first argument is not mistaken for a place marker. Chained arg()
        // calls would break that.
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
        return {function(N, a, FieldKind::String), FieldKind::String};
    }
    if (N == QLatin1String("TRUNC") || N == QLatin1String("ROUND")) {
        std::vector<Expr> a = args(g);
        if (a.empty() || a.size() > 2)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        // An argument of unknown kind gives Float here together with its probe. For TRUNC(D) the
        // Float then serves as the fallback in selectItems(), until the driver learns from the
        // declared type whether D is a date.
        FieldKind k = a[0].kind == FieldKind::DateTime ? FieldKind::DateTime : FieldKind::Float;
        // A text second argument is a date model ('MM', 'YYYY').
        if (a.size() == 2 && a[1].text.startsWith(QLatin1Char('\'')))
            k = FieldKind::DateTime;
        // A bare column is recognized by its probe being equal to its own text. MIN(D) also has
        // the probe D, but its text differs, so it does not qualify. Just TRUNC of such a column
        // fills the last field, which expr() hands to predicate() beside the operand.
        const bool plainColumn = a.size() == 1 && a[0].kind == FieldKind::Unknown && !a[0].probe.isEmpty()
            && a[0].probe == a[0].text;
        return {function(N, a, k), k, a[0].kind == FieldKind::Unknown ? a[0].probe : QString(),
                plainColumn && N == QLatin1String("TRUNC") ? a[0].text : QString()};
    }
    // Functions that need nothing but an argument count and a fixed result kind. Both bounds are
    // inclusive: INSTR takes 2 to 4 arguments. The target's spelling comes from function(), so a
    // new row here also needs every writer's function() to know the name.
    struct Builtin { const char* name; FieldKind kind; int minA; int maxA; };
    static const Builtin builtins[] = {
        {"TO_DATE", FieldKind::DateTime, 1, 2},
        {"TO_NUMBER", FieldKind::Float, 1, 2},
        {"SUBSTR", FieldKind::String, 2, 3},
        {"TRIM", FieldKind::String, 1, 1},
        {"LTRIM", FieldKind::String, 1, 2},
        {"RTRIM", FieldKind::String, 1, 2},
        {"UPPER", FieldKind::String, 1, 1},
        {"LOWER", FieldKind::String, 1, 1},
        {"INITCAP", FieldKind::String, 1, 1},
        {"LENGTH", FieldKind::Float, 1, 1},
        {"LPAD", FieldKind::String, 2, 3},
        {"RPAD", FieldKind::String, 2, 3},
        {"REPLACE", FieldKind::String, 2, 3},
        {"INSTR", FieldKind::Float, 2, 4},
        {"MOD", FieldKind::Float, 2, 2},
        {"ABS", FieldKind::Float, 1, 1},
        {"SIGN", FieldKind::Float, 1, 1},
        {"CEIL", FieldKind::Float, 1, 1},
        {"FLOOR", FieldKind::Float, 1, 1},
        {"POWER", FieldKind::Float, 2, 2},
        {"SQRT", FieldKind::Float, 1, 1},
        {"ADD_MONTHS", FieldKind::DateTime, 2, 2},
        {"LAST_DAY", FieldKind::DateTime, 1, 1},
        {"MONTHS_BETWEEN", FieldKind::Float, 2, 2},
    };
    for (const Builtin& b : builtins) {
        if (N == QLatin1String(b.name)) {
            std::vector<Expr> a = args(g);
            if (int(a.size()) < b.minA || int(a.size()) > b.maxA)
                fail(909, QStringLiteral("invalid number of arguments"), sql_);
            return {function(N, a, b.kind), b.kind};
        }
    }
    if (N == QLatin1String("CONCAT")) {
        std::vector<Expr> a = args(g);
        if (a.size() != 2)
            fail(909, QStringLiteral("invalid number of arguments"), sql_);
        // CONCAT goes through the same concatenate() as the || chains of expr(), so both forms
        // treat NULL alike.
        return {concatenate(a), FieldKind::String};
    }
    // The result takes the kind of the first argument, so GREATEST(SYSDATE, :D) is a DateTime
    // while GREATEST(:D, SYSDATE) is Unknown.
    if (N == QLatin1String("GREATEST") || N == QLatin1String("LEAST")) {
        std::vector<Expr> a = args(g);
        if (a.empty())
            fail(938, QStringLiteral("not enough arguments for function"), sql_);
        // GREATEST(x) is x.
        if (a.size() == 1)
            return {QLatin1Char('(') + a[0].text + QLatin1Char(')'), a[0].kind};
        return {function(N, a, a[0].kind), a[0].kind};
    }
    // The catalog's own argument bounds are checked before anything is emitted, so a wrong count
    // is reported as the PL/SQL error and not as one of the target database.
    if (const FunctionDef* f = Catalog::instance().function(N)) {
        std::vector<Expr> a = args(g);
        if (int(a.size()) < f->minArgs || int(a.size()) > f->maxArgs)
            fail(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(N), sql_);
        return {catalogCall(N, a), f->resultKind};
    }
    // A procedure can stand in an expression just when it lives on the server and this writer
    // calls such procedures; otherwise it falls through to the invalid identifier below. No result
    // kind is taken from its definition, hence Unknown.
    if (const ProcedureDef* p = Catalog::instance().procedure(N); p && p->onServer && callsServerProcedures()) {
        std::vector<Expr> a = args(g);
        if (int(a.size()) < p->minArgs || int(a.size()) > p->maxArgs)
            fail(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(N), sql_);
        return {catalogCall(N, a), FieldKind::Unknown};
    }
    fail(904, QStringLiteral("\"%1\": invalid identifier").arg(N), sql_);
}

// Resolves a dotted name and leaves i behind what it used. The order of the tests decides the
// meaning: call, outer-join mark, star, pseudo-column, sequence, catalog routine without
// parentheses, schema object, and finally column. One quoted part rules out the call,
// pseudo-column, sequence and routine readings, so a quoted SYSDATE is a column.
Expr Writer::nameChain(const Seq& s, size_t& i)
{
    // ident (. ident)* [.*] [(+)] [(args)] [OVER (...)]
    std::vector<Tok> parts{s[i].tok};
    size_t j = i + 1;
    bool star = false;
    // A dot that neither a name nor a star follows ends the chain and stays in the sequence, where
    // expr() rejects it with ORA-00933.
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
    // The mark itself is dropped from the text; what remains of it is the qualifier added to
    // outerSink_, which fromClause() uses to build the LEFT JOIN. The qualifier is the last name
    // but one: both B.C(+) and A.B.C(+) report B. A bare C(+) names no table and is refused.
    if (!star && j < s.size() && !s[j].group && s[j].tok.t == T::Outer) {
        if (!outerSink_)
            fail(1705, QStringLiteral("an outer join cannot be specified on a correlation column"), sql_);
        if (parts.size() < 2)
            fail(1416, QStringLiteral("two tables cannot be outer-joined to each other"), sql_);
        QString alias = names[names.size() - 2];
        outerSink_->push_back(alias);
        ++i;
    }
    // In "SCHEMA.T.*" the schema is dropped, because tableRef() gives the table its bare name as
    // alias and T is what the rest of the statement can refer to.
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
            return {sysdate(), FieldKind::DateTime};
        if (u == QLatin1String("USER"))
            return {currentUser(), FieldKind::String};
        // A ROWNUM that selectPart() could turn into a row limit has been removed before this
        // point. One that arrives here has another use, which has no translation.
        if (u == QLatin1String("ROWNUM") || u == QLatin1String("LEVEL") || u == QLatin1String("ROWID"))
            unsupported(u);
        // Inside OVER the frame words must come out bare. Elsewhere they go on to the name
        // handling below, which quotes them like other columns.
        if (inOver_) {
            static const QSet<QString> frame = {"ROWS", "RANGE", "UNBOUNDED", "PRECEDING", "FOLLOWING",
                                                "CURRENT", "ROW", "FIRST", "LAST"};
            if (frame.contains(u))
                return {u, FieldKind::Unknown};
        }
    }
    // The names before the last one form the sequence: S.SEQ.NEXTVAL asks sequence() for "S.SEQ"
    // with true, and SEQ.CURRVAL asks for "SEQ" with false.
    if (allPlain && parts.size() >= 2
        && (names.last() == QLatin1String("NEXTVAL") || names.last() == QLatin1String("CURRVAL"))) {
        tr_.usesSequences = true;
        const QString seq = QStringList(names.mid(0, names.size() - 1)).join(QLatin1Char('.'));
        return {sequence(seq, names.last() == QLatin1String("NEXTVAL")), FieldKind::Float};
    }
    // Oracle lets a routine without arguments be called without parentheses. The lookup comes
    // before the column case, so a column with the full name of a catalog function is read as the
    // call. A routine that needs arguments fails here.
    if (allPlain) {
        if (const FunctionDef* f = cat.function(full)) {
            if (f->minArgs > 0)
                fail(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(full), sql_);
            return {catalogCall(full, {}), f->resultKind};
        }
        if (const ProcedureDef* p = cat.procedure(full); p && p->onServer && callsServerProcedures()) {
            if (p->minArgs > 0)
                fail(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(full), sql_);
            return {catalogCall(full, {}), FieldKind::Unknown};
        }
    }
    // With a known schema in front, two names are a table and three are a column. S.T.C becomes
    // T.C, since tableRef() exposes the table under its bare name.
    if (parts.size() >= 2 && parts[0].t == T::Ident && cat.isSchema(names[0])) {
        if (parts.size() == 2)
            return {tableName(names[0], names[1]), FieldKind::Unknown};  // a table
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
    // Setting the probe to the text itself marks the result as a plain column; call() compares the
    // two for TRUNC, and selectItems() passes the probe on to the driver.
    const QString t = q.join(QLatin1Char('.'));
    return {t, FieldKind::Unknown, t};
}

// Reads one operand and moves i past it. When no operand starts here (a keyword, operator or
// comma) it returns nothing and leaves i alone, and expr() emits the token itself.
std::optional<Expr> Writer::primary(const Seq& s, size_t& i)
{
    const Node& n = s[i];
    if (n.group) {
        ++i;
        // The query must be recognized before the general case, since expr() would pass SELECT and
        // FROM through as words without translating the tables.
        if (!n.kids.empty() && (isKw(n.kids[0], "SELECT") || isKw(n.kids[0], "WITH"))) {
            return Expr{QLatin1Char('(') + query(n.kids) + QLatin1Char(')'), FieldKind::Unknown};
        }
        if (n.kids.empty())
            fail(936, QStringLiteral("missing expression"), sql_);
        // Also serves value lists: "(1, 2)" is run through expr() as two terms and a comma and has
        // no single kind. With one operand inside, kind and probe survive the parentheses, but not
        // the mark of a truncated column.
        Expr e = expr(n.kids);
        return Expr{QLatin1Char('(') + e.text + QLatin1Char(')'), e.kind, e.probe};
    }
    switch (n.tok.t) {
    case T::Str:
        ++i;
        // '' is NULL in Oracle.
        if (n.tok.text.isEmpty())
            return Expr{nullText(), FieldKind::String};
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
            // Finds the END that belongs to this CASE by counting: "CASE WHEN A THEN CASE ... END
            // END" goes 1, 2, 1, 0. A CASE within parentheses sits inside a group node and does
            // not disturb the count.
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
            // The branch is translated once here for its kind and again with the whole body below;
            // param() finds its parameters again by name. A branch that opens with another CASE is
            // left Unknown, which also keeps nested CASEs from being translated over and over.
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
            // WHEN, THEN and ELSE are keywords to expr(), which passes them through between the
            // translated operands, so the body needs no handling of its own.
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
Expr Writer::expr(const Seq& s)
{
    // Bounds the recursion so that deeply nested input ends in a database error and not in an
    // exhausted stack. The count covers expr() calls still open, including those for arguments and
    // subqueries.
    if (++depth_ > 150)
        fail(900, QStringLiteral("invalid SQL statement (nesting too deep)"), sql_);
    // The first pass flattens the sequence into items: a term is a translated operand, anything
    // else is text in op. The arith flag is set for operators found right after a term, and the
    // second pass folds chains at those.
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
        // In "ORDER BY A NULLS LAST" the LAST must not reach primary(), which could read it as a
        // column name and quote it. It is skipped here and emitted bare further down.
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
        // This test must come before the general token case, which would emit the operator without
        // the arith flag and leave the chain unfolded.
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
    // Keeps one entry for each entry of out, so both must grow together. The LIKE step and
    // predicate() need it to tell an operand from a keyword or operator.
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
        // An operator joins the chain just when a term follows it. In "A +" with nothing behind
        // it, the chain ends at A and the sign is emitted as written.
        while (m + 1 < items.size() && items[m].arith && items[m + 1].term) {
            ops.push_back(items[m].op);
            terms.push_back(items[m + 1].e);
            m += 2;
        }
        k = m;
        ++termCount;
        // A single operand keeps its truncated-column mark, kind and probe. The mark does not
        // survive a longer chain, whose value is no longer the truncated column.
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
        // Binds * and / tighter than the rest, from left to right. "A + B * C / D || E" leaves
        // adds = [A, divide(B * C, D), E] and addOps = [+, ||]. The product so far is passed to
        // divide() as one dividend.
        Expr acc = terms[0];
        for (size_t t = 0; t < ops.size(); ++t) {
            const QString& op = ops[t];
            const Expr& r = terms[t + 1];
            if (op == QLatin1String("*")) {
                acc = {acc.text + QStringLiteral(" * ") + r.text, FieldKind::Float};
            } else if (op == QLatin1String("/")) {
                acc = {divide(acc, r), FieldKind::Float};
            } else {
                adds.push_back(acc);
                addOps.push_back(op);
                acc = r;
            }
        }
        adds.push_back(acc);
        Expr res = adds[0];
        std::vector<Expr> concat;
        // The operators +, - and || rank equally and are taken from left to right. A run of || is
        // gathered for one concatenate() call: "A + 1 || 'x' || B" collects [A + 1, 'x', B].
        for (size_t t = 0; t < addOps.size(); ++t) {
            const QString& op = addOps[t];
            const Expr& r = adds[t + 1];
            if (op == QLatin1String("||")) {
                if (concat.empty())
                    concat.push_back(res);
                concat.push_back(r);
                // The kind is set at once but res.text lags behind while the run is open. It must
                // be brought up to date before the next + or -, and once more after the loop.
                res.kind = FieldKind::String;
                continue;
            }
            if (!concat.empty()) {
                res.text = concatenate(concat);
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
        if (!concat.empty())
            res.text = concatenate(concat);
        out << res.text;
        operands.push_back({true, {}});
        lastKind = res.kind;
        lastProbe = res.probe;
    }
    // Balances the increment at the top. What follows works on finished text and does not recurse
    // into expr().
    --depth_;
    // Passes both sides of LIKE through the target's likeOperand(). For "A NOT LIKE 'x%'" the list
    // is [A, NOT, LIKE, 'x%'], so the left operand is found by stepping back over NOT. The operand
    // flags keep a term from being taken for one of these words.
    for (size_t j = 0; j < out.size(); ++j) {
        if (operands[j].term || out[j] != QLatin1String("LIKE"))
            continue;
        if (j + 1 < out.size() && operands[j + 1].term)
            out[j + 1] = likeOperand(out[j + 1]);
        size_t before = j;
        if (before >= 1 && !operands[before - 1].term && out[before - 1] == QLatin1String("NOT"))
            --before;
        if (before >= 1 && operands[before - 1].term)
            out[before - 1] = likeOperand(out[before - 1]);
    }
    // Comes last because it is given complete operands: before folding, the side of a comparison
    // might still be several pieces.
    if (predicate_)
        predicate(out, operands);
    Expr e;
    e.text = out.join(QLatin1Char(' '));
    // The kind holds for the whole text just when one term stands in front. "A X", a column and
    // its alias, keeps the kind of A; "A = 1" has two terms and "NOT A" starts with a keyword, so
    // both are Unknown.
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

QString Writer::query(const Seq& s)
{
    // A subquery within a condition starts with predicate handling off; its own WHERE, ON and
    // HAVING go through cond() again.
    PredicateScope scope(predicate_, false);
    if (!s.empty() && isKw(s[0], "WITH")) {
        // WITH name AS (query) [, ...] query
        QString out = QStringLiteral("WITH ");
        size_t i = 1;
        while (true) {
            // Accepts "name AS (query)" and nothing else, so a column list after the name is
            // refused. The queries are translated in source order, then the main query behind them
            // by recursion.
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
    // Ends one part of a compound. An empty part means that a set operator stands first, last or
    // next to another one, which is reported as a missing SELECT.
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
    // The last part has no operator after it and is flushed here. An ORDER BY at the end of a
    // compound is cut as a clause of that part; as the parts are joined in order, it still closes
    // the whole statement.
    flush();
    return out.join(QLatin1Char(' '));
}

// Clause keywords at the top level of one SELECT.
// "ROWNUM <= n", "ROWNUM < n", "ROWNUM = 1", "n >= ROWNUM" ...: the number
// of rows it keeps (a whole number, or a parameter for "<=").
bool Writer::rownumLimit(const Seq& c, QString& out)
{
    // Just three plain nodes are recognized. "ROWNUM <= 5 + 1" is not, so it stays in the WHERE
    // and nameChain() refuses the ROWNUM in it.
    if (c.size() != 3 || c[1].group || c[1].tok.t != T::Op)
        return false;
    QString op = c[1].tok.text;
    const Node* bound = nullptr;
    if (isKw(c[0], "ROWNUM")) {
        bound = &c[2];
    } else if (isKw(c[2], "ROWNUM")) {
        bound = &c[0];
        // Mirrors the operator so that the cases below can assume ROWNUM on the left: "5 >=
        // ROWNUM" becomes "<=". An operator not in the table gives an empty text, which no case
        // matches.
        static const QHash<QString, QString> flip = {{">=", "<="}, {">", "<"}, {"=", "="}};
        op = flip.value(op);
    } else {
        return false;
    }
    if (bound->group)
        return false;
    // The value of a parameter is unknown here, so it can serve as the limit unchanged or not at
    // all. "ROWNUM < :N" would need N - 1 and is left unrecognized.
    if (bound->tok.t == T::Param && op == QLatin1String("<=")) {
        out = param(bound->tok);
        return true;
    }
    if (bound->tok.t != T::Num)
        return false;
    bool ok = false;
    const double n = bound->tok.text.toDouble(&ok);
    if (!ok)
        return false;
    // Fractions are settled by counting whole rows: "<= 10.7" keeps 10, "< 10" keeps 9, and "<
    // 10.5" keeps ceil(10.5) - 1 = 10. Results below zero, as from "<= -3", become 0 at the end.
    qint64 rows = 0;
    if (op == QLatin1String("<="))
        rows = qint64(std::floor(n));
    else if (op == QLatin1String("<"))
        rows = qint64(std::ceil(n)) - 1;
    else if (op == QLatin1String("="))
        rows = n == 1 ? 1 : 0;  // ROWNUM = 2 never holds: row 1 is never kept
    else
        return false;
    out = QString::number(std::max<qint64>(rows, 0));
    return true;
}

// Sees just the top level, since the clauses of a subquery are inside its group node. GROUP and
// ORDER count with BY behind them, and FOR with UPDATE; selectPart() skips that second word.
// CONNECT and START are cut as clauses so that they can be refused by name.
static bool clauseStart(const Seq& s, size_t i)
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

QString Writer::selectPart(const Seq& s)
{
    // The parentheses must be kept: they hold a part's own ORDER BY or set operators together
    // within the compound.
    if (s.size() == 1 && s[0].group)  // a parenthesized query in a compound
        return QLatin1Char('(') + query(s[0].kids) + QLatin1Char(')');
    if (s.empty() || !isKw(s[0], "SELECT"))
        fail(928, QStringLiteral("missing SELECT keyword"), sql_);
    // Cut the clauses.
    struct Clause { QString kw; Seq body; };
    // The first entry is the select list, and later code relies on clauses[0] being it. Each node
    // that starts no clause goes to the clause opened last.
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
    // Both point into clauses, which must not grow from here on, or they would dangle.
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
    // "ROWNUM <= n" among the WHERE's conjuncts: the first n rows, as LIMIT.
    Seq whereRest;
    QString limit;
    if (where) {
        bool topOr = false;
        std::vector<Seq> conj = conjuncts(*where, &topOr);
        bool found = false;
        for (const Seq& c : conj) {
            if (c.empty())  // "a AND" or "AND AND": nothing between the operators
                fail(936, QStringLiteral("missing expression"), sql_);
            QString n;
            // One limit is taken. A second ROWNUM condition stays among the rest and is refused by
            // nameChain(), as is one beneath a top-level OR, where dropping it would change which
            // rows match.
            if (!topOr && !found && rownumLimit(c, n)) {
                limit = n;
                found = true;
                continue;
            }
            // The conditions that remain are put back together as a tree: each becomes a group
            // node, joined by made-up AND tokens. The groups keep every condition whole, and the
            // positions are borrowed from its first and last node so that they still point into
            // the source.
            if (!whereRest.empty()) {
                Node andNode;
                andNode.tok = Tok{T::Ident, QStringLiteral("AND"), QStringLiteral("AND"), nodeStart(c[0]), nodeStart(c[0])};
                whereRest.push_back(andNode);
            }
            Node g;
            g.group = true;
            g.tok = Tok{T::LParen, QStringLiteral("("), QStringLiteral("("), nodeStart(c[0]), nodeStart(c[0]) + 1};
            g.kids = c;
            g.endPos = nodeEnd(c.back());
            whereRest.push_back(g);
        }
        // The rebuilt WHERE replaces the original just when a limit was taken out. If nothing else
        // was in it, where becomes null and no WHERE is written.
        if (found) {
            // Oracle numbers the rows before grouping: only a plain row
            // source keeps its meaning under a LIMIT.
            bool grouped = !clauses[0].body.empty() && (isKw(clauses[0].body[0], "DISTINCT") || isKw(clauses[0].body[0], "UNIQUE"));
            for (const Clause& c : clauses)
                grouped = grouped || c.kw == QLatin1String("GROUP BY") || c.kw == QLatin1String("HAVING");
            const Seq& items = clauses[0].body;
            for (size_t k = 0; k + 1 < items.size(); ++k) {
                static const QSet<QString> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
                if (!items[k].group && items[k].tok.t == T::Ident && aggregates.contains(items[k].tok.up)
                    && items[k + 1].group && !(k + 2 < items.size() && isKw(items[k + 2], "OVER")))
                    grouped = true;
            }
            if (grouped)
                unsupported(QStringLiteral("ROWNUM with grouping"));
            where = whereRest.empty() ? nullptr : &whereRest;
        }
    }
    QString whereText;
    bool whereDone = false;
    QString fromText;
    if (from) {
        if (from->empty())
            fail(903, QStringLiteral("invalid table name"), sql_);
        // The WHERE goes along because conditions marked (+) move from it into the joins;
        // whereText receives what is left. That may be empty, and then no WHERE is written.
        fromText = fromClause(*from, where, whereText);
        whereDone = true;
    }
    // selectItems() needs the translated FROM for its probes, so the FROM comes first although it
    // is written second. Parameters are numbered in that order too: "SELECT :A FROM T WHERE X =
    // :B" gives params [B, A]. The old value is restored for the query around this one.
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
            // HAVING is a condition and takes the same path as WHERE; the others are lists, whose
            // commas and words such as DESC expr() passes through.
            const Expr body = c.kw == QLatin1String("HAVING") ? cond(c.body) : expr(c.body);
            out += QLatin1Char(' ') + c.kw + QLatin1Char(' ') + body.text;
        }
        if (c.kw == QLatin1String("FOR UPDATE")) {
            // The limit has to stand before the locking clause. Taking it out of the variable at
            // the same time keeps it from being written again after the loop.
            if (!limit.isEmpty())
                out += QStringLiteral(" LIMIT ") + std::exchange(limit, QString());
            const bool nowait = c.body.size() == 1 && isKw(c.body[0], "NOWAIT");
            if (!c.body.empty() && !nowait)
                unsupported(QStringLiteral("FOR UPDATE OF"));
            out += forUpdate(nowait);
        }
    }
    if (!limit.isEmpty())
        out += QStringLiteral(" LIMIT ") + limit;
    return out;
}

QString Writer::selectItems(const Seq& body)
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
        // "A B" has the alias B, because A completes an operand. In "A + B" the node before the
        // last is an operator and in "T.A" it is a dot, so neither has an alias. A single name is
        // the item itself.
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
        // Names at the even places and dots at the odd ones, as in A or T.A. The odd length asked
        // for below rules out a trailing dot.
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
            // The shape alone does not prove a column: SYSDATE, SEQ.NEXTVAL or a function without
            // arguments looks the same. A known kind, a parenthesis or NULL in the result gives it
            // away, and it then gets Oracle's name like other computed items.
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
        // "T.*" lands here because its star is an operator and not a name. It stands for many
        // columns, so it cannot be given an alias.
        if (e.text.endsWith(QLatin1String(".*")) && !hasAlias) {
            out << e.text;
            continue;
        }
        const QString name = hasAlias ? alias : oracleExprName(item);
        // Lets the driver look up the column behind a computed item. "SELECT TRUNC(D) FROM T"
        // records the name TRUNC(D), the column D, the translated FROM and Float, the kind used if
        // the lookup tells nothing.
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
QString Writer::tableRef(const Seq& item, bool dmlTarget, QString* aliasOut)
{
    if (item.empty())
        fail(903, QStringLiteral("invalid table name"), sql_);
    size_t i = 0;
    QString table;
    QString bare;
    if (item[0].group) {
        // Parentheses in a FROM must hold a query; a table or join written in them is refused.
        if (item[0].kids.empty() || !(isKw(item[0].kids[0], "SELECT") || isKw(item[0].kids[0], "WITH")))
            fail(903, QStringLiteral("invalid table name"), sql_);
        table = QLatin1Char('(') + query(item[0].kids) + QLatin1Char(')');
        i = 1;
        // With no alias written, the target supplies one or leaves it empty. The test has to look
        // at the position, as the alias itself is read further down.
        if (i == item.size())
            bare = subqueryAlias();
    } else if (!item[0].group && (item[0].tok.t == T::Ident || item[0].tok.t == T::QIdent)) {
        QStringList names{nameOf(item[0].tok)};
        i = 1;
        while (i + 1 < item.size() && !item[i].group && item[i].tok.t == T::Dot
               && !item[i + 1].group && (item[i + 1].tok.t == T::Ident || item[i + 1].tok.t == T::QIdent)) {
            names << nameOf(item[i + 1].tok);
            i += 2;
        }
        // Just the bare unquoted word is Oracle's one-row table; a quoted or schema-qualified DUAL
        // is handled as an ordinary name.
        if (names.size() == 1 && names[0] == QLatin1String("DUAL") && item[0].tok.t == T::Ident) {
            table = dual();
            bare = QStringLiteral("DUAL");
        } else if (names.size() == 2 && Catalog::instance().isSchema(names[0])) {
            table = tableName(names[0], names[1]);
            bare = names[1];
            if (dmlTarget)
                tr_.target = names.join(QLatin1Char('.'));
        } else if (names.size() == 1) {
            table = quoteId(names[0]);
            if (dmlTarget)
                tr_.target = names[0];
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
    // Whatever is left after the optional alias, as the second name in "T A B", is an error and is
    // not dropped silently.
    if (i != item.size())
        fail(933, QStringLiteral("SQL command not properly ended"), sql_);
    if (alias.isEmpty())
        alias = bare;
    // fromClause() matches this name against the qualifiers of the (+) marks, so it must be the
    // one under which columns refer to the table.
    if (aliasOut)
        *aliasOut = alias;
    if (alias.isEmpty())
        return table;
    return table + QStringLiteral(" AS ") + quoteId(alias);
}

// True when every column of a condition is qualified by a name outside
// `inner` (two-part references only), and it holds no subquery, outer-join
// mark or unqualified name: its value then depends on the outer row alone.
static bool refersOutsideOnly(const Seq& s, const QSet<QString>& inner, bool& sawColumn)
{
    // For a condition such as "O.STATE = 2" with inner = {I} the result is true and sawColumn is
    // set. "1 = 1" is also true but leaves sawColumn unset, which lets the caller skip constants.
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
        // The two flags place a name in its chain. In O.STATE the O has just a dot after it and is
        // compared with inner, while STATE has just one before it and is skipped. In S.T.C the T
        // has both, which ends the search with false.
        const bool afterDot = i > 0 && !s[i - 1].group && s[i - 1].tok.t == T::Dot;
        const bool beforeDot = i + 1 < s.size() && !s[i + 1].group && s[i + 1].tok.t == T::Dot;
        if (afterDot && !beforeDot)
            continue;  // the column of a qualified reference
        // The name of a function is no column. Its arguments are in the next node, which the
        // recursion above checks.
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
static std::vector<Seq> outerConditionsOfExists(const Seq& c)
{
    // Two nodes are required, so "NOT EXISTS (...)" does not match. That matters: a false outer
    // condition empties the subquery and makes NOT EXISTS true, so repeating the condition beside
    // it would lose rows.
    if (c.size() != 2 || !isKw(c[0], "EXISTS") || !c[1].group)
        return {};
    const Seq& q = c[1].kids;
    if (q.empty() || !isKw(q[0], "SELECT"))
        return {};
    // Zero can stand for "not found", since index 0 is the SELECT itself. The check after the loop
    // also turns away a query without WHERE or with an empty FROM list.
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

QString Writer::fromClause(const Seq& from, const Seq* where, QString& whereOut)
{
    // ANSI joins: emit table references and ON conditions.
    bool ansi = false;
    for (const Node& n : from)
        if (isKw(n, "JOIN"))
            ansi = true;
    // As soon as one JOIN appears, the FROM is emitted in source order and the WHERE is translated
    // whole, with nothing moved between the two.
    if (ansi) {
        QStringList out;
        Seq ref;
        size_t i = 0;
        // ref gathers the nodes of one table reference until a join word, a comma or ON ends it.
        // Between the two words of "LEFT JOIN" it is empty, and nothing is emitted.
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
                // The condition runs to the next join word or top-level comma, so in "JOIN B ON
                // A.X = B.X LEFT JOIN C" it stops before LEFT. Commas within parentheses are
                // inside a group and do not end it.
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
        // While this is set, nameChain() reports the qualifier of each (+) it meets. Under a
        // top-level OR it is null and a (+) is an error, because the condition could not be moved
        // as a whole into one join.
        outerSink_ = topOr ? nullptr : &outer;
        Expr e = cond(c);
        outerSink_ = nullptr;
        if (outer.empty()) {
            whereParts.push_back(e.text);
            // Repeats outer-only conditions of an EXISTS next to it. The EXISTS text still
            // contains them, so the result stays the same.
            if (!topOr)
                for (const Seq& h : outerConditionsOfExists(c))
                    whereParts.push_back(cond(h).text);
            continue;
        }
        // One condition may carry several marks as long as they name the same table; "A.X(+) =
        // B.Y(+)" names two.
        for (const QString& a : outer)
            if (a != outer[0])
                fail(1468, QStringLiteral("a predicate may reference only one outer-joined table"), sql_);
        // Conditions on the same table share one join: "A.ID = B.ID(+) AND B.K(+) = 1" ends as a
        // single LEFT JOIN of B with both of them in its ON.
        auto it = std::find_if(onParts.begin(), onParts.end(), [&](auto& p) { return p.first == outer[0]; });
        if (it == onParts.end())
            onParts.push_back({outer[0], {e.text}});
        else
            it->second << e.text;
    }
    // Splits the tables into plain and outer-joined ones. "FROM A, B WHERE A.ID = B.ID(+) AND A.X
    // = 1" gives inner = [A], one LEFT JOIN of B, and "A.X = 1" as the WHERE. Plain tables come
    // first because the ON conditions refer to them.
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
    // A mark whose qualifier matches no table of this FROM would lose its condition without a
    // trace, so it is an error.
    for (const auto& p : onParts) {
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.alias == p.first; });
        if (!known)
            fail(904, QStringLiteral("\"%1\": invalid identifier").arg(p.first), sql_);
    }
    // If every table is marked, there is none left to join them to.
    if (inner.isEmpty())
        fail(1417, QStringLiteral("a table may be outer joined to at most one other table"), sql_);
    QStringList w;
    // With several parts each is put in parentheses before they are joined by AND; a single one
    // needs none, even if it is a whole OR condition.
    for (const QString& p : whereParts)
        w << (whereParts.size() > 1 ? QLatin1Char('(') + p + QLatin1Char(')') : p);
    whereOut = w.join(QLatin1String(" AND "));
    // In standard SQL a JOIN binds tighter than a comma: in "A, B LEFT JOIN C ON ..." the
    // condition could not refer to A. Once there are joins, the target therefore chooses the
    // separator.
    return inner.join(joins.isEmpty() ? QStringLiteral(", ") : innerJoinSeparator()) + joins.join(QString());
}

// ---------------------------------------------------------------------------
// DML

QString Writer::dml(const Seq& s)
{
    const QString verb = s[0].tok.up;
    size_t i = 1;
    // Returns the first top-level position of one of the words, or s.size() when none is there, so
    // a slice up to the result covers the rest of the statement. A WHERE inside a subquery is not
    // seen.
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
        // The true makes tableRef() record the table in tr_.target; the tables of a FROM are
        // passed with false and leave it alone.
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
        // The assignments need no parsing of their own: expr() translates the operands and passes
        // "=" and the commas through.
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
    // The table and its alias end at the first group, VALUES or SELECT.
    size_t j = i;
    while (j < s.size() && !s[j].group && !isKw(s[j], "VALUES") && !isKw(s[j], "SELECT"))
        ++j;
    QString out = QStringLiteral("INSERT INTO ") + tableRef(slice(s, i, j), true);
    if (j < s.size() && s[j].group) {
        QStringList cols;
        // The column list takes bare names; for a qualified "T.A" just the A is written.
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
        // Exactly one group may follow VALUES and it must end the statement, so a RETURNING clause
        // is refused here.
        if (j + 2 != s.size() || !s[j + 1].group)
            fail(933, QStringLiteral("SQL command not properly ended"), sql_);
        out += QStringLiteral(" VALUES (") + expr(s[j + 1].kids).text + QLatin1Char(')');
        return out;
    }
    if (j < s.size() && isKw(s[j], "SELECT"))
        return out + QLatin1Char(' ') + query(slice(s, j, s.size()));
    // A query in parentheses after the column list is written without them, provided that nothing
    // follows it.
    if (j < s.size() && s[j].group && !s[j].kids.empty() && isKw(s[j].kids[0], "SELECT") && j + 1 == s.size())
        return out + QLatin1Char(' ') + query(s[j].kids);
    fail(926, QStringLiteral("missing VALUES keyword"), sql_);
}

// The text is stored once the whole tree is translated, but params, probes and kind are filled on
// the way. After an error tr_ is therefore half filled and must not be used.
void Writer::write(const Seq& s) { tr_.sql = statement(s); }

QString Writer::statement(const Seq& s)
{
    // The sequence must not be empty, as its first node is read without a check. A leading group
    // is a query such as "(SELECT ...) UNION ...", and selectPart() refuses it if no SELECT is
    // inside.
    const Node& first = s[0];
    if (isKw(first, "SELECT") || isKw(first, "WITH") || first.group) {
        tr_.kind = Translation::Kind::Query;
        return query(s);
    }
    if (isKw(first, "DELETE") || isKw(first, "UPDATE") || isKw(first, "INSERT"))
        return dml(s);
    fail(900, QStringLiteral("invalid SQL statement"), sql_);
}

}  // namespace db::sql
