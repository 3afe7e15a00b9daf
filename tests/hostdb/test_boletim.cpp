// ZUVRA_PEC.PKG_BOLETIM_ABATE through the module's own blocks, and the
// accounting inconsistency package.

#include "Blocks.h"
#include "HostDbFixture.h"
#include "bulletin/BoletimAbateSQL.h"

using namespace hostdb;
using namespace hostdb::test;

namespace {

// One row of BOLETIM_ABATE as the tests compare it. The member order matters because bulletins()
// fills it by position: the five key numbers, then saldo, then tipo, although the query returns
// TIPO_ABATE before the balance.
struct Bulletin {
    double id, numero, ano, grupo, agrupado, saldo;
    QString tipo;
};

// Drives the bulletin package through the module's own statement texts. The usual order is add()
// for the settlements, gerar() for a day, then bulletins() to read what was made; stage() needs a
// bulletin read that way, and stagedHead() needs stage() to have run.
class BoletimTest : public HostDbTest {
protected:
    // Runs the generation block for one company, day and kind. A refusal surfaces as db::DbError:
    // code 20002 when the day already has its bulletin, 20003 when there is nothing to generate.
    // Tests that expect either one have to catch it.
    void gerar(double data, double empresa, double agrupado, const QString& tipo)
    {
        exec(kGerar, {date("DATA", data), num("EMPRESA", empresa), num("GERAR_AGRUPADO_GRUPO_ESPECIE", agrupado),
                      text("TIPO_ABATE", tipo)});
    }
    // Reads back the bulletins of one company and day, both kinds together, so a test that has
    // generated P and T must filter or count for both. Sorting by number, kind and then group
    // makes the indexes used by the tests stable: two groups that both carry number 1 come back as
    // group 1, then group 2.
    std::vector<Bulletin> bulletins(double empresa, double data)
    {
        auto c = conn->open(QStringLiteral("SELECT ID_BOLETIM_ABATE, NUMERO, ANO, ID_GRUPO_ESPECIE, AGRUPADO_GRUPO_ESPECIE, "
                                           "TIPO_ABATE, SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE "
                                           "WHERE CODIGO_EMPRESA = :E AND DATA = :D ORDER BY NUMERO, TIPO_ABATE, ID_GRUPO_ESPECIE"),
                            {num("E", empresa), date("D", data)});
        std::vector<Bulletin> out;
        // Column 6 (the balance) is read before column 5 (the kind) to match the member order of
        // Bulletin.
        while (c->next())
            out.push_back({c->value(0).toDouble(), c->value(1).toDouble(), c->value(2).toDouble(), c->value(3).toDouble(),
                           c->value(4).toDouble(), c->value(6).toDouble(), c->value(5).toString()});
        return out;
    }
    // The slaughtered head of the detail screen: TOTAL_ABATIDO of the first
    // row of the same-state and of the other-state query.
    double slaughteredHead(double empresa, double data, double grupo, double agrupado, const QString& tipo)
    {
        double total = 0;
        // The two screen queries take the same parameters and split the head by origin, so their
        // sum is the whole slaughter of the bulletin. For 20 head from SP and 4 from MS the loop
        // adds 20 and then 4.
        for (const QStringList& q : {boletim::sql::mesmaUF(), boletim::sql::outrasUF()}) {
            auto c = conn->open(q.join(QLatin1Char('\n')),
                                {text("UF", QStringLiteral("SP")), date("DATA", data), num("ESPECIE", grupo),
                                 num("CODIGO_EMPRESA", empresa), num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", agrupado),
                                 text("TIPO_ABATE", tipo)});
            // The column is found by name, so the helper does not depend on where either query
            // places its total.
            int col = -1;
            for (size_t i = 0; i < c->columns().size(); ++i)
                if (c->columns()[i].name == QLatin1String("TOTAL_ABATIDO"))
                    col = int(i);
            EXPECT_GE(col, 0);
            // Just the first row is read, since TOTAL_ABATIDO is already a total there; adding it
            // up over the rows would count it again. A query without rows adds nothing.
            if (c->next())
                total += c->value(col).toDouble();
        }
        return total;
    }
    // Fills REL_BOLETIM_ABATE for one bulletin. Group, grouping flag and kind come from the
    // bulletin itself, so the staged lines are selected by the same criteria it was generated
    // with.
    void stage(const Bulletin& b, double data, double empresa)
    {
        exec(kRelBoletim, {num("P_BOLETIM_ABATE", b.id), date("P_DATA", data), num("P_CODIGO_EMPRESA", empresa),
                           num("P_GRUPO_ESPECIE", b.grupo), num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", b.agrupado),
                           text("TIPO_ABATE", b.tipo)});
    }
    double stagedHead(double id, const char* localidade)
    {
        // The aggregate returns a row even when no line matches, and NVL turns its null sum into
        // 0, so a bulletin without lines from one origin simply counts as 0. The tests use "DE"
        // for the same state and "FE" for other states.
        const auto r = row(QStringLiteral("SELECT NVL(SUM(QUANTIDADE),0) FROM ZUVRA_PEC.REL_BOLETIM_ABATE "
                                          "WHERE ID_BOLETIM_ABATE = :ID AND LOCALIDADE_UF = :L"),
                           {num("ID", id), text("L", QString::fromLatin1(localidade))});
        return r[0].toDouble();
    }
};

}  // namespace

