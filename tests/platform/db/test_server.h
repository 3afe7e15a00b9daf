#pragma once
// A database of its own on the test server for one test: made from the
// address in BA_TEST_PG (scripts/pg-cluster sets it), dropped at the end.

#include "platform/db/postgresql/PgDriver.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace drivertest {

class ServerDatabase {
public:
    // A new database, with the dialect unless asked for a bare one. False
    // (with why()) when there is no test server or the database cannot be made.
    bool make(bool dialect = true)
    {
        const QByteArray base = qgetenv("BA_TEST_PG");
        if (base.isEmpty()) {
            why_ = "no PostgreSQL server: BA_TEST_PG is not set (bash scripts/pg-cluster runs one)";
            return false;
        }
        static int serial = 0;
        name_ = "zuvra_t" + QByteArray::number(QCoreApplication::applicationPid()) + "_" + QByteArray::number(++serial);
        if (!run("CREATE DATABASE \"" + name_ + "\"")) {
            name_.clear();
            return false;
        }
        address_ = QString::fromUtf8(base) + QStringLiteral(" dbname=") + QString::fromLatin1(name_);
        // A connection installs nothing: the owner puts the dialect in.
        if (dialect) {
            try {
                db::postgresql::installDialect(*db::postgresql::connectForSetup(address_));
            } catch (const std::exception& e) {
                why_ = e.what();
                return false;
            }
        }
        return true;
    }
    ~ServerDatabase()
    {
        if (!name_.isEmpty())
            run("DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
    }
    const QString& address() const { return address_; }
    const std::string& why() const { return why_; }

private:
    QByteArray name_;
    QString address_;
    std::string why_;

    bool run(const QByteArray& sql)
    {
        PGconn* admin = PQconnectdb(qgetenv("BA_TEST_PG").constData());
        PGresult* r = PQexec(admin, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            why_ = PQerrorMessage(admin);
        PQclear(r);
        PQfinish(admin);
        return ok;
    }
};

}  // namespace drivertest
