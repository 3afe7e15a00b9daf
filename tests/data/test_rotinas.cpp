// Shared database routines against a real host database.

#include "data/Rotinas.h"
#include "data/TestDb.h"
#include "data/U_Datamodule_Library.h"
#include "hostdb/Demo.h"
#include "platform/db/FaultInjection.h"
#include "platform/format/Format.h"

#include <gmock/gmock.h>

#include <memory>

namespace {

// Checks the shared database routines against a real database, plus three functions that need no
// connection. The fixture gives every test its own TestDb and a library datamodule attached to
// that database's handle. The routines take no connection argument: they reach the database
// through the attached datamodule, so detaching it is how a test takes the database away. Tests
// add rows through db, choose the current company on db.conn(), then call the routine and compare.
// RegistroAlterado works on an in-memory table, while IIf and RelogioDivergente depend on their
// arguments alone.
class Rotinas : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // Set before the datamodule is built, so a settings file already named by this variable on
        // the developer's machine cannot influence the tests.
        qputenv("BOLETIMABATE_CONFIG", "/nonexistent/boletimabate.ini");
        dm = std::make_unique<TDataModule_Library>();
        dm->Database1.attach(db.handle());
    }
    // Members are destroyed in reverse order: dm goes first, while the database it is attached to
    // still exists. Keep db declared above it.
    TestDb db;
    std::unique_ptr<TDataModule_Library> dm;
};

TEST_F(Rotinas, NomeEmpresaAllCompaniesWithoutQueryAndUpperCaseWithAccents)
{
    dm->Database1.detach();  // a query would fail now: codes <= 0 run none
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-3), QStringLiteral("<Todas>"));
    // The lookups below do run a query, so the connection has to be back.
    dm->Database1.attach(db.handle());
    db.addCompany(7, QStringLiteral("Frigorífico São João Ltda. ação"));
    // The accented letters must change too (ã to Ã, ç to Ç); upper-casing ASCII letters alone
    // would fail here.
    EXPECT_EQ(NomeEmpresa(7), QStringLiteral("FRIGORÍFICO SÃO JOÃO LTDA. AÇÃO"));
    // A code without a company row gives an empty text, not an error.
    EXPECT_EQ(NomeEmpresa(999), QString());
}

TEST_F(Rotinas, EmpresaAtualFollowsTheSessionAndSetEmpresaChangesIt)
{
    db.addCompany(1, QStringLiteral("UM"));
    db.addCompany(2, QStringLiteral("DOIS"));
    hostdb::setCurrentCompany(db.conn(), 2);
    QVariant v = EmpresaAtual();
    EXPECT_EQ(v.toLongLong(), 2);
    // A text or a floating-point 2 would pass the conversion above; this line insists on an
    // integer variant.
    EXPECT_TRUE(v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int);
    dm->SetEmpresa(1);
    // The second call must see the new company, so the value read first may not be kept.
    EXPECT_EQ(EmpresaAtual().toLongLong(), 1);
}

TEST_F(Rotinas, ProximoSequencialDrawsNextValues)
{
    const double a = ProximoSequencial(QStringLiteral("ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO"));
    // The blanks around the name are trimmed, so both calls draw from one sequence: if the first
    // returns 41, this one returns 42.
    const double b = ProximoSequencial(QStringLiteral("  ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO "));
    EXPECT_EQ(b, a + 1);
}

TEST_F(Rotinas, ProximoSequencialFailuresCarryTheTrimmedName)
{
    // Unknown sequences and texts that are no plain name all give the same message.
    const QStringList names = {QStringLiteral("  ZUVRA_PEC.NAO_EXISTE  "),
                               QStringLiteral("ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO.NEXTVAL FROM DUAL --"),
                               QStringLiteral("DUAL; DELETE ZUVRA_FIS.EMPRESA"), QString()};
    // The second and third names carry SQL and must be refused as names. The last one trims to
    // nothing, which leaves two blanks in its message: "Sequence", blank, blank, "não existe!".
    for (const QString& n : names) {
        try {
            ProximoSequencial(n);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining names are
            // still tried.
            ADD_FAILURE() << "no error for " << n.toStdString();
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Sequence ") + n.trimmed() + QStringLiteral(" não existe!"));
        }
    }
}

// Any other failure of the database reaches the caller as it is: a busy or
// full database is not a missing sequence.
TEST_F(Rotinas, ProximoSequencialPassesOtherFailuresThrough)
{
    TESTDB_FILE_ONLY("faults injected at the embedded driver's points");
    const db::DbError ocupado(54, QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified"));
    db::fault::failAt(1, ocupado, db::fault::Point::Statement);
    try {
        ProximoSequencial(QStringLiteral("ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO"));
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 54);
        EXPECT_EQ(e.message(), ocupado.message());
    } catch (const db::Error& e) {
        // Landing here means the error lost its DbError type on the way, and with it the code 54 a
        // caller could test.
        ADD_FAILURE() << e.message().toStdString();
    }
    // Proves that the injected error was really met; without it, an error from elsewhere could be
    // mistaken for it.
    EXPECT_TRUE(db::fault::fired());
    db::fault::disarm();
    // With the fault disarmed the same call works again, so the failure left the connection
    // usable.
    const double depois = ProximoSequencial(QStringLiteral("ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO"));
    EXPECT_GT(depois, 0);
}

