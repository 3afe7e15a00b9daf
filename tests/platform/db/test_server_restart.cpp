// The server restarted under an open connection: the next action says the
// session was lost (once, in Portuguese, under ORA-03113), the one after runs
// on a session opened again with the settings and variables it had; a
// transaction open when the server went is reported lost and never run
// again. A connection that cannot open leads with libpq's reason.

#include "platform/db/Driver.h"
#include "test_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QProcess>

#include <memory>

namespace {

db::BoundParam P(const char* name, db::ParamType type, const db::Value& v) { return {QString::fromLatin1(name), type, v}; }

class ServerRestart : public ::testing::Test {
protected:
    drivertest::ServerDatabase server;  // declared first: dropped after the connection closes
    std::unique_ptr<db::Connection> conn;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("BA_TEST_PG_CTL"))
            GTEST_SKIP() << "no server to restart: BA_TEST_PG_CTL is not set (bash scripts/pg-cluster runs one)";
        ASSERT_TRUE(server.make()) << server.why();
        conn = db::driver::connect({QStringLiteral("SERVER NAME=") + server.address()});
        PGresult* r = PQexec(handle(), R"(CREATE TABLE "LINHA" ("X" numeric))");
        ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
        PQclear(r);
    }
    void TearDown() override
    {
        conn.reset();
        // A test that failed with the server down leaves it up for the next.
        if (HasFailure() && !qEnvironmentVariableIsEmpty("BA_TEST_PG_CTL"))
            QProcess::execute(qEnvironmentVariable("BA_TEST_PG_CTL"), {QStringLiteral("start")});
    }

    PGconn* handle() const { return static_cast<PGconn*>(conn->nativeHandle()); }

    static void ctl(const char* what)
    {
        ASSERT_EQ(QProcess::execute(qEnvironmentVariable("BA_TEST_PG_CTL"), {QString::fromLatin1(what)}), 0) << what;
    }
    static void restart()
    {
        ctl("stop");
        ctl("start");
    }

    double count()
    {
        auto c = conn->open(QStringLiteral("SELECT COUNT(*) FROM LINHA"), {});
        EXPECT_TRUE(c->next());
        return c->value(0).toDouble();
    }
    void insert(double x) { conn->execute(QStringLiteral("INSERT INTO LINHA (X) VALUES (:1)"), {P("1", db::ParamType::Float, x)}); }

    // The error an action gives (code and message), or code 0 when it ran.
    template <class F>
    static db::DbError errorOf(F&& f)
    {
        try {
            f();
        } catch (const db::DbError& e) {
            return e;
        }
        return db::DbError(0, QString());
    }

    // A setting of the session as the server holds it.
    QString setting(const char* name)
    {
        const char* values[] = {name};
        PGresult* r = PQexecParams(handle(), "SELECT current_setting($1, true)", 1, nullptr, values, nullptr, nullptr, 0);
        const QString v = PQresultStatus(r) == PGRES_TUPLES_OK ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QStringLiteral("?");
        PQclear(r);
        return v;
    }
};

TEST_F(ServerRestart, TheNextActionReportsTheLostSessionAndTheOneAfterRunsOnTheSessionAsItWas)
{
    conn->session().set(QStringLiteral("EMPRESA"), 3.0);
    insert(7);  // prepared on the first session
    const QString zone = setting("TimeZone");
    void* const before = conn->nativeHandle();
    restart();

    const db::DbError lost = errorOf([&] { insert(8); });
    EXPECT_EQ(lost.code(), 3113);
    EXPECT_TRUE(lost.message().startsWith(QLatin1String("ORA-03113: end-of-file on communication channel ("))) << lost.message().toStdString();
    EXPECT_TRUE(lost.message().contains(QStringLiteral("\nA conexão com o servidor de banco de dados foi perdida")))
        << lost.message().toStdString();
    EXPECT_TRUE(lost.message().contains(QStringLiteral("A operação não foi concluída"))) << lost.message().toStdString();
    EXPECT_FALSE(conn->inTransaction());

    // The same prepared statement again, on the session opened anew.
    insert(8);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(conn->nativeHandle(), before);  // whoever holds the handle keeps a working one
    EXPECT_EQ(setting("zuvra.empresa"), QStringLiteral("3"));
    EXPECT_EQ(setting("TimeZone"), zone);
    EXPECT_EQ(setting("plan_cache_mode"), QStringLiteral("force_generic_plan"));
    EXPECT_EQ(setting("DateStyle"), QStringLiteral("ISO, YMD"));
    EXPECT_TRUE(setting("search_path").startsWith(QLatin1String("\"ORA\""))) << setting("search_path").toStdString();
}

