#pragma once
// A generated demo database attached as "Data_Base", for tests that go over
// every bulletin of a realistic data set; each test class chooses its days.

#include "BulletinFixture.h"

namespace bt {

class DemoTest : public ::testing::Test {
protected:
    virtual hostdb::DemoOptions opcoes() const = 0;

    void SetUp() override {
        app();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("demo.db"));
        hostdb::create(path, opcoes());
        h = hostdb::open(path);
        hostdb::registerAll();
        hostdb::setSessionUser(h, QStringLiteral("ADMIN"));
        hostdb::setCurrentCompany(h, 1);
        database.setAliasName(QStringLiteral("Data_Base"));
        database.attach(h);
    }
    void TearDown() override {
        database.detach();
        sqlite3_close(h);
    }
    QTemporaryDir dir;
    sqlite3* h = nullptr;
    db::Database database;
};

}  // namespace bt
