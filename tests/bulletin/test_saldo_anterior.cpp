// Figure A, the balance brought forward from the previous bulletin: the
// bulletin of the same company, species group and kind of slaughter (null
// kind counts as own slaughter) numbered one less in the bulletin's own year;
// for number 1, the chain's highest number of the year before.
// Checked on the detail screen, on the statement fragments the printouts use
// and on the host function, for every bulletin of small chains across a year
// boundary; and on the demo database, whose stored balances must survive
// opening and saving every bulletin.

#include "BulletinFixture.h"

#include "bulletin/BoletimAbateSQL.h"
#include "bulletin/C_BoletimAbate.h"

#include <QLabel>

#include <algorithm>
#include <map>
#include <optional>

using namespace bt;

namespace {

struct Linha {
    int id, empresa;
    double data;
    int numero, grupo;
    const char* tipo;  // "'P'", "'T'" or "NULL"
    double saldo;
};

QString tipoDe(const char* tipo) { return QString::fromLatin1(tipo) == QLatin1String("'T'") ? QStringLiteral("T") : QStringLiteral("P"); }

// The predecessor of l among rows, by the rule, searched the plain way.
std::optional<Linha> anteriorDe(const Linha& l, const std::vector<Linha>& rows) {
    std::optional<Linha> out;
    for (const Linha& x : rows) {
        if (x.empresa != l.empresa || x.grupo != l.grupo || tipoDe(x.tipo) != tipoDe(l.tipo))
            continue;
        if (l.numero > 1 && fmt::yearOf(x.data) == fmt::yearOf(l.data) && x.numero == l.numero - 1)
            return x;
        if (l.numero == 1 && fmt::yearOf(x.data) == fmt::yearOf(l.data) - 1 && (!out || x.numero > out->numero))
            out = x;
    }
    return out;
}

// The predecessor columns of the layouts, computed with the shared fragments:
// the number "NNN/YYYY" and the balance, both from the inner query, and the
// balance again the way the layouts' outer query asks the host function for
// it, from the number and year cut out of "NNN/YYYY".
struct Fragmentos {
    QString numero;
    double saldo, saldoPeloNumero;
};

Fragmentos fragmentos(double id) {
    db::Query q(QStringLiteral("Q_Anterior"));
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("SELECT T.*,"),
              QStringLiteral("       NVL(ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM(T.CODIGO_EMPRESA,"
                             "SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,5,4),SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,1,3),"
                             "T.TIPO_ABATE,T.ID_GRUPO_ESPECIE),0) SALDO_PELO_NUMERO"),
              QStringLiteral("  FROM (SELECT BA.CODIGO_EMPRESA, BA.ID_GRUPO_ESPECIE, NVL(BA.TIPO_ABATE,'P') TIPO_ABATE,"),
              QStringLiteral("               ") + boletim::sql::numeroBoletimAnterior(QStringLiteral("BA")) +
                  QStringLiteral(" NUMERO_BOLETIM_ANTERIOR,"),
              QStringLiteral("               ") + boletim::sql::saldoBoletimAnterior(QStringLiteral("BA")) +
                  QStringLiteral(" SALDO_BOLETIM_ANTERIOR"),
              QStringLiteral("          FROM ZUVRA_PEC.BOLETIM_ABATE BA"),
              QStringLiteral("         WHERE BA.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE) T")});
    q.paramByName(QStringLiteral("ID_BOLETIM_ABATE")).setAsFloat(id);
    q.open();
    EXPECT_FALSE(q.isEmpty());
    return {q.fieldByName(QStringLiteral("NUMERO_BOLETIM_ANTERIOR")).asString(),
            q.fieldByName(QStringLiteral("SALDO_BOLETIM_ANTERIOR")).asFloat(),
            q.fieldByName(QStringLiteral("SALDO_PELO_NUMERO")).asFloat()};
}

}  // namespace

