// Both printouts of every bulletin of generated demo databases (a table of
// demos), read back as printed (the pre-printed form's grid, the layout's
// page model): they carry the same figures wherever they share one (head,
// value, weight and credit per species and origin, the certificates of
// sections II and IV, the block totals, the movement A to E, the statement's
// lines and total), and on each printout every total is the sum of the lines
// printed above it. Under the printouts, the layout's feeding queries and the
// form's queries agree row for row.

#include "DemoFixture.h"
#include "FormularioFixture.h"

#include "bulletin/print/ImpressaoLayout.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "platform/charprint/RDprint.h"

#include <map>

using namespace boletim::print;

namespace {

// "1.234,56" / "(1.234,56)" / "12" as printed, to a number; empty as 0.
double numero(QString t) {
    t = t.trimmed();
    if (t.isEmpty())
        return 0;
    const bool negativo = t.startsWith(QLatin1Char('(')) || t.startsWith(QLatin1Char('-'));
    t.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    EXPECT_TRUE(ok) << t.toStdString();
    return negativo ? -v : v;
}

// Figures are compared to the cent.
long long cent(double v) { return std::llround(v * 100); }

struct Linha {
    long long quantidade = 0, valor = 0, peso = 0, credito = 0;
    bool operator==(const Linha&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Linha& l) {
    return os << "{cab " << l.quantidade << ", valor " << l.valor << ", peso " << l.peso << ", credito " << l.credito
              << "}";
}
Linha& operator+=(Linha& a, const Linha& b) {
    a.quantidade += b.quantidade;
    a.valor += b.valor;
    a.peso += b.peso;
    a.credito += b.credito;
    return a;
}

// One block of a printed bulletin: lines per species (the first 12
// characters, as the form prints them), certificates ("number UF" -> credit),
// the totals line and the sum of what is printed above it.
struct Bloco {
    std::map<QString, Linha> especies;
    std::map<QString, long long> certificados;
    Linha total, somaDasLinhas;
};

struct Impresso {
    Bloco deste, outro;
    std::map<QString, long long> movimento;  // A, B, C, D, E and their parts
};

Linha& somaEspecie(Bloco& b, const QString& especie) { return b.especies[especie.left(12)]; }

// ---- the pre-printed form

Impresso leFormulario(const charprint::Document& doc) {
    Impresso out;
    const size_t frentes = doc.sheets.size() - 1;  // the last sheet is the back page
    for (size_t f = 0; f < frentes; ++f) {
        const charprint::Sheet& s = doc.sheets[f];
        for (auto [bloco, primeira, totais] : {std::tuple{&out.deste, 29, 47}, std::tuple{&out.outro, 53, 70}}) {
            for (int l = primeira; l < primeira + 17; ++l) {
                const QString cert = bt::em(s, l, 56);
                Linha x{cent(numero(bt::em(s, l, 18))), cent(numero(bt::em(s, l, 40))), cent(numero(bt::em(s, l, 52))),
                        cent(numero(bt::em(s, l, 75)))};
                if (!cert.isEmpty()) {
                    bloco->certificados[(cert + QLatin1Char(' ') + bt::em(s, l, 64)).trimmed()] += x.credito;
                    bloco->somaDasLinhas.credito += x.credito;
                } else if (!bt::em(s, l, 40).isEmpty()) {
                    somaEspecie(*bloco, bt::em(s, l, 7)) += x;
                    bloco->somaDasLinhas += x;
                }
            }
            Linha t{cent(numero(bt::em(s, totais, 18))), cent(numero(bt::em(s, totais, 40))),
                    cent(numero(bt::em(s, totais, 52))), 0};
            bloco->total += t;
            // Block I's credit is the sheet's; block II's runs over the sheets.
            if (bloco == &out.deste)
                bloco->total.credito += cent(numero(bt::em(s, totais, 75)));
            else
                bloco->total.credito = cent(numero(bt::em(s, totais, 75)));
        }
    }
    const charprint::Sheet& verso = doc.sheets.back();
    const std::pair<const char*, std::pair<int, int>> figuras[] = {
        {"A", {5, 72}},  {"DESTE_ESTADO", {7, 61}}, {"OUTRO_ESTADO", {9, 61}}, {"B", {12, 61}},
        {"C", {14, 73}}, {"ABATES", {16, 62}},      {"SAIDAS_EM_PE", {18, 62}}, {"SAIDA1", {20, 62}},
        {"SAIDA2", {21, 62}}, {"D", {25, 62}},      {"E", {27, 72}}};
    for (const auto& [nome, pos] : figuras)
        out.movimento[QString::fromLatin1(nome)] = std::llround(numero(bt::em(verso, pos.first, pos.second)));
    return out;
}

// ---- the report layout

// Texts of the layout's pages by the field that printed them.
Impresso leLayout(const rpt::Document& doc, bool comCreditos) {
    Impresso out;
    for (const rpt::Page& p : doc.pages) {
        double divisa = -1;  // top of block III's heading
        for (const auto& item : p.items)
            if (const auto* t = std::get_if<rpt::TextItem>(&item))
                if (t->text.contains(QStringLiteral("DIRETAMENTE DE OUTRA UNID")))
                    divisa = t->box.top;
        struct Registro {
            QString especie, certificado, uf;
            Linha l;
        };
        std::map<std::pair<int, long long>, Registro> linhas;  // (block, top) -> printed line
        for (const auto& item : p.items) {
            const auto* t = std::get_if<rpt::TextItem>(&item);
            if (!t)
                continue;
            if (out.movimento.count(t->source) == 0 &&
                QStringList{"A", "DESTE_ESTADO", "OUTRO_ESTADO", "B", "C", "ABATES", "SAIDAS_EM_PE", "SAIDA1", "SAIDA2",
                            "D", "E"}
                    .contains(t->source))
                out.movimento[t->source] = std::llround(numero(t->text));
            if (divisa < 0)
                continue;
            const int b = t->box.top < divisa ? 0 : 1;
            Bloco& bloco = b == 0 ? out.deste : out.outro;
            static const QStringList numericos{"QUANTIDADE", "VALOR_TOTAL", "PESO", "VALOR_CREDITO", "TOTAL_QUANTIDADE",
                                               "TOTAL_VALOR_TOTAL", "TOTAL_PESO", "TOTAL_VALOR_CREDITO"};
            const double v = numericos.contains(t->source) ? numero(t->text) : 0;
            Registro& r = linhas[{b, std::llround(t->box.top * 100)}];
            if (t->source == QLatin1String("DESCRICAO_ESPECIE_GADO"))
                r.especie = t->text;
            else if (t->source == QLatin1String("NUMERO_CERTIFICADO"))
                r.certificado = t->text;
            else if (t->source == QLatin1String("UF_CERTIFICADO"))
                r.uf = t->text;
            else if (t->source == QLatin1String("QUANTIDADE"))
                r.l.quantidade = cent(v);
            else if (t->source == QLatin1String("VALOR_TOTAL"))
                r.l.valor = cent(v);
            else if (t->source == QLatin1String("PESO"))
                r.l.peso = cent(v);
            else if (t->source == QLatin1String("VALOR_CREDITO"))
                r.l.credito = cent(v);
            else if (t->source == QLatin1String("TOTAL_QUANTIDADE"))
                bloco.total.quantidade = cent(v);
            else if (t->source == QLatin1String("TOTAL_VALOR_TOTAL"))
                bloco.total.valor = cent(v);
            else if (t->source == QLatin1String("TOTAL_PESO"))
                bloco.total.peso = cent(v);
            else if (t->source == QLatin1String("TOTAL_VALOR_CREDITO"))
                bloco.total.credito = cent(v);
        }
        for (const auto& [chave, r] : linhas) {
            Bloco& bloco = chave.first == 0 ? out.deste : out.outro;
            if (!r.certificado.isEmpty()) {
                bloco.certificados[(r.certificado + QLatin1Char(' ') + (chave.first == 0 ? r.uf : QString())).trimmed()] +=
                    r.l.credito;
                bloco.somaDasLinhas.credito += r.l.credito;
            } else if (!r.especie.isEmpty()) {
                somaEspecie(bloco, r.especie) += r.l;
                bloco.somaDasLinhas += r.l;
            }
        }
    }
    if (!comCreditos)
        for (Bloco* b : {&out.deste, &out.outro})
            b->total.credito = b->somaDasLinhas.credito = 0;
    return out;
}

// The statement, per entry invoice number: base, ICMS paid, operation
// value, ICMS due, credit; and its total.
struct Demonstrativo {
    std::map<QString, std::vector<long long>> linhas;
    long long total = 0, somaDasLinhas = 0;
};

Demonstrativo leDemonstrativoFormulario(const charprint::Document& doc) {
    Demonstrativo out;
    for (const charprint::Sheet& s : doc.sheets) {
        int linhaTotal = 0;
        for (const charprint::Cell& c : s.cells)
            if (c.column == 208 && bt::em(s, c.line, 126).isEmpty() && bt::em(s, c.line, 41) != QLatin1String("TRANSPORTE"))
                linhaTotal = std::max(linhaTotal, c.line);
        for (const charprint::Cell& c : s.cells) {
            if (c.column != 126)
                continue;
            auto& v = out.linhas[c.text];
            v.resize(5);
            int i = 0;
            for (int col : {91, 120, 162, 185, 208})
                v[size_t(i++)] += cent(numero(bt::em(s, c.line, col)));
            out.somaDasLinhas += cent(numero(bt::em(s, c.line, 208)));
        }
        out.total = cent(numero(bt::em(s, linhaTotal, 208)));
    }
    return out;
}

Demonstrativo leDemonstrativoLayout(const rpt::Document& doc) {
    Demonstrativo out;
    const QStringList colunas{"BASE_CALCULO", "ICMS_PAGO", "VALOR_OPERACAO", "ICMS_INCIDENTE", "CONTA_GRAFICA"};
    for (const rpt::Page& p : doc.pages) {
        std::map<long long, std::pair<QString, std::vector<long long>>> linhas;
        for (const auto& item : p.items) {
            const auto* t = std::get_if<rpt::TextItem>(&item);
            if (!t)
                continue;
            if (t->source == QLatin1String("TOTAL_CONTA_GRAFICA"))
                out.total = cent(numero(t->text));
            auto& l = linhas[std::llround(t->box.top * 100)];
            l.second.resize(5);
            if (t->source == QLatin1String("NUMERO_NFE"))
                l.first = t->text;
            else if (colunas.contains(t->source))
                l.second[size_t(colunas.indexOf(t->source))] = cent(numero(t->text));
        }
        for (const auto& [top, l] : linhas) {
            if (l.first.isEmpty())
                continue;
            auto& v = out.linhas[l.first];
            v.resize(5);
            for (size_t i = 0; i < 5; ++i)
                v[i] += l.second[i];
            out.somaDasLinhas += l.second[4];
        }
    }
    return out;
}

struct Soma {
    double quantidade = 0, valor = 0, peso = 0, credito = 0;
    int linhas = 0;
};

// Sums of a query's rows by a text column.
std::map<QString, Soma> somaPor(db::Query& q, const char* chave, const char* valor) {
    std::map<QString, Soma> out;
    if (!q.active())
        return out;
    for (int r = 1; r <= q.recordCount(); ++r) {
        auto campo = [&](const char* n) { return q.valueAt(r, q.fieldByName(QString::fromLatin1(n))).toDouble(); };
        const QString k = q.asStringAt(r, q.fieldByName(QString::fromLatin1(chave)));
        if (k.isEmpty())
            continue;
        Soma& s = out[k];
        s.quantidade += campo("QUANTIDADE");
        s.valor += campo(valor);
        s.peso += campo("PESO");
        s.credito += campo("VALOR_CREDITO");
        ++s.linhas;
    }
    return out;
}

// The layout's feeding queries against the form's queries of one bulletin:
// this-state lines per species add up to the layout's line; other-state heads
// and weights per species, and their credits add up to the credits printed on
// the form's block III entry lines; the carried A and the day's entries.
// Returns the number of other-state lines.
int conferemAsConsultas(ImpressaoBoletim& pre, const charprint::Document& folhas, ImpressaoLayout& lay,
                        const EntradaLayout& el) {
    const auto de = somaPor(lay.Q_For_Empresa, "DESCRICAO_ESPECIE_GADO", "VALOR_TOTAL");
    const auto deForm = somaPor(pre.Q_MesmaUF(), "ESPECIE", "VALOR_TOTAL");
    EXPECT_EQ(de.size(), deForm.size());
    for (const auto& [especie, f] : deForm) {
        if (!de.count(especie)) {
            ADD_FAILURE() << especie.toStdString();
            continue;
        }
        const Soma& l = de.at(especie);
        EXPECT_EQ(l.quantidade, f.quantidade) << especie.toStdString();
        EXPECT_NEAR(l.valor, f.valor, 0.005) << especie.toStdString();
        EXPECT_NEAR(l.peso, f.peso, 0.005) << especie.toStdString();
        EXPECT_NEAR(l.credito, f.credito, 0.005 * f.linhas + 0.001) << especie.toStdString();
    }
    const auto fe = somaPor(lay.Q_For_OutraUF, "DESCRICAO_ESPECIE_GADO", "VALOR_TOTAL");
    const auto feForm = somaPor(pre.Q_OutrasUF(), "ESPECIE", "TOTAL_ITEM");
    EXPECT_EQ(fe.size(), feForm.size());
    int linhasFE = 0;
    for (const auto& [especie, f] : feForm) {
        if (!fe.count(especie)) {
            ADD_FAILURE() << especie.toStdString();
            continue;
        }
        EXPECT_EQ(fe.at(especie).quantidade, f.quantidade) << especie.toStdString();
        EXPECT_NEAR(fe.at(especie).peso, f.peso, 0.005) << especie.toStdString();
        linhasFE += f.linhas;
    }
    double creditoFE = 0;
    for (const auto& [especie, l] : fe)
        creditoFE += l.credito;
    // The credits printed on block III's entry lines (a certificate's line
    // has its number in column 56).
    long long creditoForm = 0;
    for (size_t folha = 0; folha + 1 < folhas.sheets.size(); ++folha)
        for (int linha = 53; linha <= 69; ++linha)
            if (bt::em(folhas.sheets[folha], linha, 56).isEmpty())
                creditoForm += cent(numero(bt::em(folhas.sheets[folha], linha, 75)));
    EXPECT_NEAR(creditoFE, double(creditoForm) / 100, 0.005 * linhasFE + 0.001);

    const Movimento m = lay.movimento(el);
    const double a = pre.Q_BoletimAnterior.active() && !pre.Q_BoletimAnterior.isEmpty()
                         ? pre.Q_BoletimAnterior.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM")).asFloat()
                         : 0.0;
    EXPECT_EQ(m.a, qint64(a));
    EXPECT_EQ(m.desteEstado, qint64(pre.Q_Entradas.fieldByName(QStringLiteral("QTDE_DENTRO")).asFloat()));
    EXPECT_EQ(m.outroEstado, qint64(pre.Q_Entradas.fieldByName(QStringLiteral("QTDE_FORA")).asFloat()));
    return linhasFE;
}

// The demos compared: eight days of the default plant, and six busy days
// across a year's end.
struct Demo {
    const char* nome;
    int dias;
    QDate fim;
    double cabecasPorDia;
};
const Demo kDemos[] = {{"EightDays", 8, QDate(2024, 3, 15), 1000}, {"AcrossTheYearsEnd", 6, QDate(2025, 1, 3), 400}};

class ImpressoesConferem : public bt::DemoTest, public ::testing::WithParamInterface<Demo> {
protected:
    hostdb::DemoOptions opcoes() const override {
        hostdb::DemoOptions o;
        o.days = GetParam().dias;
        o.endDate = GetParam().fim;
        o.headPerDay = GetParam().cabecasPorDia;
        return o;
    }
};

TEST_P(ImpressoesConferem, BothPrintoutsOfEveryDemoBulletinCarryTheSameFigures) {
    db::Query ids;
    ids.setSql({QStringLiteral("SELECT ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE ORDER BY ID_BOLETIM_ABATE")});
    ids.open();
    ASSERT_GE(ids.recordCount(), 10);
    int comCertificados = 0, comOutroEstado = 0, comDemonstrativo = 0, comA = 0, comLinhasFE = 0;
    for (int n = 1; n <= ids.recordCount(); ++n) {
        const double id = ids.valueAt(n, ids.fieldByName(QStringLiteral("ID_BOLETIM_ABATE"))).toDouble();
        SCOPED_TRACE(QStringLiteral("bulletin %1").arg(id).toStdString());
        const Entrada e = carregaEntrada(id, QVariant(1.0));
        EstadoFormulario estado;

        ImpressaoBoletim form;
        charprint::Document folhas;
        form.RDprint1.onFechar = [&](const charprint::Document& d) { folhas = d; };
        ASSERT_TRUE(form.Imprime(e, estado));
        const Impresso f = leFormulario(folhas);

        ImpressaoLayout dados;
        RelatoriosLayout rel(dados);
        EntradaLayout el;
        el.idBoletim = id;
        el.codigoEmpresa = e.empresa.num(QStringLiteral("CODIGO_EMPRESA"));
        el.abate = boletim::Abate::Todos;  // the layouts follow the bulletin's own kind
        el.agrupado = e.agrupado;
        rpt::Report& r = rel.preparaBoletim(el);
        const bool completo = &r == &rel.ppReport1;
        const Impresso l = leLayout(r.generate(), completo);
        comLinhasFE += conferemAsConsultas(form, folhas, dados, el) > 0;

        for (auto [nome, fb, lb] : {std::tuple{"block I", &f.deste, &l.deste}, std::tuple{"block III", &f.outro, &l.outro}}) {
            SCOPED_TRACE(nome);
            Bloco formBloco = *fb;
            if (!completo)  // the ordinance layout prints no credits
                for (auto& [k, linha] : formBloco.especies)
                    linha.credito = 0;
            if (!completo)
                formBloco.total.credito = formBloco.somaDasLinhas.credito = 0;
            EXPECT_EQ(lb->especies, formBloco.especies);
            if (completo)
                EXPECT_EQ(lb->certificados, formBloco.certificados);
            EXPECT_EQ(lb->total, formBloco.total);
            // Each printout: the totals are the sums of the printed lines.
            EXPECT_EQ(formBloco.total, formBloco.somaDasLinhas);
            EXPECT_EQ(lb->total, lb->somaDasLinhas);
        }
        EXPECT_EQ(l.movimento, f.movimento);
        EXPECT_EQ(l.movimento.size(), 11u);
        comCertificados += completo && !(f.deste.certificados.empty() && f.outro.certificados.empty());
        comOutroEstado += !f.outro.especies.empty();
        comA += f.movimento.count(QStringLiteral("A")) && f.movimento.at(QStringLiteral("A")) != 0;

        // The ICMS credit statement.
        ImpressaoDemonstrativo dem;
        charprint::Document dfolhas;
        dem.RDprint2.onFechar = [&](const charprint::Document& d) { dfolhas = d; };
        EstadoFormulario estadoDem;
        ASSERT_TRUE(dem.Imprime(e, estadoDem));
        const Demonstrativo df = leDemonstrativoFormulario(dfolhas);
        const Demonstrativo dl = leDemonstrativoLayout(rel.preparaDemonstrativo(el).generate());
        EXPECT_EQ(dl.linhas, df.linhas);
        EXPECT_EQ(dl.total, df.total);
        EXPECT_EQ(df.total, df.somaDasLinhas);
        EXPECT_EQ(dl.total, dl.somaDasLinhas);
        comDemonstrativo += !df.linhas.empty();
    }
    // The demo exercises what is compared.
    EXPECT_GT(comCertificados, 0);
    EXPECT_GT(comOutroEstado, 0);
    EXPECT_GT(comDemonstrativo, 0);
    EXPECT_GT(comA, 0);
    EXPECT_GT(comLinhasFE, 0);
}

INSTANTIATE_TEST_SUITE_P(Demos, ImpressoesConferem, ::testing::ValuesIn(kDemos),
                         [](const ::testing::TestParamInfo<Demo>& i) { return std::string(i.param.nome); });

}  // namespace
