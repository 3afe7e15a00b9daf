#pragma once
// A small demo plant (four days up to 10/03/2026) in a file or on a database
// of its own on the test server, for tests that run on both, with
// connections of as many workstations as a test needs.

#include "BulletinFixture.h"
#include "hostdb/ServerFixture.h"

namespace bt {

enum class Alvo { Arquivo, Servidor };

inline std::string nomeDoAlvo(Alvo a) { return a == Alvo::Arquivo ? "Embedded" : "Server"; }

class DemoNoAlvo : public ::testing::Test {
protected:
    drivertest::ServerDatabase servidor;
    QTemporaryDir dir;
    QString onde;  // the file or the server address

    // Builds the plant; on the server when there is one (skipped without).
    void prepara(Alvo alvo)
    {
        app();
        hostdb::registerAll();
        hostdb::DemoOptions o;
        o.days = 4;
        o.endDate = QDate(2026, 3, 10);
        if (alvo == Alvo::Arquivo) {
            onde = dir.filePath(QStringLiteral("demo.db"));
            hostdb::create(onde, o);
            return;
        }
        if (!servidor.make()) {
            if (qEnvironmentVariableIsEmpty("BA_TEST_PG"))
                GTEST_SKIP() << servidor.why();
            FAIL() << servidor.why();
        }
        onde = servidor.address();
        hostdb::createOnServer(onde, o);
    }

    // A workstation's own connection, its user ADMIN on company 1.
    std::unique_ptr<db::Connection> estacao() const
    {
        auto c = db::driver::connect({QStringLiteral("SERVER NAME=") + onde});
        hostdb::setSessionUser(*c, QStringLiteral("ADMIN"));
        hostdb::setCurrentCompany(*c, 1);
        return c;
    }
};

}  // namespace bt
