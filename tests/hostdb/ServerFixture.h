#pragma once
// The same demo plant in a file and on a database of its own on the test
// server, and the rows of a statement as comparable text.

#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/Driver.h"
#include "platform/db/test_server.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace hostdb::test {

// Every row of a query, as text (dates to the second, numbers to 15 digits), sorted.
inline QStringList rowsOf(db::Connection& conn, const QString& sql, const std::vector<db::BoundParam>& params = {})
{
    auto c = conn.open(sql, params);
    QStringList rows;
    while (c->next()) {
        QStringList row;
        for (int i = 0; i < int(c->columns().size()); ++i) {
            const db::Value v = c->value(i);
            if (!v.isValid())
                row << QStringLiteral("NULL");
            else if (c->columns()[size_t(i)].kind == db::FieldKind::DateTime)
                row << QString::number(qRound64(v.toDouble() * 86400.0));
            else if (c->columns()[size_t(i)].kind == db::FieldKind::Float)
                row << QString::number(v.toDouble(), 'g', 15);  // NUMBER(15,2) keeps cents on the server
            else if (c->columns()[size_t(i)].kind == db::FieldKind::Blob)
                row << QString::fromLatin1(v.toByteArray().toHex());
            else
                row << v.toString();
        }
        rows << row.join(QLatin1Char('|'));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every row of a table.
inline QStringList contents(db::Connection& conn, const QString& table)
{
    return rowsOf(conn, QStringLiteral("SELECT * FROM ") + table);
}

// The same demo plant in a file and on a database of its own on the test server.
class ServerDatabase : public ::testing::Test {
protected:
    drivertest::ServerDatabase server;
    QTemporaryDir dir;
    QString file;
    hostdb::DemoOptions o;
    std::unique_ptr<db::Connection> embedded, onServer;

    void SetUp() override
    {
        if (!server.make()) {
            if (qEnvironmentVariableIsEmpty("BA_TEST_PG"))
                GTEST_SKIP() << server.why();
            FAIL() << server.why();
        }
        hostdb::registerAll();  // statements call the host's routines
        o.days = 4;
        o.endDate = QDate(2026, 3, 10);
        file = dir.filePath(QStringLiteral("demo.db"));
        hostdb::create(file, o);
        hostdb::createOnServer(server.address(), o);
        embedded = connect(file);
        onServer = connect(server.address());
    }

    static std::unique_ptr<db::Connection> connect(const QString& where)
    {
        return db::driver::connect({QStringLiteral("SERVER NAME=") + where});
    }
};

// Rows of a statement as text (see contents()), with its column names and kinds.
inline QStringList answer(db::Connection& conn, const QString& sql, const std::vector<db::BoundParam>& params)
{
    auto c = conn.open(sql, params);
    QStringList out;
    QStringList header;
    for (const auto& col : c->columns())
        header << col.name + QLatin1Char(':') + QString::number(int(col.kind));
    out << header.join(QLatin1Char('|'));
    QStringList rows;
    while (c->next()) {
        QStringList row;
        for (int i = 0; i < int(c->columns().size()); ++i) {
            const db::Value v = c->value(i);
            const db::FieldKind k = c->columns()[size_t(i)].kind;
            if (!v.isValid())
                row << QStringLiteral("NULL");
            else if (k == db::FieldKind::DateTime)
                row << QString::number(qRound64(v.toDouble() * 86400.0));
            else if (k == db::FieldKind::Float)
                row << QString::number(v.toDouble(), 'g', 12);
            else
                row << v.toString();
        }
        rows << row.join(QLatin1Char('|'));
    }
    std::sort(rows.begin(), rows.end());
    return out + rows;
}

}  // namespace hostdb::test
