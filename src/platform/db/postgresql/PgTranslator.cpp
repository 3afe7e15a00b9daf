/*
 * Turns Oracle SQL text into PostgreSQL SQL text by supplying the server-specific pieces of a
 * shared writer. translate() hands the statement to sql::translateWith with PgWriter as the writer
 * type, and PgWriter's overrides return SQL fragments as strings, built from the text and kind of
 * operands that are already written. The small helpers at the top wrap an operand in the cast or
 * conversion that the chosen server function expects. translateCached() puts one static cache in
 * front of translate(). Many fragments call functions in the server's ORA and oracle schemas,
 * which must exist there before such a statement can run.
 */
#include "platform/db/postgresql/PgTranslator.h"

#include "platform/db/sql/Writer.h"

namespace db::postgresql {
namespace {

using namespace db::sql;

QString list(const std::vector<Expr>& a)
{
    QStringList l;
    for (const Expr& e : a)
        l << e.text;
    return l.join(QLatin1String(", "));
}

QString numeric(const Expr& e) { return QStringLiteral("CAST(") + e.text + QStringLiteral(" AS numeric)"); }
QString integer(const Expr& e) { return QStringLiteral("CAST(") + e.text + QStringLiteral(" AS integer)"); }
QString timestamp(const Expr& e) { return QStringLiteral("CAST(") + e.text + QStringLiteral(" AS timestamp)"); }
QString timestamptz(const Expr& e) { return QStringLiteral("CAST(") + e.text + QStringLiteral(" AS timestamptz)"); }
// Takes finished SQL text, not an Expr, because it wraps the results of other calls. timestamp(0)
// leaves whole seconds, the precision of an Oracle DATE.
QString toTimestamp(const QString& text) { return QStringLiteral("CAST(") + text + QStringLiteral(" AS timestamp(0))"); }

// Text as Oracle converts a value to text: numbers without trailing zeros
// (".5", "2026"), text as it is.
QString text(const Expr& e)
{
    if (e.kind == FieldKind::String)
        return e.text;
    // A floating-point operand goes through numeric first, so the text is made from a decimal
    // value and not from the double's own notation.
    if (e.kind == FieldKind::Float)
        return QStringLiteral("\"ORA\".\"TEXT\"(") + numeric(e) + QLatin1Char(')');
    return QStringLiteral("\"ORA\".\"TEXT\"(") + e.text + QLatin1Char(')');
}

// A string result: Oracle has no empty string, it is NULL.
QString nonEmpty(const QString& s) { return QStringLiteral("NULLIF(") + s + QStringLiteral(", '')"); }

class PgWriter : public Writer {
public:
    using Writer::Writer;

protected:
    QString placeholder(int n) const override { return QStringLiteral("$%1").arg(n); }
    QString tableName(const QString& schema, const QString& table) const override
    {
        return quoteId(schema) + QLatin1Char('.') + quoteId(table);
    }
    QString dual() const override { return QStringLiteral("(SELECT CAST('X' AS varchar(1)) AS \"DUMMY\")"); }
    QString nullText() const override { return QStringLiteral("NULL"); }
    // SYSDATE stays the same through a statement, in the session's (the plant's) zone.
    QString sysdate() const override { return QStringLiteral("CAST(statement_timestamp() AS timestamp(0))"); }
    // SESSION_USER has the type name, so it is cast to text before UPPER; Oracle reports user
    // names in upper case.
    QString currentUser() const override { return QStringLiteral("UPPER(CAST(SESSION_USER AS text))"); }
    QString sequence(const QString& name, bool next) const override
    {
        // The quoted name sits inside a string literal, as in nextval('"ZUVRA_PEC"."SEQ_X"'). The
        // inner double quotes keep the server from folding the name to lower case when it parses
        // the literal.
        return (next ? QStringLiteral("nextval(") : QStringLiteral("currval(")) + quoteStr(qualifiedName(name))
            + QLatin1Char(')');
    }
    // Oracle converts a routine's arguments to the types it declares (a
    // number given as text, as a SUBSTR of a column). The host's functions on
    // the server take text and convert it themselves, so every argument
    // reaches them as Oracle's text of it.
    QString catalogCall(const QString& name, const std::vector<Expr>& a) const override
    {
        QStringList l;
        for (const Expr& e : a)
            l << text(e);
        return qualifiedName(name) + QLatin1Char('(') + l.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    bool callsServerProcedures() const override { return true; }
    QString divide(const Expr& a, const Expr& b) const override
    {
        // Both operands become numeric because PostgreSQL divides integers without a fraction: 1 /
        // 2 would give 0 where Oracle gives 0.5.
        return QLatin1Char('(') + numeric(a) + QStringLiteral(" / ") + numeric(b) + QLatin1Char(')');
    }
    QString concatenate(const std::vector<Expr>& parts) const override
    {
        QStringList l;
        for (const Expr& e : parts)
            l << text(e);
        // CONCAT skips NULL arguments, unlike ||, which would make the whole result NULL. If
        // nothing but NULLs went in, CONCAT gives '' and nonEmpty turns that back into NULL.
        return nonEmpty(QStringLiteral("CONCAT(") + l.join(QLatin1String(", ")) + QLatin1Char(')'));
    }
    // CASE with NULL matching NULL; without a default, NULL.
    QString decode(const std::vector<Expr>& a) const override
    {
        QString out = QStringLiteral("(CASE");
        // a[0] is the compared value, followed by search/result pairs. With four arguments, k = 1
        // writes one WHEN from a[1] and a[2], then k = 3 is left over and a[3] becomes the ELSE.
        // With three, k ends at 3 and no ELSE is written. The text of a[0] is repeated in each
        // WHEN.
        size_t k = 1;
        for (; k + 1 < a.size(); k += 2)
            out += QStringLiteral(" WHEN ") + a[0].text + QStringLiteral(" IS NOT DISTINCT FROM ") + a[k].text
                + QStringLiteral(" THEN ") + a[k + 1].text;
        if (k < a.size())
            out += QStringLiteral(" ELSE ") + a[k].text;
        return out + QStringLiteral(" END)");
    }
    // Tries the known function names in turn and returns from the first branch that matches. kind
    // is the kind of the result, while a[i].kind describes an argument; TRUNC and ROUND need both
    // to choose between number and date.
    QString function(const QString& name, const std::vector<Expr>& a, FieldKind kind) const override
    {
        auto call = [](const char* fn, const QStringList& args) {
            return QString::fromLatin1(fn) + QLatin1Char('(') + args.join(QLatin1String(", ")) + QLatin1Char(')');
        };
        const auto N = [&](const char* n) { return name == QLatin1String(n); };
        if (N("TO_CHAR")) {
            // PostgreSQL's to_char has no form without a format, so a date given alone gets
            // 'DD/MM/YYYY'.
            if (a[0].kind == FieldKind::DateTime)
                return nonEmpty(call("to_char", {timestamp(a[0]), a.size() > 1 ? a[1].text : QStringLiteral("'DD/MM/YYYY'")}));
            if (a.size() == 1)
                return text(a[0]);
            if (a[0].kind == FieldKind::Float)
                return nonEmpty(call("to_char", {numeric(a[0]), a[1].text}));
            return nonEmpty(call("to_char", {a[0].text, a[1].text}));
        }
        if (N("TO_DATE"))
            return toTimestamp(call("\"ORA\".\"TO_DATE\"", {text(a[0]), a.size() > 1 ? a[1].text : QStringLiteral("NULL")}));
        // PostgreSQL's to_number requires a format, so the form with one argument goes to the ORA
        // function instead.
        if (N("TO_NUMBER"))
            return a.size() == 1 ? call("\"ORA\".\"TO_NUMBER\"", {text(a[0])}) : call("to_number", {text(a[0]), a[1].text});
        if (N("TRUNC") || N("ROUND")) {
            // This test must come before the date and number branches. The operand stays uncast so
            // that the server can pick the overload from the column's real type; a cast to numeric
            // would fail on a date column.
            if (a[0].kind == FieldKind::Unknown && kind != FieldKind::DateTime) {
                // A column: number or date, as its type says.
                QStringList args{a[0].text};
                if (a.size() > 1)
                    args << integer(a[1]);
                return call(N("TRUNC") ? "\"ORA\".\"TRUNC\"" : "\"ORA\".\"ROUND\"", args);
            }
            if (kind == FieldKind::DateTime) {
                // TRUNC of a date without a format cuts the time of day, which date_trunc does
                // directly. A given format, and ROUND in either form, go to the oracle schema,
                // which takes the format as an argument.
                if (a.size() == 1 && N("TRUNC"))
                    return call("date_trunc", {QStringLiteral("'day'"), timestamp(a[0])});
                QStringList args{timestamp(a[0])};
                if (a.size() > 1)
                    args << a[1].text;
                return toTimestamp(call(N("TRUNC") ? "oracle.trunc" : "oracle.round", args));
            }
            // The numeric cast is needed because PostgreSQL has trunc and round with a digit count
            // for numeric, but not for double precision.
            QStringList args{numeric(a[0])};
            if (a.size() > 1)
                args << integer(a[1]);
            return call(N("TRUNC") ? "trunc" : "round", args);
        }
        if (N("SUBSTR")) {
            QStringList args{text(a[0]), numeric(a[1])};
            if (a.size() > 2)
                args << numeric(a[2]);
            return call("\"ORA\".\"SUBSTR\"", args);
        }
        if (N("INSTR")) {
            // strpos has no start position, so longer forms are refused. For two arguments it
            // agrees with INSTR: positions count from 1, and 0 means not found.
            if (a.size() > 2)
                unsupported(QStringLiteral("INSTR with a position"));
            return call("strpos", {text(a[0]), text(a[1])});
        }
        if (N("LENGTH"))
            return call("length", {text(a[0])});
        // PostgreSQL's replace returns NULL if any argument is NULL, while Oracle takes a NULL or
        // absent replacement as "remove the matches". COALESCE and the '' default give that
        // meaning.
        if (N("REPLACE"))
            return nonEmpty(call("replace", {text(a[0]), text(a[1]),
                                             a.size() > 2 ? QStringLiteral("COALESCE(") + text(a[2]) + QStringLiteral(", '')")
                                                          : QStringLiteral("''")}));
        if (N("TRIM") || N("LTRIM") || N("RTRIM") || N("UPPER") || N("LOWER") || N("INITCAP") || N("LPAD")
            || N("RPAD")) {
            QStringList args{text(a[0])};
            // The second argument of LPAD and RPAD is a length and must be an integer; the other
            // arguments here are passed as text.
            for (size_t k = 1; k < a.size(); ++k)
                args << ((N("LPAD") || N("RPAD")) && k == 1 ? integer(a[k]) : text(a[k]));
            return nonEmpty(name.toLower() + QLatin1Char('(') + args.join(QLatin1String(", ")) + QLatin1Char(')'));
        }
        if (N("MOD"))
            return call("\"ORA\".\"MOD\"", {numeric(a[0]), numeric(a[1])});
        if (N("ABS") || N("SIGN") || N("CEIL") || N("FLOOR") || N("SQRT") || N("POWER")) {
            QStringList args;
            for (const Expr& e : a)
                args << numeric(e);
            return name.toLower() + QLatin1Char('(') + args.join(QLatin1String(", ")) + QLatin1Char(')');
        }
        if (N("ADD_MONTHS"))
            return toTimestamp(call("oracle.add_months", {timestamptz(a[0]), integer(a[1])}));
        if (N("LAST_DAY"))
            return toTimestamp(call("oracle.last_day", {timestamptz(a[0])}));
        if (N("MONTHS_BETWEEN"))
            return call("oracle.months_between", {timestamptz(a[0]), timestamptz(a[1])});
        if (N("GREATEST") || N("LEAST"))
            return name.toLower() + QLatin1Char('(') + list(a) + QLatin1Char(')');
        // Reached when no branch above matched, so an unknown function is reported by name and not
        // passed on to the server.
        unsupported(name);
    }
    // A comma binds looser than JOIN: "A, B LEFT JOIN C ON C.X = A.X" cannot see A.
    QString innerJoinSeparator() const override { return QStringLiteral(" CROSS JOIN "); }
    QString likeOperand(const QString& operand) const override
    {
        // PostgreSQL defines LIKE for text, not for numbers or dates, so the operand is converted
        // to Oracle's text of it first.
        return QStringLiteral("\"ORA\".\"TEXT\"(") + operand + QLatin1Char(')');
    }
    QString forUpdate(bool nowait) const override
    {
        return nowait ? QStringLiteral(" FOR UPDATE NOWAIT") : QStringLiteral(" FOR UPDATE");
    }
    // PostgreSQL wants an alias on every FROM subquery; Oracle's columns of an
    // unaliased one are reached unqualified, so any unused name serves.
    QString subqueryAlias() override { return QStringLiteral("SUBQUERY_%1").arg(++subqueries_); }

private:
    // Incremented before use, so the first alias is SUBQUERY_1 and no number repeats within one
    // writer.
    int subqueries_ = 0;
};

}  // namespace

QString qualifiedName(const QString& dotted)
{
    // Only the first dot separates; later ones stay inside the second quoted name. A name without
    // a dot is quoted alone and is then found through the server's search path.
    const int dot = int(dotted.indexOf(QLatin1Char('.')));
    if (dot < 0)
        return quoteId(dotted);
    return quoteId(dotted.left(dot)) + QLatin1Char('.') + quoteId(dotted.mid(dot + 1));
}

std::shared_ptr<const Translation> translate(const QString& oracleSql)
{
    return sql::translateWith<PgWriter>(oracleSql);
}

std::shared_ptr<const Translation> translateCached(const QString& oracleSql)
{
    // A function-local static is built on the first call, and C++ guarantees that concurrent first
    // calls build it once.
    static sql::TranslationCache cache(&translate);
    return cache.get(oracleSql);
}

}  // namespace db::postgresql
