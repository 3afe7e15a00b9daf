#pragma once
// Shared fixture of the dataset tests: a fresh SQLite file, opened natively
// and attached to a Database named "Data_Base", with a small ITEM table.

#include "platform/db/Dataset.h"
#include "platform/format/Format.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("test.db"));
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
        // Test files need no durability; this keeps each test fast.
        sqlite3_exec(handle, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        database.setAliasName(QStringLiteral("Data_Base"));
        database.attach(handle);
    }
    void TearDown() override
    {
        database.close();
        sqlite3_close(handle);
    }

    long long exec(const QString& sql, const std::vector<db::BoundParam>& params = {})
    {
        return database.connection().execute(sql, params);
    }

    // Table definitions go straight to the handle the test owns.
    void ddl(const char* sql)
    {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }

    // ITEM: ID 1..3, NAME, QTY, DT (day-based), NOTE (long text).
    void createItems()
    {
        ddl("CREATE TABLE ITEM (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30), "
            "QTY NUMBER CHECK (QTY >= 0), DT DATE, NOTE CLOB)");
        const char* sql = "INSERT INTO ITEM (ID, NAME, QTY, DT, NOTE) VALUES (:ID, :NAME, :QTY, :DT, :NOTE)";
        addItem(sql, 1, QStringLiteral("Boi"), 10.0, day1, QStringLiteral("first"));
        addItem(sql, 2, QStringLiteral("Vaca"), 20.5, day1 + 1.5, db::Value());
        addItem(sql, 3, QStringLiteral("Novilho"), db::Value(), db::Value(), db::Value());
    }

    // ITEM rows as "ID:NAME:QTY" lines, ordered by ID, read through a fresh query.
    QStringList itemRows()
    {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT ID, NAME, QTY FROM ITEM ORDER BY ID"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString() + u':' + q.field(1).asString() + u':' + q.field(2).asString();
        return out;
    }

    void addItem(const char* sql, double id, const db::Value& name, const db::Value& qty, const db::Value& dt,
                 const db::Value& note)
    {
        exec(QString::fromLatin1(sql), {{QStringLiteral("ID"), db::ParamType::Float, id},
                                        {QStringLiteral("NAME"), db::ParamType::String, name},
                                        {QStringLiteral("QTY"), db::ParamType::Float, qty},
                                        {QStringLiteral("DT"), db::ParamType::DateTime, dt},
                                        {QStringLiteral("NOTE"), db::ParamType::String, note}});
    }

    static constexpr double day1 = 46023;  // 01/01/2026
    QTemporaryDir dir;
    QString path;
    sqlite3* handle = nullptr;
    db::Database database;
};
