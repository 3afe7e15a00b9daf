// Database file: version check and refusal, foreign keys of the bulletin,
// sequences, the session parameter table and the company context.

#include "HostDbFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace hostdb;
using namespace hostdb::test;

namespace {

// Gives an empty array when the path can't be opened for reading. That is what the folder case
// yields, before and after alike.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

// Builds five paths that open must refuse, each for a different reason, then tries them in one
// loop that checks the wording of the refusal and compares the file's hash from before and after.
TEST(HostDbFile, RefusesFilesItDoesNotKnowWithoutTouchingThem)
{
    QTemporaryDir dir;
    // A SQLite file of someone else.
    const QString foreign = dir.filePath(QStringLiteral("other.db"));
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.toUtf8().constData(), &h), SQLITE_OK);
        sqlite3_exec(h, "CREATE TABLE T(X); INSERT INTO T VALUES (1);", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    // Not a database at all.
    const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of the same letter carry no SQLite header, so this must be told apart from
        // the foreign file above, which is a valid database with the wrong tables.
        f.write(QByteArray(4096, 'x'));
    }
    // A host database of a newer schema version.
    const QString newer = dir.filePath(QStringLiteral("newer.db"));
    DemoOptions o;
    o.days = 0;
    create(newer, o);
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(newer.toUtf8().constData(), &h), SQLITE_OK);
        // The quoted name is a single identifier with the dot inside it, not a schema and a table.
        // Plain SQLite makes the change, so the file stays a complete host database except for its
        // version of 99.
        sqlite3_exec(h, "UPDATE \"ZUVRA.HOSTDB_VERSAO\" SET VERSAO = 99", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }

    // A good database cut short (a copy stopped half way).
    const QString truncated = dir.filePath(QStringLiteral("truncated.db"));
    {
        DemoOptions d;
        d.days = 3;
        create(truncated, d);
        QFile f(truncated);
        // The first half keeps the SQLite header, so the file still looks like a database and the
        // damage has to be found from the missing rest.
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    const QString folder = dir.filePath(QStringLiteral("pasta.db"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.db")));

    // Each refusal names its own cause, so that nobody deletes a good file.
    struct Case {
        QString path;
        const char* expected;
    };
    for (const Case& c : {Case{foreign, "não é um banco de dados Zuvra"}, Case{garbage, "não é um arquivo de banco de dados"},
                          Case{newer, "versão de esquema 99"}, Case{truncated, "está danificado"},
                          Case{folder, "é uma pasta"}}) {
        SCOPED_TRACE(c.path.toStdString());
        // Taken before open, so that any write made during the refusal, even to the header, shows
        // up in the comparison below.
        const QByteArray before = fileHash(c.path);
        try {
            sqlite3* h = open(c.path);
            sqlite3_close(h);
            FAIL() << "opened";
        } catch (const std::runtime_error& e) {
            // The expected texts have accented letters, so both sides are decoded from UTF-8
            // before the search. A refusal for another cause fails here, as its text isn't found.
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QString::fromUtf8(c.expected)), -1) << e.what();
        }
        EXPECT_EQ(fileHash(c.path), before);
    }
    EXPECT_THROW(create(newer, o), std::runtime_error);  // never overwrites
}

