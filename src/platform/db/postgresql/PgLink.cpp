// The server connection's link: noticing that the session is gone, the
// errors that say so, and opening it again.

#include "platform/db/postgresql/PgLink.h"

#include <QStringList>

namespace db::postgresql {
namespace {

// Builds a two-line message: the Oracle words first, the Portuguese explanation after the line
// break. lose() relies on this order when it cuts a message at its first line.
DbError withExplanation(int code, const QString& oracleText, const QString& explanation)
{
    return DbError(code, QStringLiteral("ORA-%1: %2\n%3").arg(code, 5, 10, QLatin1Char('0')).arg(oracleText, explanation));
}

// The opening sentence shared by the errors of a lost link. What is appended to it starts with a
// space.
const QString kLost = QStringLiteral("A conexão com o servidor de banco de dados foi perdida (o servidor foi "
                                     "reiniciado ou a rede caiu).");

}  // namespace

QString reasonOf(const QString& libpqText)
{
    // "FATAL:  the reason" followed by further lines becomes "the reason". A prefix is removed
    // only at the very start, so one further inside the line stays.
    QString first = libpqText.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const char* prefix : {"FATAL:", "ERROR:"})
        if (first.startsWith(QLatin1String(prefix)))
            first = first.mid(int(qstrlen(prefix))).trimmed();
    return first;
}

// Picks the Oracle code by searching libpq's text for known phrases, since a failed connection
// leaves no result with an SQLSTATE to read. The address is shown as given, so the caller must
// pass it without secrets.
DbError connectFailure(const QString& libpqText, const QString& address)
{
    const QString why = reasonOf(libpqText);
    // The search covers the whole text, not just the line shown as the reason. It is in lower
    // case, so the phrases below must be too.
    const QString all = libpqText.toLower();
    const auto has = [&](const char* s) { return all.contains(QLatin1String(s)); };
    struct Kind {
        int code;
        const char* oracle;
        const char* explanation;
    };
    static const Kind login{1017, "invalid username/password; logon denied",
                            "O servidor de banco de dados recusou o usuário ou a senha."};
    static const Kind database{12514, "TNS:listener does not currently know of service requested in connect descriptor",
                               "O servidor de banco de dados não tem o banco indicado no endereço."};
    static const Kind timeout{12170, "TNS:Connect timeout occurred",
                              "O servidor de banco de dados não respondeu a tempo."};
    static const Kind starting{1033, "ORACLE initialization or shutdown in progress",
                               "O servidor de banco de dados está iniciando ou parando: tente novamente em instantes."};
    static const Kind noServer{12541, "TNS:no listener",
                               "Nenhum servidor de banco de dados responde no endereço indicado: verifique se ele "
                               "está no ar e o endereço."};
    static const Kind unknown{12154, "TNS:could not resolve the connect identifier specified",
                              "Não foi possível conectar ao servidor de banco de dados: verifique o endereço."};
    // The first match wins, so the order matters. A refusal that mentions pg_hba.conf may also
    // name a database, and it must count as a login failure. An unresolved host name matches none
    // of the phrases and falls to ORA-12154.
    const Kind& k = has("password") || has("authentication") || has("role \"") || has("pg_hba.conf") ? login
                    : has("database \"") && has("does not exist")                ? database
                    : has("timeout expired")                                      ? timeout
                    : has("starting up") || has("shutting down") || has("recovery mode") ? starting
                    : has("connection refused") || has("no such file or directory") || has("could not connect")
                            || has("is the server running")
                        ? noServer
                        : unknown;
    const QString where = address.isEmpty() ? QString() : QStringLiteral("; ") + address;
    // The values go in with one arg call, so an escape such as %2F in a URL address is not read as
    // a placeholder.
    return withExplanation(k.code, QStringLiteral("%1 (%2%3)").arg(why, QLatin1String(k.oracle), where),
                           QString::fromUtf8(k.explanation));
}

// A lost transaction is refused before any reconnect, so the link stays down until
// endLostTransaction(). restore() runs while lost_ is still set; calling ensure() from inside it
// would reset the connection again.
void Link::ensure(const std::function<void()>& restore)
{
    if (transactionLost_)
        throw lostTransactionError();
    if (!lost_)
        return;
    // Reopens with the same parameters on the same PGconn, so pointers to it stay valid. The new
    // server session has none of the old settings or prepared statements, which is why restore()
    // must follow.
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString why = reasonOf(QString::fromUtf8(PQerrorMessage(conn_)));
        throw withExplanation(3114, QStringLiteral("not connected to ORACLE (%1)").arg(why),
                              QStringLiteral("O servidor de banco de dados ainda não responde: a conexão perdida não "
                                             "pôde ser refeita. Tente novamente em instantes."));
    }
    // A failure while restoring leaves the link lost: the next action starts over.
    restore();
    // Cleared only once restore() has returned.
    lost_ = false;
    reason_.clear();
}

// libpq's status alone is not enough: a server that announces its shutdown yields ORA-03113 from
// mapError, perhaps before libpq marks the connection bad.
bool Link::gone(const DbError& e) const
{
    return lost_ || PQstatus(conn_) == CONNECTION_BAD || e.code() == 3113;
}

// Marks the link lost, so the next ensure() reconnects, and chooses the wording by what was
// running. Nothing is retried here.
DbError Link::lose(const DbError& cause, Moment when)
{
    lost_ = true;
    // Read now because PQreset replaces libpq's message. When that message is empty, the first
    // line of the cause serves instead.
    reason_ = reasonOf(QString::fromUtf8(PQerrorMessage(conn_)));
    if (reason_.isEmpty())
        reason_ = cause.message().section(QLatin1Char('\n'), 0, 0);
    switch (when) {
    case Moment::Transaction:
        // Makes ensure() refuse further work until the owner ends the transaction.
        transactionLost_ = true;
        return lostTransactionError();
    // The server may have committed before the link went, so the message leaves the outcome open.
    // transactionLost_ is not set, and the next action may reconnect at once.
    case Moment::Commit:
        return withExplanation(3113, QStringLiteral("end-of-file on communication channel (%1)").arg(reason_),
                               kLost + QStringLiteral(" Ela caiu durante a confirmação da transação: não se sabe se "
                                                      "a gravação foi concluída. Consulte os dados novamente antes de "
                                                      "refazer a operação; a próxima ação conecta de novo."));
    case Moment::Statement:
        break;
    }
    return withExplanation(3113, QStringLiteral("end-of-file on communication channel (%1)").arg(reason_),
                           kLost + QStringLiteral(" A operação não foi concluída; a próxima ação conecta de novo."));
}

// Can be raised repeatedly with the same reason, as ensure() does not clear reason_ while the
// transaction is still marked lost.
DbError Link::lostTransactionError() const
{
    return withExplanation(3113, QStringLiteral("end-of-file on communication channel (%1)").arg(reason_),
                           kLost + QStringLiteral(" A transação em andamento foi perdida: nada do que ela fez foi "
                                                  "gravado, e ela não é refeita. Refaça a operação; a próxima ação "
                                                  "conecta de novo."));
}

}  // namespace db::postgresql
