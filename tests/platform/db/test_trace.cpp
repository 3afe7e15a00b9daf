// The statement trace on both targets: every statement with its bound values,
// the statements a block's routine runs, the transactions begun and ended,
// and nothing once the sink is gone. The server's round trips: counted by
// the connection, each one reported by the trace.

#include "test_targets_fixture.h"

#include <QStringList>

using namespace targettest;
using db::trace::Event;

namespace {

class TraceOnTargets : public TargetTest {
protected:
    std::vector<Event> events;

    void SetUp() override
    {
        TargetTest::SetUp();
        db::Catalog::instance().addProcedure(
            {QStringLiteral("ZUVRA_PEC.PKG_TRACE.CONTA"), 1, 1, [](db::Session& s, const db::RoutineArgs& a) {
                 auto c = s.connection().open(
                     QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ANO = :ANO"),
                     {P("ANO", db::ParamType::Float, a[0])});
                 c->next();
             }});
        db::trace::setSink([this](const Event& e) { events.push_back(e); });
    }
    void TearDown() override
    {
        db::trace::setSink({});
        TargetTest::TearDown();
    }

    // Events as "BEGIN", "SNAPSHOT", "COMMIT", "ROLLBACK" or "sql [name=value ...]";
    // round trips as "~what" when asked for.
    QStringList seen(bool withRoundTrips = false) const
    {
        QStringList out;
        for (const Event& e : events) {
            switch (e.kind) {
            case Event::Kind::RoundTrip:
                if (withRoundTrips)
                    out << QLatin1Char('~') + e.sql;
                break;
            case Event::Kind::Begin: out << QStringLiteral("BEGIN"); break;
            case Event::Kind::Snapshot: out << QStringLiteral("SNAPSHOT"); break;
            case Event::Kind::Commit: out << QStringLiteral("COMMIT"); break;
            case Event::Kind::Rollback: out << QStringLiteral("ROLLBACK"); break;
            case Event::Kind::Statement: {
                QStringList ps;
                for (const auto& p : e.params)
                    ps << p.name + QLatin1Char('=') + (p.value.isValid() ? p.value.toString() : QStringLiteral("NULL"));
                out << e.sql + (ps.isEmpty() ? QString() : QStringLiteral(" [") + ps.join(QLatin1Char(' ')) + QLatin1Char(']'));
            }
            }
        }
        return out;
    }
};

}  // namespace

TEST_P(TraceOnTargets, SeesStatementsValuesRoutinesAndTransactions)
{
    if (!conn)
        GTEST_SKIP() << "no connection on this target: nothing to trace";
    const QString query = QStringLiteral("SELECT NUMERO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = :ID");
    // A read snapshot is seen as such, so a replay can begin the same kind.
    conn->startSnapshot();
    auto c = conn->open(query, {P("ID", db::ParamType::Float, 10.0)});
    ASSERT_TRUE(c->next());
    c.reset();
    conn->rollback();
    conn->startTransaction();
    conn->execute(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET TIPO_ABATE = :T WHERE ID_BOLETIM_ABATE = 10"),
                  {P("T", db::ParamType::String, QStringLiteral("T"))});
    conn->rollback();
    // A block outside a transaction runs in one of its own; its routine's
    // statement is seen inside it, after the block itself.
    const QString block = QStringLiteral("BEGIN ZUVRA_PEC.PKG_TRACE.CONTA(2026); END;");
    conn->execute(block, {});

    const QStringList got = seen();
    const int blockAt = int(got.indexOf(block));
    ASSERT_GE(blockAt, 0) << got.join(QLatin1Char('\n')).toStdString();
    const QStringList before = got.mid(0, blockAt + 1);
    EXPECT_EQ(before, (QStringList{QStringLiteral("SNAPSHOT"), query + QStringLiteral(" [ID=10]"),
                                   QStringLiteral("ROLLBACK"), QStringLiteral("BEGIN"),
                                   QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET TIPO_ABATE = :T WHERE "
                                                  "ID_BOLETIM_ABATE = 10 [T=T]"),
                                   QStringLiteral("ROLLBACK"), block}));
    const QStringList after = got.mid(blockAt + 1);
    EXPECT_EQ(after.value(0), QStringLiteral("BEGIN"));
    EXPECT_TRUE(after.contains(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ANO = :ANO [ANO=2026]")))
        << after.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after.value(after.size() - 1), QStringLiteral("COMMIT"));

    events.clear();
    db::trace::setSink({});
    EXPECT_FALSE(db::trace::active());
    conn->open(query, {P("ID", db::ParamType::Float, 11.0)});
    EXPECT_TRUE(events.empty());
}

// A statement costs its preparation once (prepare, describe) and one round
// trip each run after; in a transaction its savepoint goes in the same
// pipeline. The trace reports every round trip the connection counts, as it
// happens: after a statement's event, before a transaction's (which is
// reported once done). The file waits for no server.
TEST_P(TraceOnTargets, CountsRoundTrips)
{
    if (!conn)
        GTEST_SKIP() << "no connection on this target";
    const QString query = QStringLiteral("SELECT NUMERO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = :ID");
    const long long before = conn->roundTrips();
    events.clear();
    for (double id : {10.0, 11.0, 12.0})
        conn->open(query, {P("ID", db::ParamType::Float, id)});
    conn->startTransaction();
    conn->open(query, {P("ID", db::ParamType::Float, 10.0)});
    conn->rollback();
    const long long spent = conn->roundTrips() - before;

    if (GetParam() == Target::Embedded) {
        EXPECT_EQ(spent, 0);
        EXPECT_EQ(seen(true), seen());
        return;
    }
    const QString q10 = query + QStringLiteral(" [ID=10]");
    const QString q11 = query + QStringLiteral(" [ID=11]");
    const QString q12 = query + QStringLiteral(" [ID=12]");
    const QStringList got = seen(true);
    // The transaction's savepoints are prepared on its first pipelined statement.
    EXPECT_EQ(got, (QStringList{q10, QStringLiteral("~prepare"), QStringLiteral("~describe"), QStringLiteral("~exec"),
                                q11, QStringLiteral("~exec"), q12, QStringLiteral("~exec"), QStringLiteral("~exec"),
                                QStringLiteral("BEGIN"), q10, QStringLiteral("~prepare"), QStringLiteral("~prepare"),
                                QStringLiteral("~pipeline"), QStringLiteral("~exec"), QStringLiteral("ROLLBACK")}))
        << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(spent, 10);
    long long last = before;
    for (const Event& e : events) {
        if (e.kind != Event::Kind::RoundTrip)
            continue;
        EXPECT_EQ(e.roundTrips, ++last) << e.sql.toStdString();
    }
    EXPECT_EQ(last, conn->roundTrips());
}

INSTANTIATE_TEST_SUITE_P(BothTargets, TraceOnTargets, ::testing::Values(Target::Embedded, Target::Server), targetName);
