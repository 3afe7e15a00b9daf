// Every kind of PDF the module writes is fit to be kept as a tax record:
// it declares PDF/A-1b in its XMP metadata, carries the sRGB output intent
// with its ICC profile, uses no transparency, embeds every font it uses, and
// carries its title and author (the account's name, read from the system's
// user list), read back with the poppler tools and from the file itself.

#include "DemoFixture.h"
#include "FormularioFixture.h"

#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "framework/U_Listagem5.h"
#include "platform/charprint/Outputs.h"
#include "platform/charprint/RDprint.h"
#include "platform/report/Render.h"
#include "platform/ui/DataControls.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>

#include <unistd.h>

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
    bool intencaoComPerfil = false;  // a PDF/A output intent whose profile is an RGB ICC stream
    QStringList transparencias;      // what in the file asks for transparency
};

// The body of object n of a PDF (its dictionary and stream, up to endobj).
QByteArray objeto(const QByteArray& pdf, const QByteArray& n) {
    const QRegularExpression inicio(QStringLiteral("(^|[\\r\\n])%1 0 obj").arg(QString::fromLatin1(n)));
    const QRegularExpressionMatch m = inicio.match(QString::fromLatin1(pdf));
    if (!m.hasMatch())
        return {};
    const int fim = pdf.indexOf("endobj", m.capturedEnd());
    return pdf.mid(m.capturedEnd(), fim < 0 ? -1 : fim - m.capturedEnd());
}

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
    // The output intent and transparency, from the file's objects (their
    // dictionaries are plain text; only the streams are compressed).
    QFile f(pdf);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << pdf.toStdString();
    const QByteArray bytes = f.readAll();
    const QString texto = QString::fromLatin1(bytes);
    static const QRegularExpression intencao(
        QStringLiteral("/OutputIntents\\s*\\[[^\\]]*?(\\d+) 0 R"));
    const QRegularExpressionMatch mi = intencao.match(texto);
    if (mi.hasMatch()) {
        const QString corpo = QString::fromLatin1(objeto(bytes, mi.captured(1).toLatin1()));
        static const QRegularExpression perfil(QStringLiteral("/DestOutputProfile\\s+(\\d+) 0 R"));
        static const QRegularExpression pdfa(QStringLiteral("/S\\s*/GTS_PDFA1\\b"));
        const QRegularExpressionMatch mp = perfil.match(corpo);
        if (mp.hasMatch() && pdfa.match(corpo).hasMatch()) {
            const QByteArray icc = objeto(bytes, mp.captured(1).toLatin1());
            static const QRegularExpression rgb(QStringLiteral("/N\\s+3\\b"));
            l.intencaoComPerfil = rgb.match(QString::fromLatin1(icc)).hasMatch() && icc.contains("stream");
        }
    }
    static const QRegularExpression transparencia(
        QStringLiteral("/SMask\\s+\\d+ 0 R|/S\\s*/Transparency|/(?:CA|ca)\\s+0?\\.\\d*[1-9]|/(?:CA|ca)\\s+0\\b|"
                       "/BM\\s*/(?!Normal\\b|Compatible\\b)\\w+"));
    for (auto it = transparencia.globalMatch(texto); it.hasNext();)
        l.transparencias << it.next().captured(0);
    return l;
}

// The person the archive names as author, from the system's user list: the
// account's full name (the first part of its comment field), else its login.
QString autorDaConta() {
    const QString conta = run(QStringLiteral("getent"), {QStringLiteral("passwd"), QString::number(::getuid())}).trimmed();
    const QStringList campos = conta.split(QLatin1Char(':'));
    if (campos.size() < 5)
        return qEnvironmentVariable("USER");
    const QString nome = campos[4].section(QLatin1Char(','), 0, 0).trimmed();
    return nome.isEmpty() ? campos[0] : nome;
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
    const QString autor = autorDaConta();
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
        EXPECT_TRUE(l.intencaoComPerfil) << "no PDF/A output intent with an RGB ICC profile";
        EXPECT_TRUE(l.transparencias.isEmpty()) << l.transparencias.join(QLatin1Char(' ')).toStdString();
    }
}

}  // namespace
