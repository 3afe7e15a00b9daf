/*
 * Builds the SQL that decides who may read and change the host tables on PostgreSQL, and keeps the
 * clerk accounts that SQL relies on. Rights come in layers: grants to one shared role, row
 * policies that follow the user's company grants, and a trigger that checks the insert, update and
 * delete flags. The statement builders only return text for a caller to run in order, while the
 * remaining functions talk to the server through libpq. Role names are looked up in lower case and
 * application users in upper case, so each function converts the case before it compares or stores
 * a name.
 */
#include "hostdb/ServerRights.h"

#include "hostdb/Packages.h"
#include "platform/db/postgresql/PgDriver.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <memory>
#include <stdexcept>

namespace hostdb {

// Placed unquoted in the GRANT and CREATE ROLE texts and quoted as a literal in the pg_roles
// lookups. It must therefore stay a plain lower-case name, or the two forms would mean different
// roles.
const char* const kServerUserRole = "zuvra_user";

namespace {

// A schema absent from this list gets no USAGE or SELECT for the role from serverRightsStatements.
const char* const kHostSchemas[] = {"ZUVRA", "ZUVRA_FIN", "ZUVRA_MAT", "ZUVRA_VEN", "ZUVRA_FIS", "ZUVRA_PEC"};

// Tables the module and the host routines write: the bulletins and their
// certificates, lines and statements, the accounting postings of a
// generation and their reasons.
const char* const kWritten[] = {
    "ZUVRA_PEC.BOLETIM_ABATE",           "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO",
    "ZUVRA_PEC.REL_BOLETIM_ABATE",       "ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS",
    "ZUVRA_FIS.LANCAMENTO_CONTABIL",     "ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO",
};

// Tables whose rows belong to a company (column CODIGO_EMPRESA).
const char* const kOfCompany[] = {
    "ZUVRA_FIS.EMPRESA",           "ZUVRA_MAT.NOTA_ENTRADA",        "ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO",
    "ZUVRA_FIS.CONTA_CONTABIL_ESPECIE", "ZUVRA_FIS.LANCAMENTO_CONTABIL", "ZUVRA_PEC.PARAMETROS",
    "ZUVRA_PEC.ORDEM_COMPRA_GADO", "ZUVRA_PEC.BOLETIM_ABATE",
};

// Tables whose rows belong to a bulletin (column ID_BOLETIM_ABATE).
const char* const kOfBulletin[] = {
    "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO", "ZUVRA_PEC.REL_BOLETIM_ABATE", "ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS"};

// Tables whose rows a login adds, changes or removes only as its permission
// flags for the bulletin program allow, and what the refusal calls them.
struct Guarded {
    const char* table;
    // Becomes the trigger's argument inside single quotes, so the text must not contain an
    // apostrophe.
    const char* what;
};
// The words end the trigger's message: a refused DELETE on the first table by user MARIA reads
// "ORA-20031: O usuário MARIA não tem permissão para excluir boletins de abate."
const Guarded kGuarded[] = {
    {"ZUVRA_PEC.BOLETIM_ABATE", "boletins de abate"},
    {"ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO", "certificados de boletins de abate"},
    {"ZUVRA_PEC.REL_BOLETIM_ABATE", "linhas de boletins de abate"},
    {"ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS", "linhas de demonstrativos de ICMS"},
};

// Splits at the first dot and quotes both halves, so ZUVRA_PEC.BOLETIM_ABATE becomes
// "ZUVRA_PEC"."BOLETIM_ABATE". Quoted whole, it would name a single table with a dot in its name.
// The input must contain a dot.
QString q(const char* dotted)
{
    const QString t = QString::fromLatin1(dotted);
    const int dot = t.indexOf(QLatin1Char('.'));
    return QStringLiteral("\"%1\".\"%2\"").arg(t.left(dot), t.mid(dot + 1));
}

// The companies the session's user (active) is granted.
const char* const kGrantedCompanies =
    R"(SELECT G."CODIGO_EMPRESA" FROM "ZUVRA"."USUARIO_EMPRESA" G
         JOIN "ZUVRA"."USUARIO" U ON U."USUARIO" = G."USUARIO" AND U."ATIVO" = 1
        WHERE G."USUARIO" = "ZUVRA"."USUARIO_SESSAO"())";

// Lets a PGresult be freed on every way out, including when exec throws with the result still in
// hand.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Runs one statement with text parameters bound as $1, $2 and so on; the server infers their
// types. A null QByteArray is sent as SQL NULL, while an empty but non-null one is sent as an
// empty string.
Result exec(PGconn* pg, const QString& sql, const QList<QByteArray>& args = {})
{
    // Holds bare pointers into the buffers of args, which must stay alive and unchanged until
    // PQexecParams returns.
    std::vector<const char*> values;
    for (const QByteArray& a : args)
        values.push_back(a.isNull() ? nullptr : a.constData());
    const QByteArray text = sql.toUtf8();
    Result r(PQexecParams(pg, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    const ExecStatusType st = PQresultStatus(r.get());
    // Commands and queries both pass through here, so either success status is accepted. A null
    // result reports a fatal status and ends in the throw as well.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed().toStdString());
    return r;
}

// Quotes a name for statements such as CREATE ROLE and GRANT, which cannot take it as a bound
// parameter. libpq allocates the escaped text, so it is copied before PQfreemem releases it.
QString identifier(PGconn* pg, const QString& name)
{
    const QByteArray n = name.toUtf8();
    char* e = PQescapeIdentifier(pg, n.constData(), size_t(n.size()));
    if (!e)
        throw std::runtime_error(PQerrorMessage(pg));
    const QString out = QString::fromUtf8(e);
    PQfreemem(e);
    return out;
}

}  // namespace

// The order matters: the role must exist before it is granted anything, and the trigger function
// before the triggers that call it. Policies and triggers are dropped before they are created,
// because creating one under an existing name fails.
QStringList serverRightsStatements()
{
    const QString role = QString::fromLatin1(kServerUserRole);
    QStringList out;
    // Roles belong to the whole server: another database's creation may be
    // making the same one at once (the loser finds it made).
    out << QStringLiteral(R"(DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN
    CREATE ROLE %1 NOLOGIN;
  END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
  NULL;
END $$)").arg(role);
    // Nothing to anyone directly; reading, sequences and functions to the role.
    for (const char* s : kHostSchemas) {
        const QString schema = QStringLiteral("\"%1\"").arg(QLatin1String(s));
        // ALL TABLES, ALL SEQUENCES and ALL FUNCTIONS cover only what exists when the statement
        // runs; later objects need another run. The SELECT grant also takes in the password and
        // session row tables, so the REVOKE that withdraws them must stay after this loop.
        out << QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(schema)
            << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role)
            << QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM PUBLIC").arg(schema)
            << QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role)
            << QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM PUBLIC").arg(schema)
            << QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, role)
            << QStringLiteral("REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %1 FROM PUBLIC").arg(schema)
            << QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO %2").arg(schema, role);
    }
    // The role passwords of the embedded file are no business of a login;
    // the session parameters are reached through the view of one's own.
    out << QStringLiteral(R"(REVOKE ALL ON "ZUVRA"."ROLE_SENHA", "ZUVRA"."ZUVRA_SESSION_ROWS" FROM %1)").arg(role)
        << QStringLiteral(R"(GRANT INSERT, UPDATE, DELETE ON "ZUVRA"."ZUVRA_SESSION" TO %1)").arg(role);
    // The schema loop gave the role SELECT only, so a table the module starts writing to has to be
    // added to kWritten.
    for (const char* t : kWritten)
        out << QStringLiteral("GRANT INSERT, UPDATE, DELETE ON %1 TO %2").arg(q(t), role);

    // Rows of the companies the user is granted only (the owner, who owns
    // the tables, is not subject to the policies).
    for (const char* t : kOfCompany)
        out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(q(t))
            << QStringLiteral("DROP POLICY IF EXISTS zuvra_empresa ON %1").arg(q(t))
            << QStringLiteral(R"(CREATE POLICY zuvra_empresa ON %1 USING ("CODIGO_EMPRESA" IN (%2)) WITH CHECK ("CODIGO_EMPRESA" IN (%2)))")
                   .arg(q(t), QLatin1String(kGrantedCompanies));
    // A bulletin's rows go with the bulletin, which the policy above hides.
    for (const char* t : kOfBulletin) {
        // The column is qualified with its own table because the subquery below reads
        // BOLETIM_ABATE, which has a column of the same name. Unqualified, it would bind to B and
        // compare B with itself, making the condition true for any bulletin.
        const QString own = QStringLiteral("%1.\"ID_BOLETIM_ABATE\"").arg(q(t));
        const QString visible = QStringLiteral(
            R"(EXISTS (SELECT 1 FROM "ZUVRA_PEC"."BOLETIM_ABATE" B WHERE B."ID_BOLETIM_ABATE" = %1))").arg(own);
        // USING filters the rows a login can see, update or delete, and WITH CHECK applies the
        // same test to rows it writes. A bulletin must therefore exist and be visible before its
        // lines are inserted.
        out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(q(t))
            << QStringLiteral("DROP POLICY IF EXISTS zuvra_empresa ON %1").arg(q(t))
            << QStringLiteral("CREATE POLICY zuvra_empresa ON %1 USING (%2) WITH CHECK (%2)").arg(q(t), visible);
    }

    // The permission flags of the bulletin program, checked per row written
    // (a statement that touches no row is not refused). The owner's session
    // acts for any user and is not checked; nor are the writes of the
    // owner's own functions (the staging a printout runs for any login that
    // sees the bulletin), which check their caller themselves.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA"."VERIFICA_PERMISSAO"()
RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog AS $fn$
DECLARE
  livre boolean;
  negado numeric;
  acao text;
BEGIN
  SELECT pg_has_role(session_user, N.nspowner, 'MEMBER') OR pg_has_role(current_user, N.nspowner, 'MEMBER')
    INTO livre FROM pg_namespace N WHERE N.nspname = 'ZUVRA';
  IF NOT COALESCE(livre, false) THEN
    IF TG_OP = 'INSERT' THEN
      negado := "ZUVRA"."PKG_ZUVRA.GET_NO_INSERT"();
      acao := 'incluir';
    ELSIF TG_OP = 'UPDATE' THEN
      negado := "ZUVRA"."PKG_ZUVRA.GET_NO_UPDATE"();
      acao := 'alterar';
    ELSE
      negado := "ZUVRA"."PKG_ZUVRA.GET_NO_DELETE"();
      acao := 'excluir';
    END IF;
    IF negado IS DISTINCT FROM 0 THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = format(
        'ORA-20031: O usuário %s não tem permissão para %s %s.',
        COALESCE("ZUVRA"."USUARIO_SESSAO"(), upper(session_user)), acao, TG_ARGV[0]);
    END IF;
  END IF;
  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$fn$)");
    // The trigger fires before each row, and the function lets it through only when the flag is
    // exactly 0, so a null flag refuses too. It returns OLD for a DELETE because NEW is null
    // there, and a null result would silently skip the row.
    for (const Guarded& g : kGuarded)
        out << QStringLiteral("DROP TRIGGER IF EXISTS zuvra_permissao ON %1").arg(q(g.table))
            << QStringLiteral(R"(CREATE TRIGGER zuvra_permissao BEFORE INSERT OR UPDATE OR DELETE ON %1
FOR EACH ROW EXECUTE FUNCTION "ZUVRA"."VERIFICA_PERMISSAO"('%2'))")
                   .arg(q(g.table), QString::fromUtf8(g.what));
    return out;
}

