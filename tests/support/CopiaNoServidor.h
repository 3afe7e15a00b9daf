#pragma once
// The host tables of a test database on the server, for tests that undo
// what a write path did: a digest of every row of the host's tables, a copy
// of them and their restoring from it. Sequences are left out: as on the
// host's server, a number drawn is never given back. Runs on a session of
// its own as the test server's administrator, which sees the rows of every
// company and restores them without firing triggers or key checks.

#include <libpq-fe.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

namespace testdb {

class CopiaNoServidor {
public:
    explicit CopiaNoServidor(const QString& address)
    {
        conn_ = PQconnectdb(address.toUtf8().constData());
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string m = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw std::runtime_error("test server unreachable: " + m);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);  // "does not exist, skipping"
        PGresult* r = query("SELECT quote_ident(table_schema) || '.' || quote_ident(table_name), "
                            "quote_ident(table_schema || '.' || table_name) FROM information_schema.tables "
                            "WHERE table_schema LIKE 'ZUVRA%' AND table_type = 'BASE TABLE' ORDER BY 1");
        for (int i = 0; i < PQntuples(r); ++i)
            tabelas_.push_back({PQgetvalue(r, i, 0), QByteArray("copia_teste.") + PQgetvalue(r, i, 1)});
        PQclear(r);
        if (tabelas_.empty())
            throw std::runtime_error("test server: the database holds no host table");
    }
    ~CopiaNoServidor()
    {
        PQclear(PQexec(conn_, "DROP SCHEMA IF EXISTS copia_teste CASCADE"));
        PQfinish(conn_);
    }
    CopiaNoServidor(const CopiaNoServidor&) = delete;
    CopiaNoServidor& operator=(const CopiaNoServidor&) = delete;

    // Every row of every host table, as one hash.
    QByteArray digest()
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const Tabela& t : tabelas_) {
            PGresult* r = query("SELECT md5(COALESCE(string_agg(t::text, '|' ORDER BY t::text), '')) FROM " + t.nome + " t");
            h.addData(t.nome);
            h.addData(QByteArrayView(PQgetvalue(r, 0, 0)));
            PQclear(r);
        }
        return h.result();
    }

    // Takes the copy that restaura() brings back.
    void guarda()
    {
        QByteArray sql = "DROP SCHEMA IF EXISTS copia_teste CASCADE; CREATE SCHEMA copia_teste;";
        for (const Tabela& t : tabelas_)
            sql += "CREATE TABLE " + t.copia + " AS TABLE " + t.nome + ";";
        PQclear(query(sql));
    }

    // Every host table holds again the rows of the copy, in one transaction.
    void restaura()
    {
        QByteArray sql = "BEGIN; SET LOCAL session_replication_role = replica;";
        for (const Tabela& t : tabelas_)
            sql += "DELETE FROM " + t.nome + "; INSERT INTO " + t.nome + " SELECT * FROM " + t.copia + ";";
        sql += "COMMIT";
        PQclear(query(sql));
    }

private:
    struct Tabela {
        QByteArray nome;   // "ZUVRA_PEC"."BOLETIM_ABATE"
        QByteArray copia;  // copia_teste."ZUVRA_PEC.BOLETIM_ABATE"
    };

    PGresult* query(const QByteArray& sql)
    {
        PGresult* r = PQexec(conn_, sql.constData());
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const std::string m = PQerrorMessage(conn_);
            PQclear(r);
            PQclear(PQexec(conn_, "ROLLBACK"));
            throw std::runtime_error("test server: " + m + " in " + sql.left(200).toStdString());
        }
        return r;
    }

    PGconn* conn_ = nullptr;
    std::vector<Tabela> tabelas_;
};

}  // namespace testdb
