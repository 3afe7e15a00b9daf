// On the demo data, the bulletin layout and the pre-printed bulletin of the
// same bulletin agree: this-state lines species by species, other-state
// heads and weights, the other-state credit, the carried balance A and the
// entries.

#include "DemoFixture.h"

#include "bulletin/print/Concatena_NFP.h"
#include "bulletin/print/ImpressaoLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"

#include <map>

using namespace boletim::print;

namespace {

// Totals for one species. The row count matters as well: it widens the credit tolerance and shows
// whether a bulletin has other-state lines.
struct Soma {
    double quantidade = 0, valor = 0, peso = 0, credito = 0;
    int linhas = 0;
};

// Sums of a query's rows by a text column.
std::map<QString, Soma> somaPor(db::Query& q, const char* chave, const char* valor) {
    // Keyed by the text column, so the two printouts' queries can be matched by species whatever
    // their row order or number of rows per species.
    std::map<QString, Soma> out;
    // A query that was not opened counts as one without rows.
    if (!q.active())
        return out;
    for (int r = 1; r <= q.recordCount(); ++r) {
        auto campo = [&](const char* n) { return q.valueAt(r, q.fieldByName(QString::fromLatin1(n))).toDouble(); };
        const QString k = q.asStringAt(r, q.fieldByName(QString::fromLatin1(chave)));
        // A row with an empty key enters neither the sums nor the row count.
        if (k.isEmpty())
            continue;
        Soma& s = out[k];
        s.quantidade += campo("QUANTIDADE");
        // The value column is a parameter because the form's other-state query calls it
        // TOTAL_ITEM, the other three VALOR_TOTAL.
        s.valor += campo(valor);
        s.peso += campo("PESO");
        s.credito += campo("VALOR_CREDITO");
        ++s.linhas;
    }
    return out;
}

class LayoutComparacao : public bt::DemoTest {
protected:
    hostdb::DemoOptions opcoes() const override {
        hostdb::DemoOptions o;
        o.days = 8;
        o.endDate = QDate(2024, 3, 15);
        return o;
    }
};

// Prepares each bulletin of company 1 both ways, then compares the rows left in the queries of
// both objects, not the printed pages.
TEST_F(LayoutComparacao, LayoutAndPrePrintedBulletinAgreeOnTheDemoData) {
    db::Query ids;
    ids.setSql({QStringLiteral("SELECT ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1 "
                               "ORDER BY ID_BOLETIM_ABATE")});
    ids.open();
    ASSERT_GE(ids.recordCount(), 3);
    int comLinhasFE = 0;
    for (int r = 1; r <= ids.recordCount(); ++r) {
        const double id = ids.valueAt(r, ids.fieldByName(QStringLiteral("ID_BOLETIM_ABATE"))).toDouble();
        SCOPED_TRACE(id);
        const Entrada e = carregaEntrada(id, QVariant(1.0));
        ImpressaoBoletim pre;
        EstadoFormulario estado;
        // The finished document is dropped; only the queries and totals that remain in the object
        // are read.
        pre.RDprint1.onFechar = [](const charprint::Document&) {};
        // Has to run before the comparisons, which read this object's queries and its running
        // credit total.
        ASSERT_TRUE(pre.Imprime(e, estado));

        ImpressaoLayout lay;
        EntradaLayout el;
        el.idBoletim = id;
        el.codigoEmpresa = 1;
        // Only "T" selects Terceiro; every other kind is compared as Proprio.
        el.abate = e.tipoAbate == QLatin1String("T") ? boletim::Abate::Terceiro : boletim::Abate::Proprio;
        el.agrupado = e.agrupado;
        lay.preparaBoletim(el);

        // This-state lines: per species, the pre-printed rows add up to the layout's line.
        const auto de = somaPor(lay.Q_For_Empresa, "DESCRICAO_ESPECIE_GADO", "VALOR_TOTAL");
        const auto deForm = somaPor(pre.Q_MesmaUF(), "ESPECIE", "VALOR_TOTAL");
        // Equal sizes, together with finding each form species in the layout's map, prove that
        // both hold the same species.
        ASSERT_EQ(de.size(), deForm.size());
        for (const auto& [especie, f] : deForm) {
            ASSERT_TRUE(de.count(especie)) << especie.toStdString();
            const Soma& l = de.at(especie);
            EXPECT_EQ(l.quantidade, f.quantidade) << especie.toStdString();
            EXPECT_NEAR(l.valor, f.valor, 0.005) << especie.toStdString();
            EXPECT_NEAR(l.peso, f.peso, 0.005) << especie.toStdString();
            // The tolerance allows half a cent per form row: three rows of a species give 0.005 *
            // 3 + 0.001 = 0.016.
            EXPECT_NEAR(l.credito, f.credito, 0.005 * f.linhas + 0.001) << especie.toStdString();
        }

        // Other-state lines: heads and weights per species; their credits add
        // up to the pre-printed block II credit total without its certificates.
        double certificadosIV = 0;
        for (int c = 1; c <= pre.Q_CertificadoIV.recordCount(); ++c)
            certificadosIV += pre.Q_CertificadoIV.valueAt(c, pre.Q_CertificadoIV.fieldByName(QStringLiteral("VALOR_CREDITO"))).toDouble();
        const auto fe = somaPor(lay.Q_For_OutraUF, "DESCRICAO_ESPECIE_GADO", "VALOR_TOTAL");
        const auto feForm = somaPor(pre.Q_OutrasUF(), "ESPECIE", "TOTAL_ITEM");
        ASSERT_EQ(fe.size(), feForm.size());
        int linhasFE = 0;
        for (const auto& [especie, f] : feForm) {
            ASSERT_TRUE(fe.count(especie)) << especie.toStdString();
            EXPECT_EQ(fe.at(especie).quantidade, f.quantidade) << especie.toStdString();
            EXPECT_NEAR(fe.at(especie).peso, f.peso, 0.005) << especie.toStdString();
            linhasFE += f.linhas;
        }
        double creditoFE = 0;
        for (const auto& [especie, l] : fe)
            creditoFE += l.credito;
        // Credit is compared once over all species, and the certificates are subtracted before
        // Truncar is applied.
        EXPECT_NEAR(creditoFE, Truncar(pre.TotVlrOutras4 - certificadosIV), 0.001);
        // Adds one per bulletin that has other-state lines, not one per line.
        comLinhasFE += linhasFE > 0;

        // Movement: A and the entries of the day.
        const Movimento m = lay.movimento(el);
        // Without a previous bulletin the carried balance is expected to be 0.
        const double a = pre.Q_BoletimAnterior.active() && !pre.Q_BoletimAnterior.isEmpty()
                             ? pre.Q_BoletimAnterior.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM")).asFloat()
                             : 0.0;
        // The cast drops any fraction, so a balance of 812.9 is compared as 812.
        EXPECT_EQ(m.a, qint64(a));
        EXPECT_EQ(m.desteEstado, qint64(pre.Q_Entradas.fieldByName(QStringLiteral("QTDE_DENTRO")).asFloat()));
        EXPECT_EQ(m.outroEstado, qint64(pre.Q_Entradas.fieldByName(QStringLiteral("QTDE_FORA")).asFloat()));
    }
    // With no other-state line in any bulletin, those comparisons would pass on empty maps.
    EXPECT_GT(comLinhasFE, 0);
}

}  // namespace