TEST_F(HostDbTest, NewFileHasCurrentVersionSequencesAndReferenceData)
{
    EXPECT_EQ(schemaVersion(h), kSchemaVersion);
    // The module's sequences draw through the driver.
    for (const char* seq : {"ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO", "ZUVRA_PEC.SQ_REL_BOLETIM_ABATE",
                            "ZUVRA_PEC.SQ_REL_DEMONSTRATIVO_ICMS"}) {
        // Two draws in a row must differ by exactly one, for instance 7 and then 8; the starting
        // value itself is left open.
        const auto r1 = row(QStringLiteral("SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL").arg(QLatin1String(seq)));
        const auto r2 = row(QStringLiteral("SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL").arg(QLatin1String(seq)));
        ASSERT_EQ(r1.size(), 1u);
        EXPECT_EQ(r2[0].toDouble(), r1[0].toDouble() + 1) << seq;
    }
    const auto bub = row(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.ESPECIE_GADO E, ZUVRA_PEC.GRUPO_ESPECIE G "
                                        "WHERE E.ID_GRUPO_ESPECIE = G.ID_GRUPO_ESPECIE AND G.DESCRICAO = 'BUBALINOS'"));
    EXPECT_EQ(bub[0].toDouble(), 4);
    // One company with the ordinance parameter, one without; every company a logo.
    const auto par = row(QStringLiteral("SELECT SUM(DECODE(NVL(PORTARIA_BOLETIM_ABATE,0),0,0,1)), "
                                        "SUM(DECODE(NVL(PORTARIA_BOLETIM_ABATE,0),0,1,0)) FROM ZUVRA_PEC.PARAMETROS"));
    // The inner NVL counts a null parameter as 0. A company with 0 or null adds 0 to the first sum
    // and 1 to the second; any other value does the reverse. Both sums reaching 1 means both kinds
    // exist.
    EXPECT_GE(par[0].toDouble(), 1);
    EXPECT_GE(par[1].toDouble(), 1);
    EXPECT_EQ(count(QStringLiteral("ZUVRA_FIS.EMPRESA"), QStringLiteral("WHERE LOGOTIPO IS NULL")), 0);
    const auto logo = row(QStringLiteral("SELECT LOGOTIPO FROM ZUVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
    // Compares the first four bytes of the PNG signature, so the logo must come back as raw bytes
    // and not as converted text.
    EXPECT_TRUE(logo[0].toByteArray().startsWith("\x89PNG"));
}

TEST_F(HostDbTest, DeletingABulletinWithChildrenFailsWithTheChildRecordError)
{
    // The bulletin is generated from this entry, so the date and company passed to
    // GERAR_BOLETIM_ABATE below are the same as here.
    add({.empresa = 1, .dataAbate = day(2024, 3, 4), .itens = {{BOI, 10, 2500}}});
    exec(QStringLiteral("BEGIN ZUVRA_PEC.PKG_BOLETIM_ABATE.GERAR_BOLETIM_ABATE(:DATA, :EMPRESA, :G, :T); END;"),
         {date("DATA", day(2024, 3, 4)), num("EMPRESA", 1), num("G", 1), text("T", QStringLiteral("P"))});
    const double id = row(QStringLiteral("SELECT MAX(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE"))[0].toDouble();
    // This certificate is the child row that makes the first delete fail; its own key is drawn
    // from the sequence inside the statement.
    exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO (ID_BOLETIM_ABATE_CERTIFICADO, ID_BOLETIM_ABATE, "
                        "NUMERO_CERTIFICADO, UF, VALOR_CREDITO, TIPO) VALUES (ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO.NEXTVAL, "
                        ":ID, 'A1', 'SP', 10, 1)"),
         {num("ID", id)});
    // The same statement runs twice, refused while the certificate exists and accepted once it is
    // gone, so only the child row can explain the difference.
    const QString del = QStringLiteral("delete /*PRG# 3287*/ from ZUVRA_PEC.BOLETIM_ABATE where ID_BOLETIM_ABATE = :OLD_ID_BOLETIM_ABATE");
    try {
        exec(del, {num("OLD_ID_BOLETIM_ABATE", id)});
        FAIL() << "deleted a bulletin with a certificate";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 2292) << qPrintable(e.message());
    }
    // Children first, as the module does: then the bulletin goes.
    exec(QStringLiteral("delete from zuvra_pec.boletim_abate_certificado where id_boletim_abate = :id_boletim_abate"),
         {num("id_boletim_abate", id)});
    // One affected row also shows that the refused delete had left the bulletin in place.
    EXPECT_EQ(exec(del, {num("OLD_ID_BOLETIM_ABATE", id)}), 1);
}

