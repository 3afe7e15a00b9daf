#include "hostdb/ServerSchema.h"

#include "hostdb/ServerFunctions.h"
#include "hostdb/ServerGeneration.h"
#include "hostdb/ServerRights.h"
#include "hostdb/ServerStaging.h"

#include "platform/db/Driver.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/postgresql/PgDriver.h"
#include "platform/db/postgresql/PgTranslator.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

namespace hostdb {

namespace {

// Runs utility statements (DDL) on the server's own connection (a fault
// point, as the driver's statements are).
void command(db::Connection& conn, const QString& sql)
{
    db::fault::check(db::fault::Point::Statement);
    PGconn* pg = static_cast<PGconn*>(conn.nativeHandle());
    PGresult* r = PQexec(pg, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    const QString error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw db::DbError(600, QStringLiteral("ORA-00600: internal error code, arguments: [%1]").arg(error), sql);
}

// The planner's statistics, after the work is committed: a failure leaves
// them as they were, the database whole.
void analyze(db::Connection& conn)
{
    try {
        command(conn, QStringLiteral("ANALYZE"));
    } catch (const db::DbError&) {
    }
}

bool hasSchema(db::Connection& conn, const QString& name)
{
    PGconn* pg = static_cast<PGconn*>(conn.nativeHandle());
    const QByteArray n = name.toUtf8();
    const char* values[] = {n.constData()};
    PGresult* r = PQexecParams(pg, "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr, values, nullptr, nullptr, 0);
    const bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    PQclear(r);
    return found;
}

QString tableOf(const char* ddl)
{
    static const QRegularExpression name(QStringLiteral("CREATE TABLE \"([^\"]+)\""));
    return name.match(QString::fromUtf8(ddl)).captured(1);
}

db::ParamType paramTypeOf(db::FieldKind k)
{
    switch (k) {
    case db::FieldKind::DateTime: return db::ParamType::DateTime;
    case db::FieldKind::Float: case db::FieldKind::Integer: return db::ParamType::Float;
    case db::FieldKind::Blob: return db::ParamType::Blob;
    default: return db::ParamType::String;
    }
}

// Copies every row of a table from the file to the server.
void copyTable(db::Connection& from, db::Connection& to, const QString& table)
{
    auto c = from.open(QStringLiteral("SELECT * FROM ") + table, {});
    QStringList names, marks;
    for (size_t i = 0; i < c->columns().size(); ++i) {
        names << QLatin1Char('"') + c->columns()[i].name + QLatin1Char('"');
        marks << QStringLiteral(":%1").arg(i + 1);
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    std::vector<db::BoundParam> params(c->columns().size());
    for (size_t i = 0; i < params.size(); ++i) {
        params[i].name = QString::number(i + 1);
        params[i].type = paramTypeOf(c->columns()[i].kind);
    }
    while (c->next()) {
        for (size_t i = 0; i < params.size(); ++i)
            params[i].value = c->value(int(i));
        to.execute(insert, params);
    }
}

// The server's own objects over the host's tables, each statement able to run
// again over a database that has them (an older database gets what it lacks):
// - the functions queries call per row, and the host routines the server
//   runs in one call (generation, removal of postings, both stagings);
// - the session parameters the host leaves for the module: each server
//   session sees and clears its own rows only (a temporary table in the
//   embedded file);
// - the indexes the server alone needs. The day of an invoice is compared as
//   TRUNC(NE.DATA_EMISSAO) = :DATA; the server reads an index on the same
//   expression (the dialect's TRUNC of a timestamp is immutable), where the
//   index on the column itself cannot serve.
QStringList serverObjectStatements()
{
    QStringList out = serverFunctionStatements();
    out << serverStagingStatements();
    out << QStringLiteral(R"(CREATE UNLOGGED TABLE IF NOT EXISTS "ZUVRA"."ZUVRA_SESSION_ROWS" (
            "SID" integer NOT NULL DEFAULT pg_backend_pid(),
            "NAME" varchar(100) NOT NULL,
            "C_VALUE" varchar(4000),
            "N_VALUE" numeric))")
        << QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "ZUVRA_SESSION_ROWS_SID" ON "ZUVRA"."ZUVRA_SESSION_ROWS" ("SID"))")
        << QStringLiteral(R"(CREATE OR REPLACE VIEW "ZUVRA"."ZUVRA_SESSION" AS
            SELECT "NAME", "C_VALUE", "N_VALUE" FROM "ZUVRA"."ZUVRA_SESSION_ROWS" WHERE "SID" = pg_backend_pid())")
        << QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "NOTA_ENTRADA_DIA_EMISSAO" ON "ZUVRA_MAT"."NOTA_ENTRADA" ("ORA"."TRUNC"("DATA_EMISSAO")))");
    // The host routines that run next to the data (one call each).
    out << serverGenerationStatements();
    return out;
}

// The schema version of the host database on the server; -1 when it has none.
int serverVersion(db::Connection& conn)
{
    auto v = conn.open(QStringLiteral("SELECT MAX(VERSAO) FROM ZUVRA.HOSTDB_VERSAO"), {});
    return v->next() && !v->value(0).isNull() ? int(v->value(0).toDouble()) : -1;
}

// The connection to the host database at address; refuses one without it.
std::unique_ptr<db::Connection> connectToHostDatabase(const QString& address)
{
    auto conn = db::postgresql::connectForSetup(address);
    if (!hasSchema(*conn, QStringLiteral("ZUVRA")))
        throw std::runtime_error(QStringLiteral("O banco de dados %1 não contém o esquema ZUVRA.")
                                     .arg(db::postgresql::describeAddress(address))
                                     .toStdString());
    return conn;
}

}  // namespace

namespace {

// A column's reference to another table: "COL" TYPE ... REFERENCES "S.T"("C").
const QRegularExpression& columnReference()
{
    static const QRegularExpression re(QStringLiteral(
        "(\"[A-Z0-9_$#]+\")(\\s+[^\"]*?)\\s*REFERENCES\\s+\"([^\"]+)\"\\s*\\(\\s*(\"[^\"]+\")\\s*\\)"));
    return re;
}

}  // namespace

QStringList serverForeignKeys(const QString& embedded)
{
    static const QRegularExpression table(QStringLiteral("CREATE TABLE \"([^\"]+)\""));
    const QString t = table.match(embedded).captured(1);
    QStringList out;
    auto it = columnReference().globalMatch(embedded);
    while (it.hasNext()) {
        const auto m = it.next();
        out << QStringLiteral("ALTER TABLE %1 ADD FOREIGN KEY (%2) REFERENCES %3 (%4) DEFERRABLE")
                   .arg(db::postgresql::qualifiedName(t), m.captured(1), db::postgresql::qualifiedName(m.captured(3)),
                        m.captured(4));
    }
    return out;
}

QString serverStatement(const QString& embedded)
{
    struct Rule {
        QRegularExpression from;
        QString to;
    };
    static const Rule rules[] = {
        {QRegularExpression(QStringLiteral("\"([A-Z][A-Z0-9_$#]*)\\.([A-Z][A-Z0-9_$#]*)\"")), QStringLiteral("\"\\1\".\"\\2\"")},
        {QRegularExpression(QStringLiteral("\\bNUMBER\\s*\\(")), QStringLiteral("numeric(")},
        {QRegularExpression(QStringLiteral("\\bNUMBER\\b")), QStringLiteral("numeric")},
        {QRegularExpression(QStringLiteral("\\bDATE\\b")), QStringLiteral("timestamp(0)")},
        {QRegularExpression(QStringLiteral("\\bVARCHAR2\\s*\\(")), QStringLiteral("varchar(")},
        {QRegularExpression(QStringLiteral("\\bCLOB\\b")), QStringLiteral("text")},
        {QRegularExpression(QStringLiteral("\\bBLOB\\b")), QStringLiteral("bytea")},
        {QRegularExpression(QStringLiteral("\\bIFNULL\\s*\\(")), QStringLiteral("COALESCE(")},
    };
    QString s = embedded;
    s.replace(columnReference(), QStringLiteral("\\1\\2"));
    for (const Rule& r : rules)
        s.replace(r.from, r.to);
    return s;
}

void createOnServer(const QString& address, const DemoOptions& options)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("Não foi possível criar uma pasta temporária para o banco de dados de demonstração.");
    const QString file = dir.filePath(QStringLiteral("demo.db"));
    create(file, options);