TEST_F(Rotinas, DataHoraServidorIsTheServerClock)
{
    const double before = fmt::now();
    const double server = DataHoraServidor();
    const double after = fmt::now();
    // Times are counted in days, so 2.0 / 86400 is two seconds of tolerance on each side, enough
    // for a server value cut to whole seconds.
    EXPECT_GE(server, before - 2.0 / 86400);
    EXPECT_LE(server, after + 2.0 / 86400);
    EXPECT_GT(server - fmt::dateOf(server), 0.0) << "keeps the time of day";
}

TEST_F(Rotinas, LogotipoEmpresaOfTheCurrentCompanyOrNone)
{
    db.addCompany(1, QStringLiteral("COM LOGO"), hostdb::demoLogo(1));
    db.addCompany(2, QStringLiteral("SEM LOGO"));
    // Bytes that cannot be decoded as a picture must count as no logo, not as a null picture.
    db.addCompany(3, QStringLiteral("LOGO INVALIDO"), QByteArray("not a picture"));
    hostdb::setCurrentCompany(db.conn(), 1);
    auto logo = LogotipoEmpresa();
    ASSERT_TRUE(logo.has_value());
    EXPECT_FALSE(logo->isNull());
    hostdb::setCurrentCompany(db.conn(), 2);
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    hostdb::setCurrentCompany(db.conn(), 3);
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    // No row exists for company 99, which is a different case from company 2, whose row has no
    // logo.
    hostdb::setCurrentCompany(db.conn(), 99);
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    dm->Database1.detach();
    // Even a missing connection is reported as "no logo": the routine lets no exception out.
    EXPECT_NO_THROW(EXPECT_FALSE(LogotipoEmpresa().has_value()));
}

TEST(RegistroAlterado, ChangesNotYetPosted)
{
    EXPECT_FALSE(RegistroAlterado(nullptr));
    db::MemTable t;
    t.addField(QStringLiteral("CODIGO"), db::FieldKind::Float);
    t.addField(QStringLiteral("NOME"), db::FieldKind::String, 30);
    t.addField(QStringLiteral("OBS"), db::FieldKind::Memo);
    EXPECT_FALSE(RegistroAlterado(&t)) << "closed";
    t.open();
    EXPECT_FALSE(RegistroAlterado(&t)) << "empty";

    t.insert();
    EXPECT_FALSE(RegistroAlterado(&t)) << "new row, every field null";
    t.fieldByName(QStringLiteral("CODIGO")).setAsFloat(10);
    EXPECT_TRUE(RegistroAlterado(&t)) << "new row with a value";
    t.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("BOI"));
    t.post();
    EXPECT_FALSE(RegistroAlterado(&t)) << "browse";

    t.edit();
    // The text "10" is converted by the Float field, so the comparison is between equal numbers
    // and finds no change.
    t.fieldByName(QStringLiteral("CODIGO")).setAsString(QStringLiteral("10"));
    t.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("BOI"));
    EXPECT_FALSE(RegistroAlterado(&t)) << "re-typed with the same values";
    t.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("VACA"));
    EXPECT_TRUE(RegistroAlterado(&t));
    // Drops the edit, so the next one starts again from the posted row.
    t.cancel();

    t.edit();
    t.fieldByName(QStringLiteral("OBS")).setAsString(QStringLiteral("texto"));
    t.fieldByName(QStringLiteral("OBS")).setAsString(QString());
    // OBS is filled and then cleared, yet the row counts as changed, because a memo is judged by
    // having been written to and not by its content.
    EXPECT_TRUE(RegistroAlterado(&t)) << "a long-text field counts by its modified flag";
    t.cancel();
}

TEST(IIf, ChoosesByTheConditionAsBoolean)
{
    struct Case { QVariant cond; int expected; };
    // An invalid QVariant converts to false and so picks the second value; the text "true"
    // converts to true.
    const Case cases[] = {{true, 1}, {false, 2}, {1, 1}, {0, 2}, {QStringLiteral("true"), 1}, {QVariant(), 2}};
    for (const Case& c : cases)
        EXPECT_EQ(IIf(c.cond, 1, 2).toInt(), c.expected) << c.cond.toString().toStdString();
    EXPECT_EQ(IIf(true, QStringLiteral("ASC"), QStringLiteral("DESC")).toString(), QStringLiteral("ASC"));
}

TEST(RelogioDivergente, ExactlyThreeHoursPasses)
{
    // Noon on day 45000. Three hours are 3 / 24 = 0.125 day, which a double holds exactly, so the
    // limit itself can be tested without rounding: 0.125 passes and one second more diverges, in
    // either direction.
    const double local = 45000.5;
    const double second = 1.0 / 86400;
    struct Case { double server; bool divergent; };
    const Case cases[] = {{local, false},
                          {local + 0.125, false},
                          {local - 0.125, false},
                          {local + 0.125 + second, true},
                          {local - 0.125 - second, true},
                          {local + 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(RelogioDivergente(c.server, local), c.divergent) << (c.server - local) * 24 << " h";
}

}  // namespace
