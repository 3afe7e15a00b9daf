// Two workstations editing one bulletin with the list's own update
// statements: a save over a row the other changed since it was read is
// refused with "changed by another user" and writes nothing, whichever saves
// first; queried again, the refused workstation saves, and both changes stay.
// A workstation saving its own row twice is never refused.

#include "DemoNoAlvo.h"

#include "bulletin/BoletimAbateSQL.h"
#include "platform/format/Messages.h"

#include <chrono>
#include <thread>

namespace {

// A workstation's bulletin under edit: a query of one bulletin whose changes
// are cached and written by the list's statements.
struct Editor {
    db::Database base;
    db::UpdateSQL upd;
    db::Query q;

    Editor(db::Connection& c, const QString& alias, double id)
    {
        base.setAliasName(alias);
        base.attach(c.nativeHandle());
        upd.modifySQL = boletim::sql::updModify();
        upd.deleteSQL = boletim::sql::updDelete();
        upd.databaseName = alias;
        q.setDatabaseName(alias);
        q.setSql({QStringLiteral("SELECT * FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = :ID")});
        q.paramByName(QStringLiteral("ID")).setAsFloat(id);
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.open();
    }
    ~Editor()
    {
        q.close();
        base.detach();
    }
    void muda(const char* campo, const QVariant& v)
    {
        q.edit();
        q.fieldByName(QString::fromLatin1(campo)).setValue(v);
        q.post();
    }
    // Saves; the refusal's text, empty when it saved.
    QString grava()
    {
        try {
            q.applyUpdates();
            q.commitUpdates();
            return {};
        } catch (const db::Error& e) {
            return e.message();
        }
    }
    void consultaDeNovo()
    {
        q.cancelUpdates();
        q.close();
        q.open();
    }
};

class DoisEditores : public bt::DemoNoAlvo, public ::testing::WithParamInterface<bt::Alvo> {
protected:
    void SetUp() override { prepara(GetParam()); }
};

}  // namespace