    auto to = db::postgresql::connectForSetup(address);
    if (hasSchema(*to, QStringLiteral("ZUVRA")))
        throw std::runtime_error(QStringLiteral("O banco de dados %1 já contém o esquema ZUVRA; nada foi criado.")
                                     .arg(db::postgresql::describeAddress(address))
                                     .toStdString());
    auto from = db::driver::connect({QStringLiteral("SERVER NAME=") + file});
    const SchemaText text = schemaText();
    QStringList schemas;
    for (const char* t : text.tables) {
        const QString schema = tableOf(t).section(QLatin1Char('.'), 0, 0);
        if (!schemas.contains(schema))
            schemas << schema;
    }
    to->startTransaction();
    try {
        command(*to, QStringLiteral("SET CONSTRAINTS ALL DEFERRED"));
        command(*to, QStringLiteral("SET LOCAL client_min_messages = warning"));
        db::postgresql::installDialect(*to);
        for (const QString& schema : schemas) {
            command(*to, QStringLiteral("CREATE SCHEMA \"%1\"").arg(schema));
            db::Catalog::instance().addSchema(schema);
        }
        for (const char* t : text.tables)
            command(*to, serverStatement(QString::fromUtf8(t)));
        for (const char* t : text.tables)
            for (const QString& fk : serverForeignKeys(QString::fromUtf8(t)))
                command(*to, fk);
        for (const char* i : text.indexes)
            command(*to, serverStatement(QString::fromUtf8(i)));
        // Before the copy: an index cannot be made over rows whose deferred
        // key checks are pending.
        for (const QString& o : serverObjectStatements())
            command(*to, o);
        for (const char* t : text.tables)
            copyTable(*from, *to, tableOf(t));
        // Sequences go on from where the demo left them.
        auto seq = from->open(QStringLiteral("SELECT NAME, LAST_VALUE FROM ORA_SEQUENCES"), {});
        while (seq->next())
            command(*to, QStringLiteral("CREATE SEQUENCE %1 START WITH %2")
                             .arg(db::postgresql::qualifiedName(seq->value(0).toString()))
                             .arg(qint64(seq->value(1).toDouble()) + 1));
        // Rights once every object exists; a login for each demo user. The
        // keys are checked first: a table is not altered under pending checks.
        command(*to, QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE"));
        for (const QString& r : serverRightsStatements())
            command(*to, r);
        command(*to, serverDemoLoginsStatement());
        to->commit();
    } catch (...) {
        to->rollback();
        throw;
    }
    // The planner's statistics of the rows just copied: without them it
    // guesses a handful of rows per table and joins the day's invoices last.
    // The database is whole without them: their failure is not the create's.
    analyze(*to);
}

void upgradeOnServer(const QString& address)
{
    auto conn = connectToHostDatabase(address);
    {
        PGconn* pg = static_cast<PGconn*>(conn->nativeHandle());
        PGresult* r = PQexec(pg, "SELECT pg_has_role(session_user, nspowner, 'MEMBER'), session_user "
                                 "FROM pg_namespace WHERE nspname = 'ZUVRA'");
        const bool owner = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
        const QString login = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                                  ? QString::fromUtf8(PQgetvalue(r, 0, 1)) : QString();
        PQclear(r);
        if (!owner)
            throw std::runtime_error(QStringLiteral("Somente o dono do banco de dados %1 o atualiza (o login %2 não é); "
                                                    "o banco de dados não foi alterado.")
                                         .arg(db::postgresql::describeAddress(address), login)
                                         .toStdString());
    }
    const int version = serverVersion(*conn);
    if (version != kSchemaVersion)
        throw std::runtime_error(QStringLiteral("%1 tem a versão de esquema %2, e este programa conhece a versão %3; "
                                                "o banco de dados não foi alterado.")
                                     .arg(db::postgresql::describeAddress(address))
                                     .arg(version)
                                     .arg(kSchemaVersion)
                                     .toStdString());
    conn->startTransaction();
    try {
        // What is already there is passed over without a notice for each.
        command(*conn, QStringLiteral("SET LOCAL client_min_messages = warning"));
        db::postgresql::installDialect(*conn);
        for (const QString& o : serverObjectStatements())
            command(*conn, o);
        for (const QString& r : serverRightsStatements())
            command(*conn, r);
        conn->commit();
    } catch (...) {
        conn->rollback();
        throw;
    }
    analyze(*conn);
}

std::vector<std::pair<QString, qint64>> serverInfo(const QString& address, int& version)
{
    auto conn = connectToHostDatabase(address);
    version = serverVersion(*conn);
    std::vector<std::pair<QString, qint64>> out;
    for (const char* t : schemaText().tables) {
        const QString table = tableOf(t);
        auto c = conn->open(QStringLiteral("SELECT COUNT(*) FROM ") + table, {});
        out.emplace_back(table, c->next() ? qint64(c->value(0).toDouble()) : 0);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace hostdb