TEST_F(BoletimTest, GroupedGenerationMakesOneBulletinPerGroupNumberedPerCompanyYearKindAndGroup)
{
    const double d = day(2024, 5, 6);
    // BOI and VACA are both cattle and must end up in one bulletin.
    add({.empresa = 1, .dataAbate = d, .itens = {{BOI, 20, 2500}, {VACA, 10, 1800}}});
    add({.empresa = 1, .dataAbate = d, .ufOrigem = QStringLiteral("MS"), .itens = {{BUFALO, 12, 2200}}, .aliquota = 12});
    // Kind T on the same day must stay out of the P generation; that is why two bulletins are
    // expected below and not more.
    add({.empresa = 1, .dataAbate = d, .tipo = QStringLiteral("T"), .itens = {{NOVILHO_PRECOCE, 15, 2200}}});

    gerar(d, 1, 1, QStringLiteral("P"));
    auto b = bulletins(1, d);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].numero, 1);
    EXPECT_EQ(b[0].grupo, 1);  // BOVINOS
    EXPECT_EQ(b[1].numero, 1);  // each group numbers on its own
    EXPECT_EQ(b[1].grupo, 2);  // BUBALINOS
    for (const auto& x : b) {
        EXPECT_EQ(x.ano, 2024);
        EXPECT_EQ(x.agrupado, 1);
        EXPECT_EQ(x.tipo, QStringLiteral("P"));
        EXPECT_NE(x.id, 0);
        EXPECT_EQ(x.saldo, 0);  // everything received was slaughtered the same day
    }
    // Both bulletins carry number 1 of 2024, so the id is what sets them apart on its own.
    EXPECT_NE(b[0].id, b[1].id);

    // The other kind numbers on its own; the list's NUMERO_ANO reads "001/2024".
    gerar(d, 1, 1, QStringLiteral("T"));
    b = bulletins(1, d);
    // The two P bulletins plus the new T one, as bulletins() does not filter by kind.
    ASSERT_EQ(b.size(), 3u);
    const auto t = row(QStringLiteral("SELECT NUMERO, TO_CHAR(NUMERO, '000')||'/'||TO_CHAR(DATA, 'YYYY') FROM "
                                      "ZUVRA_PEC.BOLETIM_ABATE WHERE TIPO_ABATE = 'T'"));
    EXPECT_EQ(t[0].toDouble(), 1);
    // The leading blank is the sign position that TO_CHAR reserves for a number format, so it
    // belongs to the expected text.
    EXPECT_EQ(t[1].toString(), QStringLiteral(" 001/2024"));

    // Next day continues the numbering of the group in the year.
    add({.empresa = 1, .dataAbate = d + 1, .itens = {{BOI, 5, 2500}}});
    gerar(d + 1, 1, 1, QStringLiteral("P"));
    b = bulletins(1, d + 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].numero, 2);
    EXPECT_EQ(b[0].grupo, 1);
}

TEST_F(BoletimTest, UngroupedGenerationMakesOneBulletinAndCarriesTheBalance)
{
    const double d = day(2024, 5, 6);
    // 30 head enter on the 6th; 10 of them are invoiced (slaughtered) on the 7th.
    add({.empresa = 2, .dataAbate = d, .itens = {{BOI, 20, 2500}}});
    // The entry day stays the 6th while the invoice date moves to the 7th. The 10 head therefore
    // count as entered on the first day and as slaughtered on the second, which is what creates a
    // balance to carry.
    add({.empresa = 2, .dataAbate = d, .emissaoNota = d + 1, .itens = {{VACA, 10, 1800}}});
    add({.empresa = 2, .dataAbate = d, .ufOrigem = QStringLiteral("MS"), .itens = {{BUFALA, 4, 1800}}, .aliquota = 12});
    gerar(d, 2, 0, QStringLiteral("P"));
    auto b = bulletins(2, d);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].agrupado, 0);
    // Cattle have 30 head against 4 buffalo, so the single bulletin is filed under group 1.
    EXPECT_EQ(b[0].grupo, 1);       // the group with most head
    EXPECT_EQ(b[0].saldo, 10);      // A 0 + B 34 - slaughtered 24
    // The 24 are 20 BOI and 4 BUFALA: with the grouping flag at 0 the buffalo are counted too,
    // although the bulletin is filed under the cattle group.
    EXPECT_EQ(slaughteredHead(2, d, b[0].grupo, 0, QStringLiteral("P")), 24);

    // A day with no entries still gets a bulletin, because the 10 head carried over are
    // slaughtered on it: 10 + 0 - 10 leaves 0.
    gerar(d + 1, 2, 0, QStringLiteral("P"));  // no entries, 10 slaughtered
    b = bulletins(2, d + 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].numero, 2);
    EXPECT_EQ(b[0].saldo, 0);
}