TEST_F(ServerRestart, WhileTheServerIsDownEachActionSaysSoAndTheFirstAfterItsReturnWorks)
{
    ctl("stop");
    EXPECT_EQ(errorOf([&] { count(); }).code(), 3113);
    for (int i = 0; i < 2; ++i) {
        const db::DbError down = errorOf([&] { count(); });
        EXPECT_EQ(down.code(), 3114) << i;
        EXPECT_TRUE(down.message().contains(QStringLiteral("ainda não responde"))) << down.message().toStdString();
    }
    ctl("start");
    EXPECT_EQ(count(), 0);
}

// However its owner ends it, a transaction lost with the server is never
// written, and its statements are not run outside it.
TEST_F(ServerRestart, ATransactionLostWithTheServerIsReportedAndNeverRunAgain)
{
    for (const bool endsWithCommit : {true, false}) {
        SCOPED_TRACE(endsWithCommit ? "commit" : "rollback");
        conn->startTransaction();
        insert(1);
        restart();

        const db::DbError lost = errorOf([&] { insert(2); });
        EXPECT_EQ(lost.code(), 3113);
        EXPECT_TRUE(lost.message().contains(QStringLiteral("A transação em andamento foi perdida: nada do que ela fez foi gravado")))
            << lost.message().toStdString();
        // Until its owner ends it, the transaction's statements are refused.
        EXPECT_TRUE(conn->inTransaction());
        EXPECT_EQ(errorOf([&] { insert(3); }).code(), 3113);
        if (endsWithCommit)
            EXPECT_EQ(errorOf([&] { conn->commit(); }).code(), 3113);
        else
            conn->rollback();
        EXPECT_FALSE(conn->inTransaction());

        EXPECT_EQ(count(), 0);
        conn->startTransaction();
        insert(4);
        conn->commit();
        EXPECT_EQ(count(), 1);
        conn->execute(QStringLiteral("DELETE FROM LINHA"), {});
    }
}

TEST(ServerConnectFailure, TheMessageLeadsWithLibpqsReason)
{
    const QByteArray base = qgetenv("BA_TEST_PG");
    if (base.isEmpty())
        GTEST_SKIP() << "no PostgreSQL server: BA_TEST_PG is not set (bash scripts/pg-cluster runs one)";
    struct {
        QString address;
        int code;
        const char* reason;  // libpq's words, right after the code
    } cases[] = {
        {QStringLiteral("host=/nonexistent-zuvra dbname=zuvra"), 12541, "connection to server on socket \"/nonexistent-zuvra/"},
        {QString::fromUtf8(base) + QStringLiteral(" dbname=zuvra_nao_existe"), 12514, "connection to server on socket"},
        {QString::fromUtf8(base) + QStringLiteral(" dbname=zuvra_test user=ninguem"), 1017, "connection to server on socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        try {
            db::driver::connect({QStringLiteral("SERVER NAME=") + c.address});
            ADD_FAILURE() << "connected";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), c.code) << e.message().toStdString();
            const QString prefix = QStringLiteral("ORA-%1: ").arg(c.code, 5, 10, QLatin1Char('0'));
            EXPECT_TRUE(e.message().startsWith(prefix + QString::fromUtf8(c.reason))) << e.message().toStdString();
            // A line in Portuguese follows for the error dialog.
            EXPECT_GT(e.message().indexOf(QLatin1Char('\n')), 0) << e.message().toStdString();
        }
    }
}

}  // namespace
