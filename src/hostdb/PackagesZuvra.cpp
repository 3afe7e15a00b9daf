// ZUVRA.PKG_ZUVRA (company context, permission flags), ZUVRA.PERMISSAO_EMPRESA,
// ZUVRA.SET_NLS_PARAMETERS, zuvra.pkg_erro.mensagem_erro, the role check and
// what the host says about its session.

#include "hostdb/Packages.h"
#include "hostdb/ServerRights.h"
#include "hostdb/SessionState.h"
#include "hostdb/Statement.h"

#include <QRegularExpression>

namespace hostdb {

namespace {

// Permission flag of the session's user for a program: 1 forbids. Without a
// known, active user, or without a permission row for the program, the
// operation is forbidden.
db::Value permissionFlag(db::Session& s, const db::RoutineArgs& args, const char* column)
{
    const QString user = state::user(s);
    if (user.isEmpty())
        return 1.0;
    const double programa = (!args.empty() && args[0].isValid()) ? args[0].toDouble() : double(kProgramaBoletim);
    Statement st(s.connection(), QStringLiteral(R"(SELECT P.%1 FROM ZUVRA.PERMISSAO_USUARIO P
        JOIN ZUVRA.USUARIO U ON U.USUARIO = P.USUARIO AND U.ATIVO = 1
        WHERE P.USUARIO = :1 AND P.PROGRAMA = :2)")
                                     .arg(QLatin1String(column)));
    st.bind(1, user).bind(2, programa);
    if (!st.next() || st.isNull(0))
        return 1.0;
    return st.real(0) == 1.0 ? 1.0 : 0.0;
}

double companyGranted(db::Session& s, const db::Value& empresa)
{
    const QString user = state::user(s);
    if (user.isEmpty() || !empresa.isValid())
        return 0;
    Statement st(s.connection(), QStringLiteral(R"(SELECT 1 FROM ZUVRA.USUARIO_EMPRESA G
        JOIN ZUVRA.USUARIO U ON U.USUARIO = G.USUARIO AND U.ATIVO = 1
        WHERE G.USUARIO = :1 AND G.CODIGO_EMPRESA = :2)"));
    st.bind(1, user).bind(2, empresa.toDouble());
    return st.next() ? 1 : 0;
}

void registerZuvra()
{
    auto& c = db::Catalog::instance();
    for (const char* schema : {"ZUVRA", "ZUVRA_PEC", "ZUVRA_FIS", "ZUVRA_MAT", "ZUVRA_VEN", "ZUVRA_FIN"})
        c.addSchema(QString::fromLatin1(schema));

    c.addProcedure({QStringLiteral("ZUVRA.PKG_ZUVRA.SET_EMPRESA"), 1, 1, [](db::Session& s, const db::RoutineArgs& a) {
                        s.set(QStringLiteral("EMPRESA"), a[0].isValid() ? db::Value(a[0].toDouble()) : db::Value());
                    }});
    c.addFunction({QStringLiteral("ZUVRA.PKG_ZUVRA.GET_EMPRESA"), 0, 0, db::FieldKind::Float,
                   [](db::Session& s, const db::RoutineArgs&) {
                       const db::Value v = s.get(QStringLiteral("EMPRESA"));
                       return v.isValid() ? db::Value(v.toDouble()) : db::Value();
                   }});
    c.addFunction({QStringLiteral("ZUVRA.PKG_ZUVRA.GET_NO_INSERT"), 0, 1, db::FieldKind::Float,
                   [](db::Session& s, const db::RoutineArgs& a) { return permissionFlag(s, a, "NO_INSERT"); }});
    c.addFunction({QStringLiteral("ZUVRA.PKG_ZUVRA.GET_NO_UPDATE"), 0, 1, db::FieldKind::Float,
                   [](db::Session& s, const db::RoutineArgs& a) { return permissionFlag(s, a, "NO_UPDATE"); }});
    c.addFunction({QStringLiteral("ZUVRA.PKG_ZUVRA.GET_NO_DELETE"), 0, 1, db::FieldKind::Float,
                   [](db::Session& s, const db::RoutineArgs& a) { return permissionFlag(s, a, "NO_DELETE"); }});
    c.addFunction({QStringLiteral("ZUVRA.PERMISSAO_EMPRESA"), 1, 1, db::FieldKind::Float,
                   [](db::Session& s, const db::RoutineArgs& a) {
                       return db::Value(companyGranted(s, a[0]));
                   }});
    // The session's date and number settings of the host's server; the
    // embedded driver already speaks dd/mm/yyyy and decimal comma to the
    // module, so the procedure records them for whoever asks.
    c.addProcedure({QStringLiteral("ZUVRA.SET_NLS_PARAMETERS"), 0, 0, [](db::Session& s, const db::RoutineArgs&) {
                        s.set(QStringLiteral("NLS_DATE_FORMAT"), QStringLiteral("DD/MM/YYYY"));
                        s.set(QStringLiteral("NLS_NUMERIC_CHARACTERS"), QStringLiteral(",."));
                        s.set(QStringLiteral("NLS_LANGUAGE"), QStringLiteral("BRAZILIAN PORTUGUESE"));
                    }});
    c.addFunction({QStringLiteral("ZUVRA.PKG_ERRO.MENSAGEM_ERRO"), 1, 1, db::FieldKind::String,
                   [](db::Session& s, const db::RoutineArgs& a) {
                       const QString out = mensagemErro(s.connection(), a[0].isValid() ? a[0].toString() : QString());
                       return out.isEmpty() ? db::Value() : db::Value(out);
                   }});
    c.setRoleCheck([](db::Session& s, const QString& role, const QString& password) {
        bool exists = false;
        const QString r = role.trimmed().toUpper();
        // On the server the login's membership of the role, which the server
        // checks, stands for the role's password.
        if (isServerSession(s.connection())) {
            checkServerRole(s.connection(), r);
            s.set(QStringLiteral("ROLE"), r);
            return;
        }
        if (!checkRolePassword(s.connection(), r, password, &exists)) {
            if (!exists)
                throw db::DbError(1924, QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(r));
            throw db::DbError(1979, QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(r));
        }
        s.set(QStringLiteral("ROLE"), r);
    });
}

}  // namespace

void registerContabil();
void registerBoletim();

void registerAll()
{
    // Catalog registration replaces a routine of the same name, so running
    // this again only re-registers the same definitions.
    registerZuvra();
    registerContabil();
    registerBoletim();
}

QString mensagemErro(db::Connection& c, const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression oraCode(QStringLiteral("ORA-(\\d{5})"));
    const auto m = oraCode.match(text);
    if (!m.hasMatch())
        return text;
    const int code = m.captured(1).toInt();
    if (code >= 20000 && code <= 20999) {
        // Application error: its own text without the code, and without the
        // call-stack lines that follow it ("ORA-06512: at ...").
        QString msg = text.mid(m.capturedEnd());
        if (msg.startsWith(QLatin1Char(':')))
            msg.remove(0, 1);
        const int next = msg.indexOf(oraCode);
        if (next >= 0)
            msg.truncate(next);
        msg = msg.trimmed();
        return msg.isEmpty() ? text : msg;
    }
    Statement st(c, QStringLiteral("SELECT MENSAGEM FROM ZUVRA.ERRO_ORACLE WHERE CODIGO = :1"));
    st.bind(1, double(code));
    if (st.next() && !st.isNull(0))
        return st.text(0);
    return text;
}

QString mensagemErro(sqlite3* h, const QString& raw)
{
    return mensagemErro(*db::driver::attach(h), raw);
}

void setSessionUser(db::Connection& c, const QString& user)
{
    state::setUser(c.session(), user);
}

void setSessionUser(sqlite3* h, const QString& user)
{
    setSessionUser(*db::driver::attach(h), user);
}

void setCurrentCompany(db::Connection& c, double codigoEmpresa)
{
    c.execute(QStringLiteral("BEGIN ZUVRA.PKG_ZUVRA.SET_EMPRESA(:empresa); END;"),
              {db::BoundParam{QStringLiteral("empresa"), db::ParamType::Float, codigoEmpresa}});
}

void setCurrentCompany(sqlite3* h, double codigoEmpresa)
{
    setCurrentCompany(*db::driver::attach(h), codigoEmpresa);
}

void writeSessionParameters(db::Connection& c, const QList<QPair<QString, QString>>& params)
{
    // On the server a session's rows are told apart by its process number,
    // which a later session may get again: whatever an ended one left goes.
    // All of it in one transaction: a failure leaves the parameters the
    // session held, never some of the new ones.
    RoutineTransaction tx(c);
    c.execute(QStringLiteral("DELETE FROM ZUVRA.ZUVRA_SESSION"), {});
    {
        Statement st(c, QStringLiteral("INSERT INTO ZUVRA.ZUVRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:1, :2, :3)"));
        double order = 1;
        for (const auto& [name, value] : params) {
            st.bind(1, QStringLiteral("*BDE*") + name).bind(2, value).bind(3, order++);
            st.run();
        }
    }
    tx.commit();
}

void writeSessionParameters(sqlite3* h, const QList<QPair<QString, QString>>& params)
{
    writeSessionParameters(*db::driver::attach(h), params);
}

}  // namespace hostdb