// Chains of bulletins across a year boundary: two companies, both kinds, two
// species groups. Each chain (company, kind, group) numbers from 1 in each
// year and carries its balance from the bulletin numbered one less; the first
// bulletin of a year starts from nothing.
TEST_F(BoletimTest, EachChainNumbersAndCarriesItsOwnBalanceAndRestartsEachYear)
{
    // Two days on each side of the year boundary, so that every year has a first bulletin and a
    // successor to number and carry.
    const double d1 = day(2023, 12, 28), d2 = day(2023, 12, 29), j1 = day(2024, 1, 2), j2 = day(2024, 1, 3);
    // 28/12: company 1 own: cattle 20 slaughtered, 10 waiting; buffalo 8 waiting;
    // third parties: 6 waiting (never slaughtered in 2023); company 2: 7 waiting.
    add({.empresa = 1, .dataAbate = d1, .itens = {{BOI, 20, 2500}}});
    add({.empresa = 1, .dataAbate = d1, .emissaoNota = d2, .itens = {{VACA, 10, 1800}}});
    add({.empresa = 1, .dataAbate = d1, .emissaoNota = d2, .itens = {{BUFALO, 8, 2200}}});
    // The invoice date lies beyond the last generated day, so these 6 head remain in the balance
    // throughout the test.
    add({.empresa = 1, .dataAbate = d1, .emissaoNota = j2 + 30, .tipo = QStringLiteral("T"), .itens = {{BOI, 6, 2500}}});
    add({.empresa = 2, .dataAbate = d1, .emissaoNota = d2, .itens = {{BOI, 7, 2500}}});
    // 29/12: the waiting head is slaughtered, plus 4 cattle entering that day.
    add({.empresa = 1, .dataAbate = d2, .itens = {{BOI, 4, 2500}}});
    // 2/1: cattle 3 and buffalo 5 enter, slaughtered on 3/1; third parties 2, same day.
    add({.empresa = 1, .dataAbate = j1, .emissaoNota = j2, .itens = {{BOI, 3, 2500}}});
    add({.empresa = 1, .dataAbate = j1, .emissaoNota = j2, .itens = {{BUFALO, 5, 2200}}});
    // Entered and slaughtered on the same day, these 2 head leave the carried balance as it was: 6
    // + 2 - 2 = 6.
    add({.empresa = 1, .dataAbate = j1, .tipo = QStringLiteral("T"), .itens = {{BOI, 2, 2500}}});

    // The days must run in ascending order, since a bulletin takes its number and opening balance
    // from the one before it in its chain.
    for (double d : {d1, d2, j1, j2})
        for (double empresa : {1.0, 2.0})
            for (const char* tipo : {"P", "T"}) {
                // Some combinations have neither movement nor balance, such as company 2 with kind
                // T, and are refused with 20003. Success and that refusal are both accepted here;
                // the row count after the loop catches a bulletin that is missing or superfluous.
                try {
                    gerar(d, empresa, 1, QString::fromLatin1(tipo));
                } catch (const db::DbError& e) {
                    EXPECT_EQ(e.code(), 20003) << qPrintable(e.message());  // nothing to generate that day
                }
            }

    // One expected bulletin. Cattle of company 1 show the arithmetic: 30 in and 20 out leave 10 on
    // 28/12, 10 + 4 - 14 leaves 0 on 29/12, 3 enter on 2/1, and those 3 go out on 3/1.
    struct Caso {
        double empresa;
        const char* tipo;
        double grupo, data, numero, saldo;
    } const esperados[] = {
        {1, "P", 1, d1, 1, 10}, {1, "P", 1, d2, 2, 0}, {1, "P", 1, j1, 1, 3}, {1, "P", 1, j2, 2, 0},
        {1, "P", 2, d1, 1, 8},  {1, "P", 2, d2, 2, 0}, {1, "P", 2, j1, 1, 5}, {1, "P", 2, j2, 2, 0},
        {1, "T", 1, d1, 1, 6},  {1, "T", 1, d2, 2, 6}, {1, "T", 1, j1, 1, 6},  // 2023's 6 head go on into 2024
        {1, "T", 1, j2, 2, 6},  // and keep their chain going without movement
        {2, "P", 1, d1, 1, 7},  {2, "P", 1, d2, 2, 0},
    };
    // Checking the total first proves that no bulletin exists outside the table; the loop below
    // looks up just the listed ones and would not notice an extra.
    EXPECT_EQ(count(QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE")), double(std::size(esperados)));
    for (const auto& c : esperados) {
        SCOPED_TRACE(QStringLiteral("empresa %1 %2 grupo %3 dia %4").arg(c.empresa).arg(QString::fromLatin1(c.tipo))
                         .arg(c.grupo).arg(c.data).toStdString());
        const auto r = row(QStringLiteral("SELECT NUMERO, SALDO_PROXIMO_BOLETIM, ANO FROM ZUVRA_PEC.BOLETIM_ABATE "
                                          "WHERE CODIGO_EMPRESA = :E AND TIPO_ABATE = :T AND ID_GRUPO_ESPECIE = :G "
                                          "AND DATA = :D"),
                           {num("E", c.empresa), text("T", QString::fromLatin1(c.tipo)), num("G", c.grupo),
                            date("D", c.data)});
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].toDouble(), c.numero);
        EXPECT_EQ(r[1].toDouble(), c.saldo);
        // Dates are plain day numbers here, so comparing with the first January day is enough to
        // tell the year.
        EXPECT_EQ(r[2].toDouble(), c.data < j1 ? 2023 : 2024);
    }
    // Number 0 of 2024 (number - 1 of the year's first) is the chain's last
    // bulletin of 2023.
    const QString q = QStringLiteral("select nvl(zuvra_pec.pkg_boletim_abate.saldo_proximo_boletim(:E, :A, :N, :T, :G),0) "
                                     "S from dual");
    // Third parties closed 2023 with 6 head on bulletin 2, and asking for number 0 of 2024 has to
    // reach that one.
    EXPECT_EQ(row(q, {num("E", 1), num("A", 2024), num("N", 0), text("T", QStringLiteral("T")), num("G", 1)})[0].toDouble(), 6);
    // Here the predecessor exists and its balance is 0.
    EXPECT_EQ(row(q, {num("E", 1), num("A", 2024), num("N", 0), text("T", QStringLiteral("P")), num("G", 2)})[0].toDouble(), 0);
    // Company 2 never had buffalo, so there is no predecessor at all and the 0 comes from the NVL
    // in the query.
    EXPECT_EQ(row(q, {num("E", 2), num("A", 2024), num("N", 0), text("T", QStringLiteral("P")), num("G", 2)})[0].toDouble(), 0);
}