QString serverDemoLoginsStatement()
{
    return QStringLiteral(R"(DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT lower("USUARIO") AS nome FROM "ZUVRA"."USUARIO" ORDER BY 1 LOOP
    BEGIN
      IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r.nome) THEN
        EXECUTE format('CREATE ROLE %I LOGIN', r.nome);
      END IF;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
    BEGIN
      IF NOT pg_has_role(r.nome, '%1', 'MEMBER') THEN
        EXECUTE format('GRANT %1 TO %I', r.nome);
      END IF;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
  END LOOP;
END $$)")
        .arg(QLatin1String(kServerUserRole));
}

void addServerUser(const QString& address, const ServerUser& user)
{
    // One letter plus up to 29 further characters gives the limit of 30 stated in the message.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,29}$"));
    if (!plain.match(user.login).hasMatch())
        throw std::runtime_error(QStringLiteral("nome de usuário inválido: \"%1\" (letras, dígitos e _, até 30, "
                                                "começando por uma letra)")
                                     .arg(user.login)
                                     .toStdString());
    auto conn = db::postgresql::connect(address);
    PGconn* pg = static_cast<PGconn*>(conn->nativeHandle());
    // One login yields two spellings: "Maria" is stored as user MARIA and becomes the server role
    // maria.
    const QByteArray usuario = user.login.toUpper().toUtf8();
    const QString login = identifier(pg, user.login.toLower());
    // PostgreSQL creates and grants roles transactionally, so a later failure, such as an unknown
    // company, also takes back a login just made.
    exec(pg, QStringLiteral("BEGIN"));
    // Repeating a GRANT the login already holds may raise a notice, which this keeps quiet until
    // the transaction ends.
    exec(pg, QStringLiteral("SET LOCAL client_min_messages = warning"));
    try {
        if (PQntuples(exec(pg, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"),
                           {user.login.toLower().toUtf8()}).get()) == 0)
            exec(pg, QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
        exec(pg, QStringLiteral("GRANT %1 TO %2").arg(QLatin1String(kServerUserRole), login));
        // Sets ATIVO back to 1 for an existing user; the company policies ignore grants of
        // inactive users. A blank name is bound as NULL, so COALESCE falls back to the stored one.
        exec(pg, QStringLiteral(R"(INSERT INTO "ZUVRA"."USUARIO" ("USUARIO", "NOME", "ATIVO") VALUES ($1, $2, 1)
                                   ON CONFLICT ("USUARIO") DO UPDATE
                                   SET "ATIVO" = 1, "NOME" = COALESCE(EXCLUDED."NOME", "USUARIO"."NOME"))"),
             {usuario, user.nome.trimmed().isEmpty() ? QByteArray() : user.nome.trimmed().toUtf8()});
        // All three flags are overwritten on conflict, so a caller must pass the full set and not
        // just the one that changes. With only noDelete set, the row ends as 0, 0, 1.
        exec(pg, QStringLiteral(R"(INSERT INTO "ZUVRA"."PERMISSAO_USUARIO" ("USUARIO", "PROGRAMA", "NO_INSERT", "NO_UPDATE", "NO_DELETE")
                                   VALUES ($1, $2, $3, $4, $5)
                                   ON CONFLICT ("USUARIO", "PROGRAMA") DO UPDATE
                                   SET "NO_INSERT" = EXCLUDED."NO_INSERT", "NO_UPDATE" = EXCLUDED."NO_UPDATE",
                                       "NO_DELETE" = EXCLUDED."NO_DELETE")"),
             {usuario, QByteArray::number(kProgramaBoletim), user.noInsert ? "1" : "0", user.noUpdate ? "1" : "0",
              user.noDelete ? "1" : "0"});
        for (double e : user.empresas) {
            // Fifteen digits keep codes intact: 1234567 stays "1234567", where the default of six
            // digits would give "1.23457e+06".
            const QByteArray code = QByteArray::number(e, 'g', 15);
            if (PQntuples(exec(pg, QStringLiteral(R"(SELECT 1 FROM "ZUVRA_FIS"."EMPRESA" WHERE "CODIGO_EMPRESA" = $1)"),
                               {code}).get()) == 0)
                throw std::runtime_error(QStringLiteral("a empresa %1 não existe").arg(QString::fromLatin1(code)).toStdString());
            exec(pg, QStringLiteral(R"(INSERT INTO "ZUVRA"."USUARIO_EMPRESA" ("USUARIO", "CODIGO_EMPRESA") VALUES ($1, $2)
                                       ON CONFLICT DO NOTHING)"),
                 {usuario, code});
        }
        exec(pg, QStringLiteral("COMMIT"));
    } catch (...) {
        // Sent directly and not through exec, so a failing ROLLBACK cannot replace the exception
        // being rethrown.
        PQclear(PQexec(pg, "ROLLBACK"));
        throw;
    }
}

bool isServerSession(db::Connection& c)
{
    return db::postgresql::attachHandle(c.nativeHandle()) != nullptr;
}

// Casts the native handle straight to PGconn, so the connection must be a server session. A failed
// query also gives an empty string, which callers cannot tell from a login that is no user.
QString serverSessionUser(db::Connection& c)
{
    PGconn* pg = static_cast<PGconn*>(c.nativeHandle());
    Result r(PQexec(pg, R"(SELECT "ZUVRA"."USUARIO_SESSAO"())"));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
        return {};
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0)).trimmed().toUpper();
}

// Only tests membership and leaves the session's current role unchanged. It needs a server
// session, like serverSessionUser. Input "Zuvra_User " is looked up as zuvra_user and reported as
// ZUVRA_USER.
void checkServerRole(db::Connection& c, const QString& role)
{
    PGconn* pg = static_cast<PGconn*>(c.nativeHandle());
    const QByteArray name = role.trimmed().toLower().toUtf8();
    const char* values[] = {name.constData()};
    Result r(PQexecParams(pg, "SELECT pg_has_role(session_user, oid, 'MEMBER') FROM pg_roles WHERE rolname = $1", 1,
                          nullptr, values, nullptr, nullptr, 0));
    // An unknown role gives no row and a failed query no tuples, and both count as not granted.
    // The value is read only after the row count is confirmed; "t" is the text form of true.
    const bool granted = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1
                         && QByteArray(PQgetvalue(r.get(), 0, 0)) == "t";
    if (!granted)
        throw db::DbError(1924, QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(role.trimmed().toUpper()));
}

}  // namespace hostdb
