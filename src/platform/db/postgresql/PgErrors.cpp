// The server's errors in the Oracle words the module and its error dialog
// react to.

#include "platform/db/postgresql/PgErrors.h"

#include "platform/format/Messages.h"

#include <QRegularExpression>

namespace db::postgresql {

// Pads the code to five digits, so 942 gives "ORA-00942: ...", the shape the pattern in mapError
// looks for. The text goes in last, so a percent sign inside it is not taken for a placeholder.
DbError oraError(int code, const QString& text, const QString& statement)
{
    return DbError(code, QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text), statement);
}

namespace {

QString field(const PGresult* r, int code)
{
    // libpq returns null for a field the server did not send. The empty string that stands for it
    // equals none of the SQLSTATEs tested below.
    const char* f = PQresultErrorField(r, code);
    return f ? QString::fromUtf8(f) : QString();
}

}  // namespace

// The server's error as Oracle words it (the codes the module reacts to).
DbError mapError(const PGresult* r, const QString& fallback, const Translation* tr)
{
    // Only the redacted form of the statement goes into the error, and without a translation it
    // names no statement.
    const QString stmt = tr ? tr->redacted : QString();
    const QString state = r ? field(r, PG_DIAG_SQLSTATE) : QString();
    // Without a result the state stays empty, so the SQLSTATE tests all fail and a non-empty
    // fallback ends at ORA-03113 near the bottom.
    const QString primary = r ? field(r, PG_DIAG_MESSAGE_PRIMARY) : fallback.trimmed();
    const QString schema = r ? field(r, PG_DIAG_SCHEMA_NAME) : QString();
    const QString table = r ? field(r, PG_DIAG_TABLE_NAME) : QString();
    const QString column = r ? field(r, PG_DIAG_COLUMN_NAME) : QString();
    const QString constraint = r ? field(r, PG_DIAG_CONSTRAINT_NAME) : QString();
    auto mk = [&](int code, const QString& text) { return oraError(code, text, stmt); };
    auto named = [&](const QString& name) { return schema.isEmpty() ? name : schema + QLatin1Char('.') + name; };
    // Errors raised by routines in Oracle's words pass through.
    static const QRegularExpression ora(QStringLiteral("^ORA-(\\d{5}): "));
    // Tested before any SQLSTATE, so the routine's own code wins. "ORA-20001: text" yields code
    // 20001 with the message unchanged; going through oraError would put a second prefix in front
    // of it.
    const auto m = ora.match(primary);
    if (m.hasMatch())
        return DbError(m.captured(1).toInt(), primary, stmt, r ? field(r, PG_DIAG_MESSAGE_DETAIL) : QString());
    // Needed because a NOT NULL violation has one SQLSTATE for both inserts and updates. Without a
    // translation it is reported as an insert, ORA-01400.
    const bool update = tr && tr->kind == Translation::Kind::Update;
    if (state == QLatin1String("23505"))
        return mk(1, QStringLiteral("unique constraint (%1) violated").arg(named(constraint)));
    if (state == QLatin1String("23503")) {
        // SQLSTATE 23503 covers both sides of a foreign key, and only the server's wording tells
        // them apart. A text that starts with "update or delete" means the parent row is still
        // referenced; every other text is taken as a missing parent.
        if (primary.startsWith(QLatin1String("update or delete")))
            return mk(2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(named(constraint)));
        return mk(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(named(constraint)));
    }
    if (state == QLatin1String("23502")) {
        // One arg call fills the three names in a single pass, giving "schema"."table"."column"
        // with each part quoted.
        const QString col = QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(schema, table, column);
        return update ? mk(1407, QStringLiteral("cannot update (%1) to NULL").arg(col))
                      : mk(1400, QStringLiteral("cannot insert NULL into (%1)").arg(col));
    }
    if (state == QLatin1String("23514"))
        return mk(2290, QStringLiteral("check constraint (%1) violated").arg(named(constraint)));
    // An unknown schema (3F000) and an unknown table (42P01) share one Oracle error.
    if (state == QLatin1String("42P01") || state == QLatin1String("3F000"))
        return mk(942, QStringLiteral("table or view does not exist"));
    // Covers an unknown column and an unknown function alike; the server's text in the parentheses
    // says which name failed.
    if (state == QLatin1String("42703") || state == QLatin1String("42883"))
        return mk(904, QStringLiteral("invalid identifier (%1)").arg(primary));
    if (state == QLatin1String("22012"))
        return mk(1476, QStringLiteral("divisor is equal to zero"));
    if (state == QLatin1String("25006"))
        return mk(1456, QStringLiteral("may not perform insert/delete/update operation inside a READ ONLY transaction"));
    if (state == QLatin1String("55P03"))
        return mk(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (state == QLatin1String("40P01"))
        return mk(60, QStringLiteral("deadlock detected while waiting for resource"));
    // PostgreSQL uses this state for a statement timeout as well as for a cancel request, so both
    // arrive as ORA-01013.
    if (state == QLatin1String("57014"))
        return mk(1013, QStringLiteral("user requested cancel of current operation"));
    if (state == QLatin1String("22001"))
        return mk(12899, QStringLiteral("value too large for column (%1)").arg(primary));
    if (state == QLatin1String("22003"))
        return mk(1438, QStringLiteral("value larger than specified precision allowed for this column"));
    if (state == QLatin1String("22P02"))
        return mk(1722, QStringLiteral("invalid number"));
    if (state.startsWith(QLatin1String("22007")) || state == QLatin1String("22008"))
        return mk(1861, QStringLiteral("literal does not match format string"));
    if (state == QLatin1String("21000"))
        return mk(1427, QStringLiteral("single-row subquery returns more than one row"));
    if (state == QLatin1String("42702"))
        return mk(918, QStringLiteral("column ambiguously defined"));
    if (state == QLatin1String("42803"))
        return mk(979, QStringLiteral("not a GROUP BY expression"));
    if (state == QLatin1String("42601"))
        return mk(900, QStringLiteral("invalid SQL statement (%1)").arg(primary));
    // A right the server withholds: a table or function not granted, a row
    // of a company the login is not granted (row-level security).
    if (state == QLatin1String("42501"))
        return mk(1031, QStringLiteral("insufficient privileges (%1)").arg(primary));
    // A wrong password and a refused authorization get the same words, so the code does not tell
    // which of the two it was.
    if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
        return mk(1017, QStringLiteral("invalid username/password; logon denied"));
    // The server's disk full or failing: the explanation after the first line.
    if (state == QLatin1String("53100"))
        return DbError(1653, QStringLiteral("ORA-01653: unable to extend table in tablespace (%1)\n%2")
                                 .arg(primary, msg::text(msg::Id::DatabaseDiskFull)), stmt);
    // As with the full disk, the server's text stays on the first line and the explanation follows
    // on the second.
    if (state == QLatin1String("58030"))
        return DbError(1114, QStringLiteral("ORA-01114: IO error writing block to file (%1)\n%2")
                                 .arg(primary, msg::text(msg::Id::DatabaseDiskError)), stmt);
    // The server ended the session (shut down, restarted, or an administrator).
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03") || (!r && !fallback.isEmpty()))
        return mk(3113, QStringLiteral("end-of-file on communication channel (%1)").arg(primary));
    // Anything not mapped above keeps its SQLSTATE and server text in the brackets, so the cause
    // can still be looked up. Both brackets are empty when there is neither a result nor a
    // fallback text.
    return mk(600, QStringLiteral("internal error code, arguments: [%1] [%2]").arg(state, primary));
}

}  // namespace db::postgresql