// Ungrouped bulletins stay in the chain of the year's first one, even when
// another group has more head on a later day.
TEST_F(BoletimTest, UngroupedBulletinsStayInOneChain)
{
    const double d = day(2024, 5, 6);
    add({.empresa = 2, .dataAbate = d, .emissaoNota = d + 1, .itens = {{BOI, 10, 2500}}});
    // On the second day 20 buffalo enter against no new cattle. Choosing the group by head alone
    // would start a buffalo chain with number 1 and lose the 10 cattle still waiting.
    add({.empresa = 2, .dataAbate = d + 1, .itens = {{BUFALO, 20, 2200}}});
    gerar(d, 2, 0, QStringLiteral("P"));
    gerar(d + 1, 2, 0, QStringLiteral("P"));
    const auto b1 = bulletins(2, d), b2 = bulletins(2, d + 1);
    ASSERT_EQ(b1.size(), 1u);
    ASSERT_EQ(b2.size(), 1u);
    EXPECT_EQ(b1[0].grupo, 1);
    EXPECT_EQ(b1[0].saldo, 10);
    // The group is inherited from the first bulletin, which is what lets number 2 find the balance
    // of number 1.
    EXPECT_EQ(b2[0].grupo, 1);
    EXPECT_EQ(b2[0].numero, 2);
    EXPECT_EQ(b2[0].saldo, 0);  // A 10 + B 20 - slaughtered 30
}

// SALDO_PROXIMO_BOLETIM with the species group (fifth argument) and without:
// four arguments still answer where they name one bulletin, and refuse to
// pick one of several groups.
TEST_F(BoletimTest, CarriedBalanceByCompanyYearNumberKindAndGroup)
{
    // Three chains share number 001/2024 with different balances (10, 4 and 6), so an answer taken
    // from the wrong kind or group shows up as a wrong number.
    const double d = day(2024, 5, 6);
    add({.empresa = 1, .dataAbate = d, .emissaoNota = d + 1, .itens = {{BOI, 10, 2500}}});
    add({.empresa = 1, .dataAbate = d, .emissaoNota = d + 1, .itens = {{BUFALO, 4, 2200}}});
    add({.empresa = 1, .dataAbate = d, .emissaoNota = d + 1, .tipo = QStringLiteral("T"), .itens = {{BOI, 6, 2500}}});
    gerar(d, 1, 1, QStringLiteral("P"));
    gerar(d, 1, 1, QStringLiteral("T"));
    // The NVL makes a missing bulletin read as 0. The non-zero cases are therefore the ones that
    // prove a bulletin was found.
    const QString q5 = QStringLiteral("select nvl(zuvra_pec.pkg_boletim_abate.saldo_proximo_boletim(:E, :A, :N, :T, :G),0) "
                                      "S from dual");
    const QString q4 = QStringLiteral("select nvl(zuvra_pec.pkg_boletim_abate.saldo_proximo_boletim(:E, :A, :N, :T),0) "
                                      "S from dual");
    // Year and number are text, zero-padded as in "001/2024", so the cases also cover the
    // conversion of these arguments. Empty strings stand for a bulletin that has no predecessor.
    struct Caso {
        const char *ano, *numero, *tipo;
        double grupo;  // NaN: four arguments
        double esperado;
    } const casos[] = {
        {"2024", "001", "P", 1, 10},
        {"2024", "001", "P", 2, 4},
        {"2024", "001", "T", 1, 6},
        {"2024", "001", "T", 2, 0},        // no such bulletin
        {"2024", "000", "P", 1, 0},        // number 1's predecessor: no bulletin in 2023
        {"2023", "001", "P", 1, 0},
        {"", "", "P", 1, 0},               // empty "NNN/YYYY" of a first bulletin
        {"2024", "001", "T", std::nan(""), 6},  // one group: four arguments are enough
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3 %4").arg(QString::fromLatin1(c.numero), QString::fromLatin1(c.ano),
                                                       QString::fromLatin1(c.tipo)).arg(c.grupo).toStdString());
        std::vector<db::BoundParam> p{num("E", 1), text("A", QString::fromLatin1(c.ano)),
                                      text("N", QString::fromLatin1(c.numero)), text("T", QString::fromLatin1(c.tipo))};
        // NaN is unequal even to itself, so the marker has to be tested with isnan. It selects the
        // statement without :G, and the parameter list must then leave G out as well.
        if (!std::isnan(c.grupo))
            p.push_back(num("G", c.grupo));
        EXPECT_EQ(row(std::isnan(c.grupo) ? q4 : q5, p)[0].toDouble(), c.esperado);
    }
    // Two groups share number 1 of own slaughter: four arguments cannot tell them apart.
    try {
        // Own slaughter has number 1 twice, with 10 head for cattle and 4 for buffalo. Returning
        // either would be a guess, so an error is expected.
        row(q4, {num("E", 1), text("A", QStringLiteral("2024")), text("N", QStringLiteral("001")),
                 text("T", QStringLiteral("P"))});
        // FAIL() leaves the test by returning, so the handler below sees just the error of the
        // database call.
        FAIL() << "answered for one of two groups";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 20005);
        // The message must name the bulletin in question in the form the user knows it.
        EXPECT_NE(e.message().indexOf(QLatin1String("001/2024")), -1) << qPrintable(e.message());
    }
}

