/*
 * Builds, row by row in SQL, the data a bulletin is printed from, then runs the printout and hands
 * its sheets back for checking. SetUp lays down the farms and price list that the later rows point
 * to; a test then adds purchases, complements and certificates, gets the printout's input from
 * entrada and passes it to imprimeFormulario. The document that comes back can be probed cell by
 * cell with em, or a text compared whole by confereGolden. Rows are tied together by keys the test
 * picks itself, not by sequences, so those keys must not clash within a table.
 */
#pragma once
// Fixture of the pre-printed printout tests: the bulletin fixture's database
// plus a few farms of their own (two in MS, one in SP), and helpers that add
// whole purchases (order, producer invoices, settlement, slaughter lot, entry
// invoice), complement invoices, certificates and bulletins; golden dumps
// compared with tests/bulletin/golden (BA_REGENERATE_GOLDEN=1 rewrites them).

#include "BulletinFixture.h"

#include "bulletin/print/DadosFormulario.h"
#include "platform/charprint/Outputs.h"
#include "platform/charprint/RDprint.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace bt {

inline QString goldenDir() {
    return QStringLiteral(BA_GOLDEN_DIR);
}

// Compares text with the golden file name; rewrites it when asked to.
inline void confereGolden(const QString& name, const QString& text) {
    const QString path = QDir(goldenDir()).filePath(name);
    // Only the exact value 1 switches to rewriting; unset, 0 or a word that is not a number leaves
    // the comparison on.
    if (qEnvironmentVariableIntValue("BA_REGENERATE_GOLDEN") == 1) {
        QFile f(path);
        // ASSERT returns from this helper only, so the calling test goes on after a failure here
        // unless it checks for one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(text.toUtf8());
        // A rewriting run compares nothing, so it says nothing about whether the printout is
        // right.
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString()
                                             << " (run scripts/regenerate-golden)";
    const QString esperado = QString::fromUtf8(f.readAll());
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(text.toStdString(), esperado.toStdString()) << "golden " << name.toStdString();
}

// The text placed at a line and column of a sheet (empty when none).
inline QString em(const charprint::Sheet& s, int linha, int coluna) {
    // The first cell at the position wins if several were placed there. A cell holding empty text
    // gives the same result as no cell at all.
    for (const charprint::Cell& c : s.cells)
        if (c.line == linha && c.column == coluna)
            return c.text;
    return {};
}

// A printout of e by imp: the document its grid rd closes.
template <typename Impressao>
charprint::Document imprimeFormulario(Impressao& imp, charprint::RDprint& rd, boletim::print::EstadoFormulario& estado,
                                      const boletim::print::Entrada& e) {
    charprint::Document doc;
    // The document arrives only through this handler, which has to be in place before Imprime
    // runs. If the grid is never closed the caller gets a default document; if it is closed more
    // than once, the last one counts.
    rd.onFechar = [&](const charprint::Document& d) { doc = d; };
    EXPECT_TRUE(imp.Imprime(e, estado));
    return doc;
}

class FormularioTest : public BulletinTest {
protected:
    // Farms: 9001 and 9002 in Campo Grande (MS), 9002 of a farmer under
    // special regime; 9003 in Presidente Prudente (SP).
    static constexpr int kFazendaMS = 9001, kFazendaRegime = 9002, kFazendaSP = 9003;

    // The base class goes first because the inserts below run on the database it prepares. A farm
    // row holds no state of its own: it carries a CEP, the CEP points to a city, and the city has
    // the UF, so 79009001 leads to MS and 19009003 to SP.
    void SetUp() override {
        BulletinTest::SetUp();
        exec(QStringLiteral("INSERT INTO ZUVRA_FIN.CIDADE(ID_CIDADE, DESCRICAO, UF) VALUES (9001, 'CAMPO GRANDE', 'MS')"));
        exec(QStringLiteral("INSERT INTO ZUVRA_FIN.CIDADE(ID_CIDADE, DESCRICAO, UF) VALUES (9003, 'PRESIDENTE PRUDENTE', 'SP')"));
        exec(QStringLiteral("INSERT INTO ZUVRA_FIN.CEP(CEP, CODIGO_CIDADE) VALUES ('79009001', 9001)"));
        exec(QStringLiteral("INSERT INTO ZUVRA_FIN.CEP(CEP, CODIGO_CIDADE) VALUES ('19009003', 9003)"));
        // Each id serves as entity, supplier and farm alike. compra and complemento rely on this
        // when they write the one farm number into all of those columns.
        for (int id : {kFazendaMS, kFazendaRegime, kFazendaSP}) {
            exec(QStringLiteral("INSERT INTO ZUVRA_VEN.ENTIDADE(ID_ENTIDADE, NOME, REGIME_ESPECIAL) VALUES (%1, 'PRODUTOR %1', %2)")
                     .arg(id).arg(id == kFazendaRegime ? 1 : 0));
            exec(QStringLiteral("INSERT INTO ZUVRA_MAT.FORNECEDOR(CODIGO_FORNECEDOR, ID_ENTIDADE) VALUES (%1, %1)").arg(id));
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.PROPRIEDADE_RURAL(ID_PROPRIEDADE_RURAL, NOME, ID_ENTIDADE, CEP) "
                                "VALUES (%1, 'FAZENDA %1', %1, '%2')")
                     .arg(id).arg(id == kFazendaSP ? QStringLiteral("19009003") : QStringLiteral("79009001")));
        }
        // Price list of the species used here: MS with a 10 % ICMS discount.
        for (int especie : {1, 3, 5})
            for (const char* uf : {"MS", "SP"}) {
                // Clears any price already there for the species and state, so that the row
                // inserted next is the only one.
                exec(QStringLiteral("DELETE FROM ZUVRA_PEC.PAUTA_COMPRA_GADO WHERE ID_ESPECIE_GADO = %1 AND UF = '%2'")
                         .arg(especie).arg(QLatin1String(uf)));
                // Both states get the price 2400, the same as the default valorPauta of a
                // purchase; only the discount differs, 10 for MS and 0 for SP.
                exec(QStringLiteral("INSERT INTO ZUVRA_PEC.PAUTA_COMPRA_GADO(ID_ESPECIE_GADO, UF, VALOR_PAUTA, "
                                    "DESCONTO_ICMS) VALUES (%1, '%2', 2400, %3)")
                         .arg(especie).arg(QLatin1String(uf)).arg(QLatin1String(uf) == QLatin1String("MS") ? 10 : 0));
            }
    }

    static double dia(int y, int m, int d) { return fmt::encodeDate(y, m, d); }

    // A purchase slaughtered on a day and entered by one entry invoice.
    struct Compra {
        int id = 1;                  // order, settlement, lot and entry invoice keys
        int fazenda = kFazendaMS;
        // Day of the order, receipt, slaughter and entry invoice, as dia returns it; producer
        // invoices are dated relative to it.
        double data = 0;
        QString tipo = QStringLiteral("P");
        int especie = 1;
        // Goes whole into the order, the lot and the entry invoice, but is divided among the
        // producer invoices.
        double quantidade = 10;
        double valorTotal = 20000;   // the entry invoice item's value
        double aliquotaEntrada = 12;
        double peso = 4500;
        double icmsOrigem = 0;
        double valorBruto = 21000;   // settlement's gross value
        double valorPauta = 2400;
        std::vector<double> notasProdutor;  // producer invoice numbers (empty: one, id * 10)
        double valorNfp = 2000;      // value of each producer invoice (and its item)
        double aliquotaNfp = 12;
        double dataIcms = std::nan("");  // NaN: none
        // These four hold the bare word NULL to mean no value; txt turns them into SQL.
        QString especieIcms = QStringLiteral("NULL"), serieIcms = QStringLiteral("NULL");
        QString documentoIcms = QStringLiteral("NULL"), cidadeIcms = QStringLiteral("NULL");
        int notaEntrada = 0;         // number of the entry invoice (0: 5000 + id)
        int empresa = 1;
    };

    // Leaves the word NULL unquoted so that SQL reads it as a null, and quotes anything else: GNRE
    // becomes 'GNRE'.
    static QString txt(const QString& s) { return s == QStringLiteral("NULL") ? s : QStringLiteral("'%1'").arg(s); }

    // Inserts parents before the rows that refer to them: order, receipt, item, producer invoices,
    // settlement, lot, entry invoice. Nearly every key is c.id itself, so two purchases in one
    // test need different ids, even when they belong to different companies.
    void compra(const Compra& c) {
        const std::vector<db::BoundParam> d{testdb::dateParam(QStringLiteral("D"), c.data)};
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ORDEM_COMPRA_GADO(ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ORDEM, "
                            "DATA_ABATE, TIPO_ABATE, ID_ENTIDADE, ID_PROPRIEDADE_RURAL) VALUES (%1, %2, :D, :D, '%3', %4, %4)")
                 .arg(c.id).arg(c.empresa).arg(c.tipo).arg(c.fazenda),
             d);
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.RECEBIMENTO_GADO(ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, "
                            "DATA_RECEBIMENTO) VALUES (%1, %1, :D)").arg(c.id),
             d);
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO(ID_ITEM_ORDEM_COMPRA_GADO, ID_ORDEM_COMPRA_GADO, "
                            "ID_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, VALOR_PAUTA) VALUES (%1, %1, %2, %3, 2000, %4)")
                 .arg(c.id).arg(c.especie).arg(c.quantidade).arg(c.valorPauta));
        std::vector<double> notas = c.notasProdutor;
        if (notas.empty())
            notas.push_back(c.id * 10);
        int k = 0;
        for (double n : notas) {
            // k goes up here, so the lines below see it counted from 1. With id 3 and two invoices
            // the keys are 300 and 301, the series U1 and U2, and the dates the day before c.data
            // and c.data itself. The factor 100 leaves room for 100 invoices before the keys run
            // into those of the next id.
            const int idNfp = c.id * 100 + k++;
            // The number is written with format 'f' and no decimals because the default format
            // would turn 1234567 into 1.23457e+06.
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.NOTA_FISCAL_PRODUTOR(ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO, "
                                "ID_ENTIDADE, ID_PROPRIEDADE_RURAL, NUMERO_NOTA_FISCAL_PRODUTOR, SERIE, DATA_EMISSAO, "
                                "ALIQUOTA_ICMS, VALOR_TOTAL) VALUES (%1, %2, %3, %3, %4, 'U%5', :D, %6, %7)")
                     .arg(idNfp).arg(c.id).arg(c.fazenda).arg(n, 0, 'f', 0).arg(k)
                     .arg(c.aliquotaNfp).arg(c.valorNfp),
                 {testdb::dateParam(QStringLiteral("D"), c.data - 2 + k)});
            // The quantity is shared out but the value is not: 10 head on two invoices give 5
            // each, while both carry the full valorNfp, 4000 together by default.
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR(ID_ITEM_NOTA_FISCAL_PRODUTOR, "
                                "ID_NOTA_FISCAL_PRODUTOR, ID_ESPECIE_GADO, QUANTIDADE, VALOR) VALUES (%1, %1, %2, %3, %4)")
                     .arg(idNfp).arg(c.especie).arg(c.quantidade / double(notas.size())).arg(c.valorNfp));
        }
        // The four texts go in through a single arg call, so a percent sign followed by a digit
        // inside one of them is not taken for a placeholder. A NaN dataIcms is bound as a DateTime
        // parameter without a value, which keeps the statement the same in both cases.
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ACERTO(ID_ACERTO, ID_ORDEM_COMPRA_GADO, VALOR_BRUTO, ICMS_ORIGEM, "
                            "DATA_ICMS, ESPECIE_ICMS, SERIE_ICMS, DOCUMENTO_ICMS, CIDADE_ICMS, CANCELADO) "
                            "VALUES (%1, %1, %2, %3, :D, %4, %5, %6, %7, 0)")
                 .arg(c.id).arg(c.valorBruto).arg(c.icmsOrigem).arg(txt(c.especieIcms), txt(c.serieIcms),
                                                                    txt(c.documentoIcms), txt(c.cidadeIcms)),
             {std::isnan(c.dataIcms) ? db::BoundParam{QStringLiteral("D"), db::ParamType::DateTime, {}}
                                     : testdb::dateParam(QStringLiteral("D"), c.dataIcms)});
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.LOTE_ABATE(ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, NUMERO_LOTE) "
                            "VALUES (%1, %1, %1)").arg(c.id));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ACERTO_LOTE(ID_ACERTO, ID_LOTE_ABATE) VALUES (%1, %1)").arg(c.id));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.LOTE_ABATE_PRECO(ID_LOTE_ABATE_PRECO, ID_LOTE_ABATE, "
                            "ID_ESPECIE_GADO_NOTA, QUANTIDADE, PESO) VALUES (%1, %1, %2, %3, %4)")
                 .arg(c.id).arg(c.especie).arg(c.quantidade).arg(c.peso));
        // Id 7 gets number 5007 unless the test names one; 0 cannot be asked for, as it means the
        // default.
        const int numeroNe = c.notaEntrada ? c.notaEntrada : 5000 + c.id;
        // COMPLEMENTO 0 marks an ordinary entry invoice; complemento writes 1. Both use the same
        // key column, so a complement's seq must differ from the id of every purchase in the test.
        exec(QStringLiteral("INSERT INTO ZUVRA_MAT.NOTA_ENTRADA(SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                            "SERIE, DATA_EMISSAO, CODIGO_FORNECEDOR, ID_PROPRIEDADE_RURAL, ALIQUOTA_ICMS, VALOR_TOTAL, "
                            "COMPLEMENTO) VALUES (%1, %2, %3, '1', :D, %4, %4, %5, %6, 0)")
                 .arg(c.id).arg(c.empresa).arg(numeroNe).arg(c.fazenda).arg(c.aliquotaEntrada).arg(c.valorTotal),
             d);
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ACERTO_NOTA_FISCAL(ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (%1, %1)")
                 .arg(c.id));
        // The unit value is derived from the total, 20000 / 10 = 2000 by default. A quantity of 0
        // gives 0, since the division would put an infinity into the SQL text.
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_ESPECIE_NOTA(ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                            "ID_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, ALIQUOTA_ICMS, VALOR_TOTAL) VALUES (%1, %1, %2, %3, "
                            "%4, %5, %6)")
                 .arg(c.id).arg(c.especie).arg(c.quantidade)
                 .arg(c.quantidade ? c.valorTotal / c.quantidade : 0).arg(c.aliquotaEntrada).arg(c.valorTotal));
    }

    // A complement entry invoice from a farm with its ICMS taxation.
    void complemento(int seq, int numero, double data, int fazenda, double base, double aliquota, double credito) {
        // Has no order, settlement or species item behind it. The header rate is fixed at 12; the
        // aliquota argument goes only into the taxation row below.
        exec(QStringLiteral("INSERT INTO ZUVRA_MAT.NOTA_ENTRADA(SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                            "SERIE, DATA_EMISSAO, CODIGO_FORNECEDOR, ID_PROPRIEDADE_RURAL, ALIQUOTA_ICMS, COMPLEMENTO) "
                            "VALUES (%1, 1, %2, '1', :D, %3, %3, 12, 1)")
                 .arg(seq).arg(numero).arg(fazenda),
             {testdb::dateParam(QStringLiteral("D"), data)});
        // The credit is stored as passed, not worked out from base and rate, so a test may choose
        // figures that do not agree.
        exec(QStringLiteral("INSERT INTO ZUVRA_MAT.TRIBUTACAO_ENTRADA(SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, "
                            "BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO) VALUES (%1, 1, %2, %3, %4)")
                 .arg(seq).arg(base).arg(aliquota).arg(credito));
    }

    // In the detail screen's tests, tipo 1 is a section II certificate and 0 a section IV one. The
    // bulletin is named by its key, and the id comes from the test, not from the sequence.
    void certificado(int id, int boletim, int tipo, const QString& numero, const QString& uf, double valor) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO(ID_BOLETIM_ABATE_CERTIFICADO, "
                            "ID_BOLETIM_ABATE, TIPO, NUMERO_CERTIFICADO, UF, VALOR_CREDITO) VALUES (%1, %2, %3, '%4', '%5', %6)")
                 .arg(id).arg(boletim).arg(tipo).arg(numero, uf).arg(valor));
    }

    // The bulletin of key id as the list screen would hand it (company 1
    // being the session's company).
    boletim::print::Entrada entrada(int id) { return boletim::print::carregaEntrada(id, QVariant(1.0)); }
};

}  // namespace bt