class SaldoAnterior : public BulletinTest {
protected:
    // Lists the bulletin's company, kind and day, so that "&Altera" opens it.
    void lista(int empresa, const QString& tipo, double dia) {
        if (!tela)
            abreLista();
        ASSERT_TRUE(tela->Q_Empresa.locate(QStringLiteral("CODIGO_EMPRESA"), {double(empresa)}));
        tela->RadioGroup1->setItemIndex(tipo == QLatin1String("T") ? 1 : 0);
        tela->setDatas(dia, dia);
        tela->B_Localiza->click();
    }
};

// Chains of the previous and the current year (December bulletins opened
// now, in a later year), two companies, two groups, both kinds and a null
// kind, a number whose predecessor is missing, first bulletins of the year
// with and without a chain in the year before; numbers shared across chains.
TEST_F(SaldoAnterior, EveryBulletinTakesAFromItsPredecessorByTheRule) {
    const int y = fmt::yearOf(fmt::today());
    auto dia = [](int ano, int mes, int d) { return diaDe(QDate(ano, mes, d)); };
    const std::vector<Linha> linhas = {
        // company 1, cattle, own slaughter (one with a null kind)
        {1, 1, dia(y - 1, 12, 27), 1, 1, "'P'", 11},
        {2, 1, dia(y - 1, 12, 28), 2, 1, "'P'", 12},
        {3, 1, dia(y - 1, 12, 30), 3, 1, "NULL", 13},
        {4, 1, dia(y, 1, 2), 1, 1, "'P'", 21},
        {5, 1, dia(y, 1, 3), 2, 1, "NULL", 22},
        // company 1, buffalo, own slaughter
        {6, 1, dia(y - 1, 12, 28), 1, 2, "'P'", 31},
        {7, 1, dia(y - 1, 12, 30), 2, 2, "'P'", 32},
        {8, 1, dia(y, 1, 2), 1, 2, "'P'", 41},
        {9, 1, dia(y, 1, 3), 2, 2, "'P'", 42},
        {10, 1, dia(y, 1, 4), 3, 2, "'P'", 43},
        // company 1, cattle, third parties
        {11, 1, dia(y - 1, 12, 30), 1, 1, "'T'", 51},
        {12, 1, dia(y, 1, 2), 1, 1, "'T'", 61},
        {13, 1, dia(y, 1, 3), 2, 1, "'T'", 62},
        {14, 1, dia(y, 1, 4), 3, 1, "'T'", 63},
        // company 2, cattle: four bulletins; buffalo: number 2 without number 1
        {15, 2, dia(y, 1, 2), 1, 1, "'P'", 71},
        {16, 2, dia(y, 1, 3), 2, 1, "'P'", 72},
        {17, 2, dia(y, 1, 4), 3, 1, "'P'", 73},
        {18, 2, dia(y, 1, 5), 4, 1, "'P'", 74},
        {19, 2, dia(y, 1, 3), 2, 2, "'P'", 82},
    };
    for (const Linha& l : linhas)
        boletim({.id = l.id, .empresa = l.empresa, .data = l.data, .numero = l.numero, .grupo = l.grupo,
                 .tipo = QString::fromLatin1(l.tipo), .saldo = QString::number(l.saldo)});

    for (const Linha& l : linhas) {
        SCOPED_TRACE(QStringLiteral("bulletin %1: company %2, group %3, kind %4, %5/%6")
                         .arg(l.id).arg(l.empresa).arg(l.grupo).arg(QString::fromLatin1(l.tipo)).arg(l.numero)
                         .arg(fmt::yearOf(l.data)).toStdString());
        const std::optional<Linha> ant = anteriorDe(l, linhas);
        const double a = ant ? ant->saldo : 0.0;

        lista(l.empresa, tipoDe(l.tipo), l.data);
        naTelaDetalhe(l.id, [&](TF_BoletimAbateDetalhe* w) {
            EXPECT_EQ(w->lblSaldoAnterior->text(), ant               ? QString::number(ant->numero)
                                                   : l.numero == 1 ? QStringLiteral("-")
                                                                   : QStringLiteral("0"));
            EXPECT_EQ(w->lblQuantidadeAnterior->text(), QString::number(a));
            // No movement on these days: the balance carried on is A itself.
            EXPECT_DOUBLE_EQ(tela->MainTable.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM")).asFloat(), a);
        });

        const Fragmentos f = fragmentos(l.id);
        EXPECT_EQ(f.numero, ant ? QStringLiteral("%1/%2").arg(ant->numero, 3, 10, QLatin1Char('0')).arg(fmt::yearOf(ant->data))
                                : QString());
        EXPECT_DOUBLE_EQ(f.saldo, a);
        EXPECT_DOUBLE_EQ(f.saldoPeloNumero, a);
    }
}

// The demo database, from late December to early January of this year: each
// bulletin's A is its predecessor's stored balance, and opening and saving
// every bulletin in the detail screen leaves every stored balance as it was
// (the demo chain is consistent with the movement the screen computes).
class DemoChain : public SaldoAnterior {
protected:
    hostdb::DemoOptions opcoesBanco() const override {
        hostdb::DemoOptions o;
        o.days = 12;
        o.endDate = QDate(fmt::yearOf(fmt::today()), 1, 6);
        o.headPerDay = 150;
        return o;
    }
};

TEST_F(DemoChain, OpeningAndSavingEveryBulletinKeepsTheStoredBalances) {
    std::vector<Linha> linhas;
    for (const auto& r : banco.rows(QStringLiteral(
             "SELECT ID_BOLETIM_ABATE, CODIGO_EMPRESA, DATA, NUMERO, ID_GRUPO_ESPECIE, NVL(TIPO_ABATE,'P'), "
             "SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE ORDER BY DATA, ID_BOLETIM_ABATE")))
        linhas.push_back({r[0].toInt(), r[1].toInt(), r[2].toDouble(), r[3].toInt(), r[4].toInt(),
                          r[5].toString() == QLatin1String("T") ? "'T'" : "'P'", r[6].toDouble()});
    // Both years, several chains sharing numbers.
    ASSERT_GT(linhas.size(), 30u);
    ASSERT_LT(fmt::yearOf(linhas.front().data), fmt::yearOf(linhas.back().data));
    std::map<std::tuple<int, int, int>, int> porNumero;  // (company, year, number) -> bulletins
    for (const Linha& l : linhas)
        ++porNumero[{l.empresa, fmt::yearOf(l.data), l.numero}];
    EXPECT_TRUE(std::any_of(porNumero.begin(), porNumero.end(), [](const auto& p) { return p.second > 1; }));
    // At least one chain crosses the year's end with head in the pens: a
    // first bulletin of the new year brings a balance forward.
    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const Linha& l) {
        const auto ant = anteriorDe(l, linhas);
        return l.numero == 1 && ant && ant->saldo != 0;
    }));

    for (const Linha& l : linhas) {
        SCOPED_TRACE(QStringLiteral("bulletin %1: company %2, group %3, kind %4, %5/%6")
                         .arg(l.id).arg(l.empresa).arg(l.grupo).arg(QString::fromLatin1(l.tipo)).arg(l.numero)
                         .arg(fmt::yearOf(l.data)).toStdString());
        const std::optional<Linha> ant = anteriorDe(l, linhas);
        if (l.numero > 1)
            EXPECT_TRUE(ant.has_value());  // the chains have no gaps
        lista(l.empresa, tipoDe(l.tipo), l.data);
        dialogos.calls.clear();
        naTelaDetalhe(l.id, [&](TF_BoletimAbateDetalhe* w) {
            EXPECT_EQ(w->lblQuantidadeAnterior->text(), fmt::formatFloat(QStringLiteral("0"), ant ? ant->saldo : 0.0));
            EXPECT_DOUBLE_EQ(tela->MainTable.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM")).asFloat(), l.saldo);
            w->B_Grava->click();
            EXPECT_FALSE(w->isVisible());
        });
        EXPECT_TRUE(dialogos.calls.empty()) << (dialogos.calls.empty() ? "" : qPrintable(dialogos.calls[0].text));
    }
    for (const Linha& l : linhas)
        EXPECT_DOUBLE_EQ(numero(QStringLiteral("SELECT SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE "
                                               "WHERE ID_BOLETIM_ABATE = %1").arg(l.id)),
                         l.saldo)
            << "bulletin " << l.id;
}

