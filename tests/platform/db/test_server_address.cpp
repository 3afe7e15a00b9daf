// Which names open the server, and what an address may show.

#include "platform/db/Driver.h"
#include "platform/db/postgresql/PgDriver.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerAddress, ServerAddressesAreToldFromFiles)
{
    struct { const char* name; bool server; } cases[] = {
        {"postgresql://db.plant/zuvra", true},
        {"POSTGRES://db.plant:5433/zuvra", true},
        {"host=/run/postgresql dbname=zuvra", true},
        {"dbname=zuvra", true},
        {"  service=plant", true},
        {"/var/lib/zuvra/plant.db", false},
        {"demo.db", false},
        {"file:demo.db?mode=ro", false},
        {"/data/host=1/plant.db", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::postgresql::isServerAddress(QString::fromLatin1(c.name)), c.server) << c.name;
}

TEST(ServerAddress, APasswordInTheAddressIsRefusedAndNeverShown)
{
    for (const char* address : {"postgresql://zuvra:S3gredo@localhost/zuvra", "host=/tmp dbname=zuvra password=S3gredo"}) {
        try {
            db::driver::connect({QStringLiteral("SERVER NAME=") + QString::fromLatin1(address)});
            ADD_FAILURE() << "connected with " << address;
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), 12154);
            EXPECT_FALSE(e.message().contains(QLatin1String("S3gredo"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("PGPASSWORD"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(db::postgresql::describeAddress(QStringLiteral("postgresql://zuvra:S3gredo@db.plant:5433/zuvra")),
              QStringLiteral("user=zuvra dbname=zuvra host=db.plant port=5433"));
}

TEST(ServerAddress, AnUnreachableServerIsNamedWithoutItsSecrets)
{
    try {
        db::driver::connect({QStringLiteral("SERVER NAME=host=/nonexistent-zuvra dbname=zuvra sslpassword=S3gredo")});
        ADD_FAILURE() << "connected";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 12541);
        EXPECT_TRUE(e.message().contains(QLatin1String("host=/nonexistent-zuvra"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1String("S3gredo"))) << e.message().toStdString();
    }
}

}  // namespace