TEST_F(BoletimTest, NumberingRestartsInANewYear)
{
    // Same company, kind and group on all three days, so the change of year is the one thing that
    // can reset the number: 1 in December, then 1 and 2 in January.
    const double dez = day(2023, 12, 29), jan = day(2024, 1, 2);
    add({.empresa = 1, .dataAbate = dez, .itens = {{BOI, 8, 2500}}});
    add({.empresa = 1, .dataAbate = jan, .itens = {{BOI, 9, 2500}}});
    add({.empresa = 1, .dataAbate = jan + 1, .itens = {{BOI, 7, 2500}}});
    gerar(dez, 1, 1, QStringLiteral("P"));
    gerar(jan, 1, 1, QStringLiteral("P"));
    gerar(jan + 1, 1, 1, QStringLiteral("P"));
    EXPECT_EQ(bulletins(1, dez)[0].numero, 1);
    EXPECT_EQ(bulletins(1, dez)[0].ano, 2023);
    EXPECT_EQ(bulletins(1, jan)[0].numero, 1);
    EXPECT_EQ(bulletins(1, jan)[0].ano, 2024);
    EXPECT_EQ(bulletins(1, jan + 1)[0].numero, 2);
    // Company, year, number and kind identify one bulletin for the carried balance.
    const auto r = row(QStringLiteral("select nvl(zuvra_pec.pkg_boletim_abate.saldo_proximo_boletim(1, '2024', '001', :p_tipo_abate),0) S from dual"),
                       {text("p_tipo_abate", QStringLiteral("P"))});
    EXPECT_EQ(r[0].toDouble(), 0);
}