TEST_F(HostDbTest, SessionParametersAndCurrentCompanyReachTheModule)
{
    // The names are given without the *BDE* prefix, which the rows read below do have. LANGUAGE
    // comes first although DEFAULT COMPANY sorts before it by name, so the check depends on
    // n_value following the order of the list.
    writeSessionParameters(h, {{QStringLiteral("LANGUAGE"), QStringLiteral("2")},
                               {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("5")}});
    // A row with the marker in the middle of its name. In LIKE the asterisks are ordinary
    // characters and only % is a wildcard, so the pattern must match from the start and leave this
    // row out.
    sql::exec(h, QStringLiteral(R"(INSERT INTO "ZUVRA.ZUVRA_SESSION" VALUES ('X*BDE*Y', 'no', 0))"));
    auto c = conn->open(QStringLiteral("select * from zuvra.zuvra_session where name like '*BDE*%' order by n_value"), {});
    QStringList lines;
    while (c->next())
        lines << c->value(0).toString() + QLatin1Char('=') + c->value(1).toString();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("*BDE*LANGUAGE=2"), QStringLiteral("*BDE*DEFAULT COMPANY=5")}));

    // Until a company is set the getter returns null, which arrives as an invalid value and not as
    // 0.
    EXPECT_FALSE(row(QStringLiteral("select ZUVRA.PKG_ZUVRA.Get_Empresa EMPRESA from dual"))[0].isValid());
    setCurrentCompany(h, 2);
    EXPECT_EQ(row(QStringLiteral("select ZUVRA.PKG_ZUVRA.Get_Empresa EMPRESA from dual"))[0].toDouble(), 2);
    // The host sets the company through setCurrentCompany and the module through this routine.
    // Both must write the same place, so the getter has to move from 2 to 3.
    exec(QStringLiteral("BEGIN ZUVRA.PKG_ZUVRA.SET_EMPRESA(:empresa); END;"), {num("empresa", 3)});
    EXPECT_EQ(row(QStringLiteral("SELECT LOGOTIPO FROM ZUVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = ZUVRA.PKG_ZUVRA.GET_EMPRESA")).size(), 1u);
    EXPECT_EQ(row(QStringLiteral("select ZUVRA.PKG_ZUVRA.Get_Empresa EMPRESA from dual"))[0].toDouble(), 3);
    // Only has to be accepted: an error would throw and fail the test.
    exec(QStringLiteral("BEGIN ZUVRA.SET_NLS_PARAMETERS; END;"));
}

// The parameters the host leaves for the module belong to its connection: a
// second session (another workstation, a crashed one) neither sees nor
// deletes them.
TEST(HostDbFile, SessionParametersArePrivateToEachConnection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.db"));
    DemoOptions o;
    o.days = 0;
    create(path, o);
    // Reads and clears the hand-over as the module does, through the driver.
    const auto handOver = [](sqlite3* h) {
        // Attaches to the caller's handle for the length of one call. The handle is used again and
        // closed by the test afterwards, so the connection must not close it.
        auto conn = db::driver::attach(h);
        auto c = conn->open(QStringLiteral("select * from zuvra.zuvra_session where name like '*BDE*%' order by n_value"), {});
        QStringList lines;
        while (c->next())
            lines << c->value(0).toString() + QLatin1Char('=') + c->value(1).toString();
        // Ends the read before the delete runs on the same table.
        c.reset();
        conn->execute(QStringLiteral("delete zuvra.zuvra_session where name like '*BDE*%'"), {});
        return lines;
    };
    sqlite3* a = open(path);
    sqlite3* b = open(path);
    // The two sessions write different values under the same name, so a row that leaked from one
    // to the other would show in the result.
    writeSessionParameters(a, {{QStringLiteral("LANGUAGE"), QStringLiteral("3")}});
    writeSessionParameters(b, {{QStringLiteral("LANGUAGE"), QStringLiteral("2")}});
    // The second session reads and deletes first. If the table were shared, this would take away
    // the row the first one reads next.
    EXPECT_EQ(handOver(b), QStringList{QStringLiteral("*BDE*LANGUAGE=2")});
    EXPECT_EQ(handOver(a), QStringList{QStringLiteral("*BDE*LANGUAGE=3")}) << "the other session's delete left them";
    // The first session's own delete does work: a second reading finds nothing.
    EXPECT_EQ(handOver(a), QStringList());
    // Rows of a session that ended without handing them over end with it.
    writeSessionParameters(a, {{QStringLiteral("LANGUAGE"), QStringLiteral("3")}});
    // Closes without a hand-over, as a session that crashed would leave its row unread; the new
    // connection below must not find it.
    sqlite3_close(a);
    sqlite3* c = open(path);
    EXPECT_EQ(handOver(c), QStringList());
    sqlite3_close(b);
    sqlite3_close(c);
}
