// Every kind of PDF the module writes is fit to be kept as a tax record:
// it declares PDF/A-1b in its XMP metadata, embeds every font it uses, and
// carries its title and author, read back with the poppler tools.

#include "DemoFixture.h"
#include "FormularioFixture.h"

#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "framework/U_Listagem5.h"
#include "platform/charprint/Outputs.h"
#include "platform/charprint/RDprint.h"
#include "platform/files/ArchivalPdf.h"
#include "platform/report/Render.h"
#include "platform/ui/DataControls.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>

using namespace boletim::print;

namespace {

QString run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << tool.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the archive asks of a PDF, as poppler reads it.
struct Leitura {
    QString titulo, autor, parte, conformidade;
    int fontes = 0, naoEmbutidas = 0;
};

Leitura le(const QString& pdf) {
    Leitura l;
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression titulo(QStringLiteral("^Title:\\s*(.*)$"), QRegularExpression::MultilineOption);
    l.titulo = titulo.match(info).captured(1).trimmed();
    const QString xmp = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    static const QRegularExpression autor(QStringLiteral("<dc:creator>\\s*<rdf:Seq>\\s*<rdf:li>([^<]*)</rdf:li>"));
    static const QRegularExpression parte(QStringLiteral("<pdfaid:part>([^<]*)</pdfaid:part>"));
    static const QRegularExpression conf(QStringLiteral("<pdfaid:conformance>([^<]*)</pdfaid:conformance>"));
    l.autor = autor.match(xmp).captured(1);
    l.parte = parte.match(xmp).captured(1);
    l.conformidade = conf.match(xmp).captured(1);
    // pdffonts: a header of two lines, then one line a font; "emb" is the
    // column after the encoding.
    const QStringList linhas = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 2; i < linhas.size(); ++i) {
        ++l.fontes;
        static const QRegularExpression emb(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
        const auto m = emb.match(linhas[i]);
        EXPECT_TRUE(m.hasMatch()) << linhas[i].toStdString();
        l.naoEmbutidas += m.captured(1) != QLatin1String("yes");
    }
    return l;
}

class PdfArquivo : public bt::DemoTest {
protected:
    hostdb::DemoOptions opcoes() const override {
        hostdb::DemoOptions o;
        o.days = 2;
        o.endDate = QDate(2026, 3, 3);
        return o;
    }
};

TEST_F(PdfArquivo, EveryKindIsPdfA1bWithItsFontsEmbeddedTitleAndAuthor) {
    for (const char* tool : {"pdfinfo", "pdffonts"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " (poppler-utils) is not installed";
    db::Query ids;
    ids.setSql({QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) AS ID FROM ZUVRA_PEC.BOLETIM_ABATE")});
    ids.open();
    const double id = ids.fieldByName(QStringLiteral("ID")).value().toDouble();
    const Entrada e = carregaEntrada(id, QVariant(1.0));
    EntradaLayout el;
    el.idBoletim = id;
    el.codigoEmpresa = e.empresa.num(QStringLiteral("CODIGO_EMPRESA"));
    el.abate = boletim::Abate::Todos;
    el.agrupado = e.agrupado;

    // Each kind writes its PDF to the file given and returns its title.
    using Escreve = std::function<QString(const QString&)>;
    const auto layout = [](const rpt::Document& d, const QString& f) {
        rpt::writePdf(d, f);
        return d.title;
    };
    const auto formulario = [](const charprint::Document& d, const QString& f) {
        charprint::writePdf(d, f);
        return d.title;
    };
    struct Caso {
        const char* nome;
        Escreve escreve;
    };
    const Caso casos[] = {
        {"bulletin layout",
         [&](const QString& f) {
             ImpressaoLayout dados;
             RelatoriosLayout rel(dados);
             return layout(rel.preparaBoletim(el).generate(), f);
         }},
        {"statement layout",
         [&](const QString& f) {
             ImpressaoLayout dados;
             RelatoriosLayout rel(dados);
             return layout(rel.preparaDemonstrativo(el).generate(), f);
         }},
        {"pre-printed bulletin",
         [&](const QString& f) {
             ImpressaoBoletim form;
             EstadoFormulario estado;
             return formulario(bt::imprimeFormulario(form, form.RDprint1, estado, e), f);
         }},
        {"pre-printed statement",
         [&](const QString& f) {
             ImpressaoDemonstrativo dem;
             EstadoFormulario estado;
             return formulario(bt::imprimeFormulario(dem, dem.RDprint2, estado, e), f);
         }},
        {"column listing",
         [&](const QString& f) {
             db::Query q;
             q.setSql({QStringLiteral("SELECT NUMERO, DATA FROM ZUVRA_PEC.BOLETIM_ABATE")});
             q.open();
             db::DataSource ds(&q);
             ui::DBGrid grid;
             grid.setDataSource(&ds);
             grid.addColumn(QStringLiteral("NUMERO"), QStringLiteral("Número"), 60, Qt::AlignRight);
             grid.addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 100);
             TF_Listagem5 l;
             l.ReportTitle = QStringLiteral("Boletins de Abate");
             l.CriaRelatorio(&grid);
             return layout(l.report().generate(), f);
         }},
        {"inconsistency report",
         [&](const QString& f) {
             TF_ProcessarContabilizacaoInconsistencia w;
             return layout(w.Relatorio.generate(), f);
         }},
    };
    QTemporaryDir dir;
    const QString autor = files::currentUserName();
    ASSERT_FALSE(autor.isEmpty());
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(++n));
        const QString titulo = c.escreve(pdf);
        ASSERT_FALSE(titulo.isEmpty());
        const Leitura l = le(pdf);
        EXPECT_EQ(l.parte, QStringLiteral("1"));
        EXPECT_EQ(l.conformidade, QStringLiteral("B"));
        EXPECT_EQ(l.titulo, titulo);
        EXPECT_EQ(l.autor, autor);
        EXPECT_GT(l.fontes, 0);
        EXPECT_EQ(l.naoEmbutidas, 0);
    }
}

}  // namespace
