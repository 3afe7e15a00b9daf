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
        banco.make(opcoes());
        hostdb::setSessionUser(banco.connection(), QStringLiteral("ADMIN"));
        hostdb::setCurrentCompany(banco.connection(), 1);
        database.setAliasName(QStringLiteral("Data_Base"));
        database.attach(banco.handle());
    }
    void TearDown() override {
        database.detach();
        banco.close();
    }
    QTemporaryDir dir;
    testdb::TargetDatabase banco;
    db::Database database;
};

}  // namespace bt
