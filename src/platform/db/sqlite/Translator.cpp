#include "platform/db/sqlite/Translator.h"

#include "platform/db/sql/Writer.h"

namespace db::sqlite {
namespace {

using namespace db::sql;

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

// The embedded database's spelling: SQLite SQL plus the ORA_* functions of
// Functions.cpp; a schema's table is one quoted name "SCHEMA.TABLE".
class SqliteWriter : public Writer {
public:
    using Writer::Writer;

protected:
    QString placeholder(int n) const override { return QStringLiteral("?%1").arg(n); }
    QString tableName(const QString& schema, const QString& table) const override
    {
        return quoteId(schema + QLatin1Char('.') + table);
    }
    QString dual() const override { return QStringLiteral("(SELECT 'X' AS \"DUMMY\")"); }
    QString nullText() const override { return QStringLiteral("NULL"); }
    QString sysdate() const override { return QStringLiteral("ORA_SYSDATE()"); }
    QString currentUser() const override { return QStringLiteral("ORA_USER()"); }
    QString sequence(const QString& name, bool next) const override
    {
        return (next ? QStringLiteral("ORA_NEXTVAL(") : QStringLiteral("ORA_CURRVAL(")) + quoteStr(name)
            + QLatin1Char(')');
    }
    QString catalogCall(const QString& name, const std::vector<Expr>& a) const override
    {
        return mangledFunctionName(name) + QLatin1Char('(') + list(a) + QLatin1Char(')');
    }
    QString divide(const Expr& a, const Expr& b) const override
    {
        return QStringLiteral("ORA_DIV(") + a.text + QStringLiteral(", ") + b.text + QLatin1Char(')');
    }
    QString likeOperand(const QString& operand) const override
    {
        return QStringLiteral("ORA_TO_CHAR(") + operand + QLatin1Char(')');
    }
    QString concatenate(const std::vector<Expr>& parts) const override
    {
        return QStringLiteral("ORA_CONCAT(") + list(parts) + QLatin1Char(')');
    }
    QString decode(const std::vector<Expr>& a) const override
    {
        return QStringLiteral("ORA_DECODE(") + list(a) + QLatin1Char(')');
    }
    QString function(const QString& name, const std::vector<Expr>& a, FieldKind) const override
    {
        static const QHash<QString, QString> plain = {
            {QStringLiteral("ABS"), QStringLiteral("ABS")},   {QStringLiteral("SIGN"), QStringLiteral("SIGN")},
            {QStringLiteral("CEIL"), QStringLiteral("CEIL")}, {QStringLiteral("FLOOR"), QStringLiteral("FLOOR")},
            {QStringLiteral("POWER"), QStringLiteral("POW")}, {QStringLiteral("SQRT"), QStringLiteral("SQRT")},
            {QStringLiteral("GREATEST"), QStringLiteral("MAX")}, {QStringLiteral("LEAST"), QStringLiteral("MIN")},
        };
        QString fn = plain.value(name);
        if (fn.isEmpty())
            fn = name == QLatin1String("TO_CHAR") && a[0].kind == FieldKind::DateTime
                ? QStringLiteral("ORA_TO_CHAR_DATE")
                : QStringLiteral("ORA_") + name;
        return fn + QLatin1Char('(') + list(a) + QLatin1Char(')');
    }
    // SQLite locks the whole database on write: nothing to lock per row.
    QString forUpdate(bool) const override { return {}; }
    void predicate(QStringList& out, std::vector<Operand>& ops) override { boundTruncComparisons(out, ops); }

private:
    static QString list(const std::vector<Expr>& a)
    {
        QStringList l;
        for (const Expr& e : a)
            l << e.text;
        return l.join(QLatin1String(", "));
    }
};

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
    return sql::translateWith<SqliteWriter>(oracleSql);
}

std::shared_ptr<const Translation> translateCached(const QString& oracleSql)
{
    static sql::TranslationCache cache(&translate);
    return cache.get(oracleSql);
}

}  // namespace db::sqlite