TEST_F(BoletimTest, SecondGenerationOfADayIsRefusedAndCreatesNothing)
{
    const double d = day(2024, 5, 6);
    add({.empresa = 1, .dataAbate = d, .itens = {{BOI, 20, 2500}}});
    add({.empresa = 1, .dataAbate = d, .itens = {{BUFALO, 5, 2200}}});
    // Ungrouped, this makes a single bulletin for cattle and buffalo together.
    gerar(d, 1, 0, QStringLiteral("P"));
    const double before = count(QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE"));
    // The day is closed whichever way it is generated again. With grouping on, the buffalo have no
    // bulletin under their own group, yet the request must still be refused and not add one.
    for (double agrupado : {0.0, 1.0}) {
        try {
            gerar(d, 1, agrupado, QStringLiteral("P"));
            FAIL() << "generated twice";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), 20002);
            // The first 22 characters are compared, which identifies the message without tying the
            // test to the rest of its wording.
            EXPECT_EQ(mensagemErro(h, e.message()).left(22), QStringLiteral("Já existe boletim de a"));
        }
    }
    EXPECT_EQ(count(QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE")), before);
    // A day without any movement: a clear error, nothing created.
    EXPECT_THROW(gerar(day(2024, 7, 1), 1, 1, QStringLiteral("P")), db::DbError);
    // A kind other than P or T is refused as well. The error code is left open here; what matters
    // is that the count below has not changed.
    EXPECT_THROW(gerar(d, 1, 1, QStringLiteral("X")), db::DbError);
    EXPECT_EQ(count(QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE")), before);
}

TEST_F(BoletimTest, CarriedBalanceIsFoundByCompanyYearNumberAndKind)
{
    const double d = day(2024, 5, 6);
    add({.empresa = 1, .dataAbate = d, .itens = {{BOI, 20, 2500}}});
    add({.empresa = 1, .dataAbate = d, .tipo = QStringLiteral("T"), .itens = {{BOI, 20, 2500}}});
    gerar(d, 1, 1, QStringLiteral("P"));
    gerar(d, 1, 1, QStringLiteral("T"));
    // All head were slaughtered on the day of entry, so both generated balances are 0 and could
    // not be told from a missing bulletin. Distinct values are written directly: 7 for P and 3 for
    // T. This handle takes the schema and table as one quoted name.
    sql::exec(h, QStringLiteral(R"(UPDATE "ZUVRA_PEC.BOLETIM_ABATE" SET "SALDO_PROXIMO_BOLETIM" =
        CASE "TIPO_ABATE" WHEN 'P' THEN 7 ELSE 3 END)"));
    const QString q = QStringLiteral(
        "select nvl((zuvra_pec.pkg_boletim_abate.saldo_proximo_boletim(:E, :A, :N, :p_tipo_abate)),0) S from dual");
    // Both kinds hold number 001 of 2024, so the first two cases differ in the kind alone. The
    // last one passes null strings for year and number.
    struct Case {
        QString ano, numero, tipo;
        double expected;
    } cases[] = {
        {QStringLiteral("2024"), QStringLiteral("001"), QStringLiteral("P"), 7},
        {QStringLiteral("2024"), QStringLiteral("001"), QStringLiteral("T"), 3},
        {QStringLiteral("2024"), QStringLiteral("002"), QStringLiteral("P"), 0},  // no such bulletin
        {QStringLiteral("2023"), QStringLiteral("001"), QStringLiteral("P"), 0},
        {QString(), QString(), QStringLiteral("P"), 0},                          // first bulletin: no predecessor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.ano + QLatin1Char('/') + c.numero + c.tipo).toStdString());
        EXPECT_EQ(row(q, {num("E", 1), text("A", c.ano), text("N", c.numero), text("p_tipo_abate", c.tipo)})[0].toDouble(),
                  c.expected);
    }
}

TEST_F(BoletimTest, StagedHeadCountsEqualTheSlaughteredHeadOfTheDetailScreen)
{
    const double d = day(2024, 8, 12);
    // Company 1 has 58 head of kind P that count: 36 BOI, 10 VACA and 12 BUFALO, spread over three
    // states and several settlements.
    add({.empresa = 1, .dataAbate = d, .itens = {{BOI, 20, 2500}, {VACA, 10, 1800}}});
    add({.empresa = 1, .dataAbate = d, .itens = {{BOI, 6, 2450}}});
    add({.empresa = 1, .dataAbate = d, .ufOrigem = QStringLiteral("MS"), .itens = {{BOI, 10, 2500}}, .aliquota = 12,
         .nfpNumeros = {101, 102}});
    add({.empresa = 1, .dataAbate = d, .ufOrigem = QStringLiteral("MG"), .itens = {{BUFALO, 12, 2200}}, .aliquota = 12});
    // Not counted anywhere: cancelled settlement, other company, other kind.
    add({.empresa = 1, .dataAbate = d, .itens = {{BOI, 50, 2500}}, .cancelado = true});
    add({.empresa = 2, .dataAbate = d, .itens = {{BOI, 40, 2500}}});
    add({.empresa = 1, .dataAbate = d, .tipo = QStringLiteral("T"), .itens = {{VACA, 9, 1800}}});

    // Grouped, the 58 head split into 46 cattle and 12 buffalo; ungrouped, they form one bulletin.
    // The ungrouped pass must come last because the line checks after the loop read its staged
    // lines.
    for (double agrupado : {1.0, 0.0}) {
        SCOPED_TRACE(agrupado);
        // The day already has its bulletins from the first pass, and generating it again would be
        // refused with 20002, so they are removed along with their staged lines and postings.
        if (agrupado == 0)
            sql::exec(h, QStringLiteral(R"(DELETE FROM "ZUVRA_PEC.REL_BOLETIM_ABATE"; DELETE FROM "ZUVRA_FIS.LANCAMENTO_CONTABIL"; DELETE FROM "ZUVRA_PEC.BOLETIM_ABATE")"));
        gerar(d, 1, agrupado, QStringLiteral("P"));
        double total = 0;
        for (const auto& b : bulletins(1, d)) {
            if (b.tipo != QLatin1String("P"))
                continue;
            stage(b, d, 1);
            const double de = stagedHead(b.id, "DE"), fe = stagedHead(b.id, "FE");
            // The comparison is made per bulletin, so head assigned to the wrong group is noticed
            // even when the day's total is right.
            EXPECT_EQ(de + fe, slaughteredHead(1, d, b.grupo, b.agrupado, b.tipo)) << "group " << b.grupo;
            total += de + fe;
        }
        EXPECT_EQ(total, 20 + 10 + 6 + 10 + 12);
    }

    // Values of the lines (not grouped: one bulletin with every species).
    const double id = bulletins(1, d)[0].id;
    // Fetches the one staged line of an origin and species; settlements of the same species and
    // origin are merged into it.
    auto line = [&](const char* loc, const char* especie) {
        return row(QStringLiteral("SELECT QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, PESO, VALOR_CREDITO, DESCRICAO_ESPECIE_GRUPO "
                                  "FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = :ID AND LOCALIDADE_UF = :L "
                                  "AND DESCRICAO_ESPECIE_GADO = :E"),
                   {num("ID", id), text("L", QString::fromLatin1(loc)), text("E", QString::fromUtf8(especie))});
    };
    const auto boiDE = line("DE", "BOI");
    ASSERT_EQ(boiDE.size(), 6u);
    // The 20 and 6 head of two settlements on one line, worth 50.000 + 14.700 = 64.700, with a
    // credit of 11.646.
    EXPECT_EQ(boiDE[0].toDouble(), 26);
    EXPECT_DOUBLE_EQ(boiDE[2].toDouble(), 20 * 2500 + 6 * 2450);
    EXPECT_DOUBLE_EQ(boiDE[4].toDouble(), (20 * 2500 + 6 * 2450) * 0.18);  // 18 % inside the state
    EXPECT_DOUBLE_EQ(boiDE[3].toDouble(), 26 * 250.0);
    EXPECT_EQ(boiDE[5].toString(), QStringLiteral("BOVINOS"));
    // Other state: value plus the producers' ICMS (12 %: 3.000,00); credit the
    // producers' ICMS less the 10 % discount of the MS price list, 2.700,00,
    // below the ceiling of 12 % of 28.000,00.
    const auto boiFE = line("FE", "BOI");
    ASSERT_EQ(boiFE.size(), 6u);
    EXPECT_EQ(boiFE[0].toDouble(), 10);
    // 10 head at 2.500 make 25.000, plus 3.000 of ICMS. The unit value is derived from that sum,
    // 28.000 / 10, and not from the price paid.
    EXPECT_DOUBLE_EQ(boiFE[2].toDouble(), 28000);
    EXPECT_DOUBLE_EQ(boiFE[1].toDouble(), 2800);
    // The ceiling would be 3.360, so the discounted 2.700 applies.
    EXPECT_DOUBLE_EQ(boiFE[4].toDouble(), 2700);

    // Staging again replaces the lines instead of doubling them.
    stage(bulletins(1, d)[0], d, 1);
    EXPECT_EQ(stagedHead(id, "DE") + stagedHead(id, "FE"), 58);
}

TEST_F(BoletimTest, OtherStateLinesKeepTheCentsOfTheProducersIcms)
{
    // Producer invoices whose value times rate is not a whole hundred: the
    // ICMS keeps its cents in the line's value and credit.
    const double d = day(2024, 8, 13);
    // 7 x 2.143 = 15.001, and 12 % of it is 1.800,12.
    add({.empresa = 1, .dataAbate = d, .ufOrigem = QStringLiteral("MG"), .itens = {{BOI, 7, 2143}}, .aliquota = 12});
    // 3 x 1.001 = 3.003, and 12 % of it is 360,36. The line's value takes this in full, while the
    // credit takes 324,324 rounded to 324,32.
    add({.empresa = 1, .dataAbate = d, .ufOrigem = QStringLiteral("MS"), .itens = {{VACA, 3, 1001}}, .aliquota = 12});
    gerar(d, 1, 0, QStringLiteral("P"));
    const auto b = bulletins(1, d)[0];
    stage(b, d, 1);
    struct Caso {
        const char* especie;
        double valorTotal, credito;
    };
    const Caso casos[] = {
        {"BOI", 15001 + 1800.12, 1800.12},        // MG: no discount
        {"VACA", 3003 + 360.36, 324.32},          // MS: 360,36 less 10 %, to the cent
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.especie);
        const auto l = row(QStringLiteral("SELECT VALOR_TOTAL, VALOR_CREDITO FROM ZUVRA_PEC.REL_BOLETIM_ABATE "
                                          "WHERE ID_BOLETIM_ABATE = :ID AND LOCALIDADE_UF = 'FE' "
                                          "AND DESCRICAO_ESPECIE_GADO = :E"),
                           {num("ID", b.id), text("E", QString::fromLatin1(c.especie))});
        ASSERT_EQ(l.size(), 2u);
        // The tolerance absorbs binary rounding of the sums but is far below a cent, so a lost or
        // rounded cent still fails.
        EXPECT_NEAR(l[0].toDouble(), c.valorTotal, 1e-6);
        EXPECT_NEAR(l[1].toDouble(), c.credito, 1e-6);
    }
}

TEST_F(BoletimTest, StatementLinesComeFromSettlementsAndComplementInvoices)
{
    const double d = day(2024, 8, 12);
    add({.empresa = 1, .dataAbate = d, .itens = {{BOI, 20, 2500}}});  // same state: no statement line
    // Two producer invoices and a complement invoice: this one settlement has to yield two
    // statement lines.
    const Made ms = add({.empresa = 1, .dataAbate = d, .ufOrigem = QStringLiteral("MS"), .itens = {{BOI, 10, 2500}},
                         .aliquota = 12, .nfpNumeros = {101, 102}, .complementoBase = 1000});
    const Made mg = add({.empresa = 1, .dataAbate = d, .ufOrigem = QStringLiteral("MG"), .itens = {{VACA, 5, 1800}},
                         .aliquota = 12, .documentoIcms = QStringLiteral("2024000123")});
    gerar(d, 1, 0, QStringLiteral("P"));
    const auto b = bulletins(1, d)[0];
    // P_UF is the company's own state; settlements from there get no line.
    exec(kRelDemonst, {num("P_BOLETIM_ABATE", b.id), date("P_DATA", d), num("P_CODIGO_EMPRESA", 1),
                       num("P_GRUPO_ESPECIE", b.grupo), text("P_UF", QStringLiteral("SP")),
                       num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", 0), text("TIPO_ABATE", QStringLiteral("P"))});
    auto c = conn->open(QStringLiteral("SELECT NUMERO_NFE, ESPECIE_ICMS, DOCUMENTO_ICMS, UF, BASE_CALCULO, ALIQUOTA_ICMS, "
                                       "ICMS_PAGO, VALOR_OPERACAO, ICMS_INCIDENTE, CONTA_GRAFICA, TO_CHAR(DATA_ICMS,'DD/MM') "
                                       "FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE ID_BOLETIM_ABATE = :ID ORDER BY NUMERO_NFE"),
                        {num("ID", b.id)});
    std::vector<std::vector<db::Value>> rows;
    while (c->next()) {
        std::vector<db::Value> r;
        for (int i = 0; i < 11; ++i)
            r.push_back(c->value(i));
        rows.push_back(r);
    }
    // Two lines for MS and one for MG; the SP settlement would have been a fourth. Ordering by
    // invoice number puts the complement between the two settlements, and the indexes below rely
    // on that.
    ASSERT_EQ(rows.size(), 3u);
    // MS settlement: producer invoices 101 and 102, ICMS paid net of the discount.
    EXPECT_EQ(rows[0][0].toDouble(), ms.numeroNfe);
    // Without an ICMS document of its own, the settlement is documented by its producer invoices,
    // shown as a range from first to last.
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("NFP"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("101 a 102"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("MS"));
    EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), 25000);
    EXPECT_DOUBLE_EQ(rows[0][5].toDouble(), 12);
    EXPECT_DOUBLE_EQ(rows[0][6].toDouble(), 2700);
    EXPECT_DOUBLE_EQ(rows[0][7].toDouble(), 25000);
    // The ICMS due is the full 12 % of 25.000, while the amounts paid and credited are 10 % lower.
    EXPECT_DOUBLE_EQ(rows[0][8].toDouble(), 3000);
    EXPECT_DOUBLE_EQ(rows[0][9].toDouble(), 2700);
    // The MS complement invoice: base, rate and credit of its entry taxation.
    EXPECT_EQ(rows[1][3].toString(), QStringLiteral("MS"));
    EXPECT_DOUBLE_EQ(rows[1][4].toDouble(), 1000);
    // 12 % of 1.000 in full: the price-list discount of the settlement does not extend to its
    // complement.
    EXPECT_DOUBLE_EQ(rows[1][6].toDouble(), 120);
    EXPECT_DOUBLE_EQ(rows[1][9].toDouble(), 120);
    // The complement has no ICMS date; a null and an empty text are both accepted for it.
    EXPECT_FALSE(rows[1][10].isValid() && !rows[1][10].toString().isEmpty());
    // MG settlement with its own ICMS document (no price-list discount in MG).
    EXPECT_EQ(rows[2][0].toDouble(), mg.numeroNfe);
    EXPECT_EQ(rows[2][1].toString(), QStringLiteral("GNRE"));
    EXPECT_EQ(rows[2][2].toString(), QStringLiteral("2024000123"));
    // 5 x 1.800 = 9.000, and 12 % of it is 1.080.
    EXPECT_DOUBLE_EQ(rows[2][6].toDouble(), 1080);
    EXPECT_DOUBLE_EQ(rows[2][9].toDouble(), 1080);
}

TEST_F(BoletimTest, IncompleteAccountingSetUpFailsWithCtbOnlineAndRecordsTheReasons)
{
    const double d = day(2024, 9, 2);
    add({.empresa = 1, .dataAbate = d, .itens = {{BOI, 20, 2500}}});
    // Two separate entries of the same species, so that the reasons recorded later can be counted
    // per invoice and the postings per species.
    add({.empresa = 1, .dataAbate = d, .itens = {{NOVILHA_PRECOCE, 3, 1650}}});
    add({.empresa = 1, .dataAbate = d, .itens = {{NOVILHA_PRECOCE, 4, 1650}}});
    // Online posting is switched on and the credit account of one species removed. The BOI account
    // stays in place, so a partly postable day is what gets tested.
    sql::exec(h, QStringLiteral(R"(UPDATE "ZUVRA_PEC.PARAMETROS" SET "CTB_ONLINE" = 1 WHERE "CODIGO_EMPRESA" = 1;
        UPDATE "ZUVRA_FIS.CONTA_CONTABIL_ESPECIE" SET "CONTA_CREDITO" = NULL WHERE "CODIGO_EMPRESA" = 1 AND "ID_ESPECIE_GADO" = 4)"));
    try {
        gerar(d, 1, 1, QStringLiteral("P"));
        FAIL() << "posted with an incomplete set-up";
    } catch (const db::DbError& e) {
        EXPECT_NE(e.message().indexOf(QLatin1String("CTB_ONLINE")), -1) << qPrintable(e.message());
    }
    // The failure must undo the whole day: no bulletin is left behind, and no posting for the
    // species whose account was complete.
    EXPECT_EQ(count(QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE")), 0);
    EXPECT_EQ(count(QStringLiteral("ZUVRA_FIS.LANCAMENTO_CONTABIL")), 0);

    // The error hook's blocks: record, show, clear.
    exec(QStringLiteral("BEGIN  ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    // The columns of i.* are read by position below, so the checks depend on the column order of
    // the table.
    auto c = conn->open(QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) DESCRICAO from "
                                       "zuvra_fis.inconsistencia_contabilizacao i order by DATA, ESPECIE"), {});
    int n = 0;
    while (c->next()) {
        ++n;
        EXPECT_EQ(c->value(0).toDouble(), 1);
        EXPECT_EQ(c->value(3).toString(), QStringLiteral("NOVILHA PRECOCE"));
        // The reason has to name the side of the entry that lacks its account, here the credit.
        EXPECT_NE(c->value(5).toString().indexOf(QString::fromUtf8("crédito")), -1);
    }
    EXPECT_EQ(n, 2);  // one per entry invoice of the species
    exec(QStringLiteral("BEGIN  ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    EXPECT_EQ(count(QStringLiteral("ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);

    // With the account in place the day is generated and posted per species.
    sql::exec(h, QStringLiteral(R"(UPDATE "ZUVRA_FIS.CONTA_CONTABIL_ESPECIE" SET "CONTA_CREDITO" = '2.1.1.03.004' WHERE "ID_ESPECIE_GADO" = 4)"));
    // The same day can be generated now because the failed attempt left no bulletin that would
    // trigger the 20002 refusal.
    gerar(d, 1, 1, QStringLiteral("P"));
    // Both species are cattle, so grouping by species group still gives one bulletin.
    EXPECT_EQ(count(QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE")), 1);
    const auto posted = row(QStringLiteral("SELECT COUNT(*), SUM(VALOR) FROM ZUVRA_FIS.LANCAMENTO_CONTABIL"));
    // One posting per species, not per settlement: 50.000 for the 20 BOI and 11.550 for the 3 + 4
    // head of the other species.
    EXPECT_EQ(posted[0].toDouble(), 2);
    EXPECT_DOUBLE_EQ(posted[1].toDouble(), 20 * 2500 + 7 * 1650);
}