TEST_P(DoisEditores, TheSecondSaveOverAChangedBulletinIsRefusedAndNothingIsLost)
{
    const QString recusa = msg::text(msg::Id::UpdateRowChanged);
    auto c1 = estacao();
    auto c2 = estacao();
    auto id = c1->open(QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE"), {});
    ASSERT_TRUE(id->next());
    const double boletim = id->value(0).toDouble();
    id.reset();

    // Rounds in both orders: the one that saves first wins.
    for (int rodada = 0; rodada < 4; ++rodada) {
        SCOPED_TRACE(rodada);
        Editor a(*c1, QStringLiteral("Data_Base"), boletim);
        Editor b(*c2, QStringLiteral("Estacao2"), boletim);
        Editor& primeiro = rodada % 2 ? b : a;
        Editor& segundo = rodada % 2 ? a : b;
        const QString obs = QStringLiteral("OBS %1").arg(rodada);
        const double saida = 10 + rodada;
        primeiro.muda("OBSERVACAO", obs);
        segundo.muda("QUANTIDADE_SAIDA1", saida);
        ASSERT_EQ(primeiro.grava(), QString());
        EXPECT_EQ(segundo.grava(), recusa);
        EXPECT_FALSE(c1->inTransaction());
        EXPECT_FALSE(c2->inTransaction());

        // The refused change is still pending on its screen, nothing of it written.
        EXPECT_TRUE(segundo.q.updatesPending());
        const auto guardado = [&] {
            return hostdb::test::rowsOf(*c1,
                                        QStringLiteral("SELECT OBSERVACAO, QUANTIDADE_SAIDA1 FROM ZUVRA_PEC.BOLETIM_ABATE "
                                                       "WHERE ID_BOLETIM_ABATE = %1")
                                            .arg(boletim));
        };
        const QStringList antes = guardado();
        ASSERT_EQ(antes.size(), 1);
        EXPECT_TRUE(antes[0].startsWith(obs + QLatin1Char('|'))) << antes[0].toStdString();
        EXPECT_FALSE(antes[0].endsWith(QLatin1Char('|') + QString::number(saida))) << antes[0].toStdString();

        // Queried again, the second saves; both changes stay. Saving its own
        // row again is not a conflict.
        segundo.consultaDeNovo();
        segundo.muda("QUANTIDADE_SAIDA1", saida);
        EXPECT_EQ(segundo.grava(), QString());
        segundo.muda("DESCRICAO_SAIDA1", QStringLiteral("VENDA %1").arg(rodada));
        EXPECT_EQ(segundo.grava(), QString());
        EXPECT_EQ(guardado(), QStringList{obs + QLatin1Char('|') + QString::number(saida)});

        // A delete over a changed row is refused the same way.
        primeiro.q.remove();
        EXPECT_EQ(primeiro.grava(), recusa);
        EXPECT_EQ(guardado().size(), 1);
    }
}

// One workstation changes the bulletin and holds its transaction open; the
// other saves meanwhile, its check waiting on the held row; then the first
// commits. The second save is refused and the first one's value stays.
TEST_P(DoisEditores, ASaveWhileAnotherHoldsAnUncommittedChangeIsRefused)
{
    const QString recusa = msg::text(msg::Id::UpdateRowChanged);
    auto c1 = estacao();
    auto c2 = estacao();
    auto id = c1->open(QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE"), {});
    ASSERT_TRUE(id->next());
    const double boletim = id->value(0).toDouble();
    id.reset();
    const auto guardado = [&] {
        return hostdb::test::rowsOf(*c1, QStringLiteral("SELECT OBSERVACAO, QUANTIDADE_SAIDA1 FROM ZUVRA_PEC.BOLETIM_ABATE "
                                                        "WHERE ID_BOLETIM_ABATE = %1")
                                             .arg(boletim));
    };
    ASSERT_EQ(guardado().size(), 1);
    ASSERT_FALSE(guardado()[0].endsWith(QStringLiteral("|99")));

    Editor b(*c2, QStringLiteral("Estacao2"), boletim);
    b.muda("OBSERVACAO", QStringLiteral("DA SEGUNDA"));

    c1->startTransaction();
    c1->execute(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET QUANTIDADE_SAIDA1 = 99 WHERE ID_BOLETIM_ABATE = :ID"),
                {testdb::param(QStringLiteral("ID"), boletim)});
    QString resposta = QStringLiteral("<not saved>");
    std::thread segunda([&] { resposta = b.grava(); });
    // The second save must be waiting on the held row before the first
    // commits: on the server its wait shows as a lock not granted; the file
    // has no such view, and its writer waits at the start of its transaction.
    if (GetParam() == bt::Alvo::Servidor) {
        auto* pg = static_cast<PGconn*>(c1->nativeHandle());
        bool esperando = false;
        for (int i = 0; i < 500 && !esperando; ++i) {
            PGresult* r = PQexec(pg, "SELECT count(*) FROM pg_locks WHERE NOT granted");
            esperando = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) != "0";
            PQclear(r);
            if (!esperando)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(esperando) << "the second save never waited on the held row";
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    c1->commit();
    segunda.join();

    EXPECT_EQ(resposta, recusa);
    EXPECT_TRUE(b.q.updatesPending());
    EXPECT_FALSE(c2->inTransaction());
    const QStringList depois = guardado();
    ASSERT_EQ(depois.size(), 1);
    EXPECT_TRUE(depois[0].endsWith(QStringLiteral("|99"))) << depois[0].toStdString();
    EXPECT_FALSE(depois[0].startsWith(QStringLiteral("DA SEGUNDA"))) << depois[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothTargets, DoisEditores, ::testing::Values(bt::Alvo::Arquivo, bt::Alvo::Servidor),
                         [](const auto& info) { return bt::nomeDoAlvo(info.param); });