// Bulletins generated with "&Gerar" (grouped for own slaughter, ungrouped for
// third parties) over two days: each chain carries its balance, and the detail
// screen finds every one already consistent (opening changes nothing).
TEST_F(SaldoAnterior, GeneratedBulletinsAreConsistentWithTheDetailScreen) {
    const int y = fmt::yearOf(fmt::today());
    const double d0 = diaDe(QDate(y, 6, 10)), d1 = diaDe(QDate(y, 6, 11));
    const int sp = propriedade(true), fora = propriedade(false);
    // Own slaughter: cattle 10 (SP) and buffalo 4 (other state) enter on d0,
    // cattle 6 slaughtered on d0, cattle 4 and buffalo 4 on d1; cattle 3 enter on d1.
    ordem(100, d0);
    notaProdutor(100, 100, sp, d0, 1, 10);
    notaProdutor(101, 100, fora, d0, 5, 4);
    acerto(100, 100);
    notaEntrada(1000, 100, sp, d0, 1, 6);
    notaEntrada(1001, 100, sp, d1, 1, 4);
    notaEntrada(1002, 100, fora, d1, 5, 4);
    ordem(101, d1);
    notaProdutor(102, 101, sp, d1, 1, 3);
    // Third parties: 8 young cattle and 2 buffalo cows enter on d0, 5 slaughtered on d1.
    ordem(200, d0, QStringLiteral("T"));
    notaProdutor(200, 200, sp, d0, 2, 8);
    notaProdutor(201, 200, sp, d0, 7, 2);
    acerto(200, 200);
    notaEntrada(2000, 200, sp, d1, 2, 5);

    abreLista();
    for (const auto& [abate, agrupado] : {std::pair{0, true}, std::pair{1, false}})
        for (double d : {d0, d1}) {
            tela->RadioGroup1->setItemIndex(abate);
            tela->setDatas(d, d);
            tela->B_Localiza->click();
            tela->ChkBxGerarPorGrupoEspecie->setChecked(agrupado);
            ASSERT_TRUE(tela->B_Novo->isEnabled());
            tela->B_Novo->click();
        }

    struct Esperado {
        const char* tipo;
        int grupo;
        double dia;
        int numero;
        double saldo;
    } const esperados[] = {
        {"P", 1, d0, 1, 4}, {"P", 1, d1, 2, 3},   // 10 - 6; 4 + 3 - 4
        {"P", 2, d0, 1, 4}, {"P", 2, d1, 2, 0},   // 4; 4 - 4
        {"T", 1, d0, 1, 10}, {"T", 1, d1, 2, 5},  // ungrouped, all species: 10; 10 - 5
    };
    ASSERT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE")), double(std::size(esperados)));
    for (const Esperado& e : esperados) {
        SCOPED_TRACE(QStringLiteral("%1 group %2 day %3").arg(QString::fromLatin1(e.tipo)).arg(e.grupo).arg(e.dia).toStdString());
        const QString onde = QStringLiteral(" FROM ZUVRA_PEC.BOLETIM_ABATE WHERE TIPO_ABATE = '%1' AND "
                                            "ID_GRUPO_ESPECIE = %2 AND DATA = :D")
                                 .arg(QString::fromLatin1(e.tipo)).arg(e.grupo);
        const std::vector<db::BoundParam> dia{testdb::dateParam(QStringLiteral("D"), e.dia)};
        const double id = numero(QStringLiteral("SELECT ID_BOLETIM_ABATE") + onde, dia);
        ASSERT_FALSE(std::isnan(id));
        EXPECT_EQ(numero(QStringLiteral("SELECT NUMERO") + onde, dia), e.numero);
        EXPECT_EQ(numero(QStringLiteral("SELECT SALDO_PROXIMO_BOLETIM") + onde, dia), e.saldo);

        lista(1, QString::fromLatin1(e.tipo), e.dia);
        dialogos.calls.clear();
        naTelaDetalhe(id, [&](TF_BoletimAbateDetalhe* w) {
            EXPECT_DOUBLE_EQ(tela->MainTable.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM")).asFloat(), e.saldo);
            w->B_Sair->click();
        });
        EXPECT_TRUE(dialogos.calls.empty());
    }
}
