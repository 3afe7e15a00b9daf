// zuvra-print: prints a printout of a slaughter bulletin without a display.
//
//   zuvra-print DATABASE PRINTOUT BULLETIN OUTPUT...
//
//   DATABASE   the embedded database file, or a server address
//              (postgresql://... or host=... dbname=...)
//   PRINTOUT   one of the table below (zuvra-print --list): the pre-printed
//              "boletim" and "demonstrativo", the report layouts
//              "boletim-layout" and "demonstrativo-layout"
//   BULLETIN   --id ID_BOLETIM_ABATE
//              | --company C --number N --year Y [--kind P|T] [--group G]
//              | --from dd/mm/yyyy --to dd/mm/yyyy [--company C] [--kind P|T]
//                [--group G]: every bulletin of the days, in order of company,
//                day, kind, group and number, into one document (one PDF with
//                a bookmark per bulletin and printout, one raw job); PRINTOUT
//                also "all" (both forms) or "all-layout" (both layouts)
//   OUTPUT     --dump (text of every sheet on stdout), --pdf FILE,
//              --escp FILE (raw dot-matrix job), --rdp FILE (the document, for
//              the preview window's "Abrir"), --printer QUEUE (raw job to a
//              CUPS queue; with --graphic, graphic printing on that printer)
//   --session-company C  the session's current company (default: the
//              bulletin's own, which marks own slaughter on the form)
//
// Exits 0 when every output was written, 1 with a message on stderr for an
// unknown bulletin, company or printout or a failed output, 2 on bad usage.

#include "bulletin/print/DadosFormulario.h"
#include "bulletin/print/ImpressaoLote.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "platform/charprint/Outputs.h"
#include "platform/db/Dataset.h"
#include "platform/db/postgresql/PgDriver.h"
#include "platform/files/AtomicFile.h"
#include "platform/format/Format.h"
#include "platform/report/Render.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>

namespace {

void out(const QString& s, FILE* f = stdout)
{
    if (f == stdout)
        files::writeOut(s.toUtf8());  // checked at exit
    else
        std::fputs(s.toUtf8().constData(), f);
}

struct Saida {
    bool dump = false;
    QString pdf, escp, printer, rdp;
    bool graphic = false;
};

// Writes a character-grid document to every output asked for. The
// document's warnings (a figure printed over its neighbour) go to the error
// output, one a line, whatever the outputs.
void emite(const charprint::Document& d, const Saida& s) {
    for (const QString& w : d.warnings)
        out(QStringLiteral("aviso: %1\n").arg(w), stderr);
    if (s.dump)
        out(charprint::dump(d));
    if (!s.pdf.isEmpty())
        charprint::writePdf(d, s.pdf);
    if (!s.escp.isEmpty())
        charprint::writeRaw(d, s.escp);
    if (!s.rdp.isEmpty())
        files::writeFile(s.rdp, charprint::toJson(d));
    if (!s.printer.isEmpty()) {
        if (s.graphic) {
            if (QPrinterInfo::printerInfo(s.printer).isNull())
                throw std::runtime_error(QStringLiteral("Impressora \"%1\" n\u00e3o encontrada").arg(s.printer).toStdString());
            QPrinter p(QPrinter::HighResolution);
            p.setPrinterName(s.printer);
            charprint::printGraphic(d, p);
        } else {
            charprint::printRaw(d, s.printer);
        }
    }
}

using boletim::print::Entrada;
using boletim::print::EstadoFormulario;

// A report layout printout of the bulletin: its own company, kind of
// slaughter and grouping, to the text dump of its page model, a PDF or a
// printer (graphic; the raw outputs belong to the pre-printed forms).
using ImprimeLayout = QString (*)(boletim::print::RelatoriosLayout&, const boletim::print::EntradaLayout&,
                                  boletim::print::Saida, const QString&);
boletim::print::EntradaLayout entradaLayout(const Entrada& e) {
    boletim::print::EntradaLayout l;
    l.idBoletim = e.boletim.num(QStringLiteral("ID_BOLETIM_ABATE"));
    l.codigoEmpresa = e.boletim.num(QStringLiteral("CODIGO_EMPRESA"));
    l.ufEmpresa = e.empresa.text(QStringLiteral("UF"));
    l.abate = e.tipoAbate == QStringLiteral("T") ? boletim::Abate::Terceiro : boletim::Abate::Proprio;
    l.agrupado = e.agrupado;
    return l;
}

void soFormularios(const Saida& s) {
    if (!s.escp.isEmpty() || !s.rdp.isEmpty() || s.graphic)
        throw std::runtime_error("--escp, --rdp and --graphic apply to the pre-printed printouts only");
}

void imprimeLayout(ImprimeLayout imprime, const Entrada& e, const Saida& s) {
    soFormularios(s);
    const boletim::print::EntradaLayout l = entradaLayout(e);
    boletim::print::ImpressoesLayout impressoes;
    using boletim::print::Saida;
    if (s.dump)
        out(imprime(impressoes.relatorios, l, Saida::Texto, {}));
    if (!s.pdf.isEmpty())
        imprime(impressoes.relatorios, l, Saida::Pdf, s.pdf);
    if (!s.printer.isEmpty())
        imprime(impressoes.relatorios, l, Saida::Impressora, s.printer);
}

// A batch of bulletins: its printouts in order, to every output asked for.
void imprimeLoteLayout(const std::vector<boletim::print::BoletimDoLote>& lote, boletim::print::ImpressosLote quais,
                       const QString& titulo, const Saida& s) {
    soFormularios(s);
    boletim::print::ImpressoesLayout impressoes;
    const auto l = boletim::print::geraLoteLayout(impressoes.relatorios, lote, quais);
    if (s.dump)
        out(boletim::print::dumpLote(*l));
    if (s.pdf.isEmpty() && s.printer.isEmpty())
        return;
    const rpt::Document d = boletim::print::junta(*l, titulo);
    if (!s.pdf.isEmpty())
        rpt::writePdf(d, s.pdf);
    if (!s.printer.isEmpty())
        boletim::print::entrega(d, boletim::print::Saida::Impressora, s.printer);
}

void imprimeLoteFormulario(const std::vector<boletim::print::BoletimDoLote>& lote,
                           boletim::print::ImpressosLote quais, const QString& titulo, const Saida& s) {
    boletim::print::ImpressaoBoletim boletim;
    boletim::print::ImpressaoDemonstrativo demonstrativo;
    EstadoFormulario estado;
    const auto l = boletim::print::geraLoteFormulario(boletim, demonstrativo, estado, lote, quais);
    const charprint::Document d = boletim::print::junta(*l, titulo);
    for (const QString& w : d.warnings)
        out(QStringLiteral("aviso: %1\n").arg(w), stderr);
    if (s.dump)
        out(boletim::print::dumpLote(*l));
    if (!s.pdf.isEmpty())
        charprint::writePdf(d, s.pdf);
    if (!s.escp.isEmpty())
        files::writeFile(s.escp, boletim::print::escpLote(*l));
    if (!s.rdp.isEmpty())
        files::writeFile(s.rdp, charprint::toJson(d));
    if (!s.printer.isEmpty()) {
        if (s.graphic) {
            if (QPrinterInfo::printerInfo(s.printer).isNull())
                throw std::runtime_error(QStringLiteral("Impressora \"%1\" n\u00e3o encontrada").arg(s.printer).toStdString());
            QPrinter p(QPrinter::HighResolution);
            p.setPrinterName(s.printer);
            charprint::printGraphic(d, p);
        } else {
            charprint::printRawJob(boletim::print::escpLote(*l), titulo, s.printer);
        }
    }
}

// The printouts of a batch by name: both forms, or both layouts, or one of
// the single printouts' names.
struct ImpressoLote {
    const char* nome;
    bool layout;
    boletim::print::ImpressosLote quais;
};
const ImpressoLote kImpressosLote[] = {
    {"boletim", false, boletim::print::ImpressosLote::Boletim},
    {"demonstrativo", false, boletim::print::ImpressosLote::Demonstrativo},
    {"all", false, boletim::print::ImpressosLote::Ambos},
    {"boletim-layout", true, boletim::print::ImpressosLote::Boletim},
    {"demonstrativo-layout", true, boletim::print::ImpressosLote::Demonstrativo},
    {"all-layout", true, boletim::print::ImpressosLote::Ambos},
};

// Binds an option's number, or a numeric NULL when the option was not given.
void numeroOuNulo(db::Query& q, const QString& nome, const QString& valor) {
    db::Param& p = q.paramByName(nome);
    if (valor.isEmpty()) {
        p.setDataType(db::ParamType::Float);
        p.clear();
    } else {
        p.setAsFloat(valor.toDouble());
    }
}

// The keys of the bulletins of the days from de to ate (and of the company,
// kind and group when given), in order of company, day, kind, group, number.
std::vector<double> boletinsDoPeriodo(double de, double ate, const QString& empresa, const QString& tipo,
                                      const QString& grupo) {
    db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("SELECT B.ID_BOLETIM_ABATE"),
              QStringLiteral("  FROM ZUVRA_PEC.BOLETIM_ABATE B"),
              QStringLiteral(" WHERE TRUNC(B.DATA) BETWEEN :DE AND :ATE"),
              QStringLiteral("   AND (:EMPRESA IS NULL OR B.CODIGO_EMPRESA = :EMPRESA)"),
              QStringLiteral("   AND (:TIPO IS NULL OR NVL(B.TIPO_ABATE, 'P') = :TIPO)"),
              QStringLiteral("   AND (:GRUPO IS NULL OR B.ID_GRUPO_ESPECIE = :GRUPO)"),
              QStringLiteral(" ORDER BY B.CODIGO_EMPRESA, TRUNC(B.DATA), NVL(B.TIPO_ABATE, 'P'), B.ID_GRUPO_ESPECIE,"),
              QStringLiteral("          B.NUMERO, B.ID_BOLETIM_ABATE")});
    q.paramByName(QStringLiteral("DE")).setAsDate(de);
    q.paramByName(QStringLiteral("ATE")).setAsDate(ate);
    numeroOuNulo(q, QStringLiteral("EMPRESA"), empresa);
    numeroOuNulo(q, QStringLiteral("GRUPO"), grupo);
    q.paramByName(QStringLiteral("TIPO")).setAsString(tipo);
    q.open();
    std::vector<double> ids;
    for (q.first(); !q.eof(); q.next())
        ids.push_back(q.fieldByName(QStringLiteral("ID_BOLETIM_ABATE")).asFloat());
    return ids;
}

// A day given as dd/mm/yyyy, strictly.
double dia(const QString& option, const QString& value) {
    const QDate d = QDate::fromString(value.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw std::invalid_argument(
            QStringLiteral("%1 takes a day as dd/mm/yyyy, not \"%2\"").arg(option, value).toStdString());
    return double(QDate(1899, 12, 30).daysTo(d));
}

// The printouts: name, what it is, how it prints.
struct Impresso {
    const char* nome;
    const char* descricao;
    std::function<void(const Entrada&, const Saida&)> imprime;
};

const Impresso kImpressos[] = {
    {"boletim", "bulletin on the pre-printed form",
     [](const Entrada& e, const Saida& s) {
         boletim::print::ImpressaoBoletim imp;
         EstadoFormulario estado;
         imp.RDprint1.onFechar = [&](const charprint::Document& d) { emite(d, s); };
         imp.Imprime(e, estado);
     }},
    {"demonstrativo", "ICMS credit statement on the pre-printed form",
     [](const Entrada& e, const Saida& s) {
         boletim::print::ImpressaoDemonstrativo imp;
         EstadoFormulario estado;
         imp.RDprint2.onFechar = [&](const charprint::Document& d) { emite(d, s); };
         imp.Imprime(e, estado);
     }},
    {"boletim-layout", "bulletin as its report layout (the company's ordinance chooses the form)",
     [](const Entrada& e, const Saida& s) { imprimeLayout(&boletim::print::imprimeBoletim, e, s); }},
    {"demonstrativo-layout", "ICMS credit statement as its report layout",
     [](const Entrada& e, const Saida& s) { imprimeLayout(&boletim::print::imprimeDemonstrativo, e, s); }},
};

const char* const kUsage =
    "usage: zuvra-print DBFILE PRINTOUT (--id ID | --company C --number N --year Y [--kind P|T] [--group G])\n"
    "                   [--dump] [--pdf FILE] [--escp FILE] [--rdp FILE] [--printer QUEUE [--graphic]] "
    "[--session-company C]\n"
    "       zuvra-print DBFILE PRINTOUT|all|all-layout --from dd/mm/yyyy --to dd/mm/yyyy\n"
    "                   [--company C] [--kind P|T] [--group G]\n"
    "                   [--dump] [--pdf FILE] [--escp FILE] [--rdp FILE] [--printer QUEUE [--graphic]] "
    "[--session-company C]\n"
    "       zuvra-print --list\n"
    "       zuvra-print --help\n"
    "Every output is written whole or not at all; the database's own files are never written over.\n";

int usage() {
    out(QString::fromLatin1(kUsage), stderr);
    return 2;
}

// The value of a numeric option: a whole number from 1 up to max.
QString wholeNumber(const QString& option, const QString& value, qlonglong max = 999999999) {
    bool ok = false;
    const qlonglong n = value.trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > max)
        throw std::invalid_argument(
            QStringLiteral("%1 takes a whole number from 1 to %2, not \"%3\"").arg(option).arg(max).arg(value).toStdString());
    return QString::number(n);
}

// The key of the bulletin chosen by company, number and year (and kind and
// species group when several match).
double achaBoletim(double empresa, double numero, double ano, const QString& tipo, const QString& grupo) {
    db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("SELECT B.ID_BOLETIM_ABATE, NVL(B.TIPO_ABATE, 'P') TIPO, B.ID_GRUPO_ESPECIE"),
              QStringLiteral("  FROM ZUVRA_PEC.BOLETIM_ABATE B"),
              QStringLiteral(" WHERE B.CODIGO_EMPRESA = :EMPRESA AND B.NUMERO = :NUMERO AND B.ANO = :ANO"),
              QStringLiteral("   AND (:TIPO IS NULL OR NVL(B.TIPO_ABATE, 'P') = :TIPO)"),
              QStringLiteral("   AND (:GRUPO IS NULL OR B.ID_GRUPO_ESPECIE = :GRUPO)"),
              QStringLiteral(" ORDER BY B.ID_BOLETIM_ABATE")});
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    q.paramByName(QStringLiteral("NUMERO")).setAsFloat(numero);
    q.paramByName(QStringLiteral("ANO")).setAsFloat(ano);
    q.paramByName(QStringLiteral("TIPO")).setAsString(tipo);
    numeroOuNulo(q, QStringLiteral("GRUPO"), grupo);
    q.open();
    const QString nome = QStringLiteral("%1/%2 of company %3").arg(numero).arg(ano).arg(empresa);
    if (q.isEmpty())
        throw std::runtime_error(QStringLiteral("no bulletin %1").arg(nome).toStdString());
    if (q.recordCount() > 1) {
        QString quais;
        for (q.first(); !q.eof(); q.next())
            quais += QStringLiteral(" id %1 (kind %2, group %3)")
                         .arg(q.fieldByName(QStringLiteral("ID_BOLETIM_ABATE")).asString(),
                              q.fieldByName(QStringLiteral("TIPO")).asString(),
                              q.fieldByName(QStringLiteral("ID_GRUPO_ESPECIE")).asString());
        throw std::runtime_error(
            QStringLiteral("bulletin %1 is ambiguous:%2; give --kind, --group or --id").arg(nome, quais).toStdString());
    }
    return q.fieldByName(QStringLiteral("ID_BOLETIM_ABATE")).asFloat();
}

// Every bulletin of the days from de to ate, each as its own printout takes
// it (the bulletin's own company, kind and grouping, its day as the range).
void imprimePeriodo(const ImpressoLote& impresso, double de, double ate, const QString& empresa, const QString& tipo,
                    const QString& grupo, const QVariant& daSessao, const Saida& saida) {
    std::vector<boletim::print::BoletimDoLote> lote;
    for (double chave : boletinsDoPeriodo(de, ate, empresa, tipo, grupo)) {
        boletim::print::BoletimDoLote b;
        b.formulario = boletim::print::carregaEntrada(chave, daSessao);
        if (!daSessao.isValid())
            b.formulario.empresaDaSessao = true;
        b.layout = entradaLayout(b.formulario);
        lote.push_back(std::move(b));
    }
    const QString intervalo = QStringLiteral("%1 a %2").arg(fmt::formatDateTime(QStringLiteral("dd/mm/yyyy"), de),
                                                            fmt::formatDateTime(QStringLiteral("dd/mm/yyyy"), ate));
    const QString daEmpresa = empresa.isEmpty() ? QString() : QStringLiteral(" empresa %1").arg(empresa.rightJustified(2, QLatin1Char('0')));
    if (lote.empty())
        throw std::runtime_error(QStringLiteral("no bulletin from %1%2").arg(intervalo, daEmpresa).toStdString());
    boletim::print::ordenaLote(lote);
    const QString titulo = QStringLiteral("Boletins de abate de %1%2").arg(intervalo, daEmpresa);
    if (impresso.layout)
        imprimeLoteLayout(lote, impresso.quais, titulo, saida);
    else
        imprimeLoteFormulario(lote, impresso.quais, titulo, saida);
}

// The one bulletin chosen by key, or by company, number and year.
void imprimeUm(const Impresso& impresso, const QString& id, const QString& empresa, const QString& numero,
               const QString& ano, const QString& tipo, const QString& grupo, const QVariant& daSessao,
               const Saida& saida) {
    bool ok = true;
    double chave = id.toDouble(&ok);
    if (id.isEmpty()) {
        double c = empresa.toDouble(&ok);
        bool ok2 = false, ok3 = false;
        const double n = numero.toDouble(&ok2), y = ano.toDouble(&ok3);
        if (!ok || !ok2 || !ok3)
            throw std::runtime_error("--company, --number and --year take numbers");
        chave = achaBoletim(c, n, y, tipo, grupo);
    } else if (!ok) {
        throw std::runtime_error("--id takes a number");
    }
    boletim::print::Entrada e = boletim::print::carregaEntrada(chave, daSessao);
    if (!daSessao.isValid())
        e.empresaDaSessao = true;
    impresso.imprime(e, saida);
}

int run(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    try {
        args = files::decodeArguments(argc, argv);
    } catch (const std::exception& e) {
        out(QStringLiteral("zuvra-print: %1\n").arg(QString::fromUtf8(e.what())), stderr);
        return 2;
    }
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out(QString::fromLatin1(kUsage));
        return 0;
    }
    QGuiApplication app(argc, argv);
    if (args.value(0) == QStringLiteral("--list")) {
        for (const Impresso& i : kImpressos)
            out(QStringLiteral("%1\t%2\n").arg(QLatin1String(i.nome), QLatin1String(i.descricao)));
        return 0;
    }
    if (args.size() < 3)
        return usage();
    const QString arquivo = args.takeFirst();
    const QString impresso = args.takeFirst();
    if (arquivo.startsWith(QLatin1Char('-')) || impresso.startsWith(QLatin1Char('-'))) {
        out(QStringLiteral("zuvra-print: the database file and the printout come first, not the option %1\n")
                .arg(arquivo.startsWith(QLatin1Char('-')) ? arquivo : impresso),
            stderr);
        return usage();
    }
    Saida saida;
    QString id, empresa, numero, ano, tipo, grupo, sessao;
    std::optional<double> de, ate;
    QStringList dadas;  // each option once: a second value would silently win
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a.startsWith(QLatin1Char('-'))) {
            if (dadas.contains(a)) {
                out(QStringLiteral("zuvra-print: %1 given twice\n").arg(a), stderr);
                return usage();
            }
            dadas << a;
        }
        const auto valor = [&]() -> QString {
            // An option is never taken as the value (a file name) of the one before.
            if (i + 1 >= args.size() || args[i + 1].trimmed().isEmpty() || args[i + 1].startsWith(QStringLiteral("--")))
                throw std::invalid_argument(QStringLiteral("%1 needs a value").arg(a).toStdString());
            return args[++i];
        };
        try {
            if (a == QStringLiteral("--dump")) saida.dump = true;
            else if (a == QStringLiteral("--graphic")) saida.graphic = true;
            else if (a == QStringLiteral("--pdf")) saida.pdf = valor();
            else if (a == QStringLiteral("--escp")) saida.escp = valor();
            else if (a == QStringLiteral("--rdp")) saida.rdp = valor();
            else if (a == QStringLiteral("--printer")) saida.printer = valor();
            else if (a == QStringLiteral("--id")) id = wholeNumber(a, valor());
            else if (a == QStringLiteral("--company")) empresa = wholeNumber(a, valor());
            else if (a == QStringLiteral("--number")) numero = wholeNumber(a, valor());
            else if (a == QStringLiteral("--year")) ano = wholeNumber(a, valor(), 9999);
            else if (a == QStringLiteral("--kind")) tipo = valor().toUpper();
            else if (a == QStringLiteral("--group")) grupo = wholeNumber(a, valor());
            else if (a == QStringLiteral("--session-company")) sessao = wholeNumber(a, valor());
            else if (a == QStringLiteral("--from")) de = dia(a, valor());
            else if (a == QStringLiteral("--to")) ate = dia(a, valor());
            else {
                out(QStringLiteral("zuvra-print: unknown option %1\n").arg(a), stderr);
                return usage();
            }
        } catch (const std::exception& e) {
            out(QStringLiteral("zuvra-print: %1\n").arg(QString::fromUtf8(e.what())), stderr);
            return usage();
        }
    }
    const bool periodo = de || ate;
    const Impresso* escolhido = nullptr;
    const ImpressoLote* escolhidoLote = nullptr;
    for (const Impresso& i : kImpressos)
        if (impresso == QLatin1String(i.nome))
            escolhido = &i;
    for (const ImpressoLote& i : kImpressosLote)
        if (periodo && impresso == QLatin1String(i.nome))
            escolhidoLote = &i;
    if (!escolhido && !escolhidoLote) {
        out(QStringLiteral("zuvra-print: unknown printout \"%1\" (zuvra-print --list%2)\n")
                .arg(impresso, periodo ? QString() : QStringLiteral("; all and all-layout print a range of days")),
            stderr);
        return periodo || impresso.startsWith(QLatin1String("all")) ? 2 : 1;
    }
    if (!saida.dump && saida.pdf.isEmpty() && saida.escp.isEmpty() && saida.printer.isEmpty() && saida.rdp.isEmpty()) {
        out(QStringLiteral("zuvra-print: no output: give --dump, --pdf, --escp, --rdp or --printer\n"), stderr);
        return 2;
    }
    if (saida.graphic && saida.printer.isEmpty()) {
        out(QStringLiteral("zuvra-print: --graphic prints on the printer of --printer QUEUE\n"), stderr);
        return 2;
    }
    if (!tipo.isEmpty() && tipo != QStringLiteral("P") && tipo != QStringLiteral("T")) {
        out(QStringLiteral("zuvra-print: --kind is P or T\n"), stderr);
        return 2;
    }
    if (periodo) {
        if (!id.isEmpty() || !numero.isEmpty() || !ano.isEmpty()) {
            out(QStringLiteral("zuvra-print: --from and --to choose the bulletins of a range of days; "
                               "leave out --id, --number and --year\n"),
                stderr);
            return 2;
        }
        if (!de || !ate) {
            out(QStringLiteral("zuvra-print: a range of days takes both --from and --to\n"), stderr);
            return 2;
        }
        if (*de > *ate) {
            out(QStringLiteral("zuvra-print: --from %1 is after --to %2\n")
                    .arg(fmt::formatDateTime(QStringLiteral("dd/mm/yyyy"), *de),
                         fmt::formatDateTime(QStringLiteral("dd/mm/yyyy"), *ate)),
                stderr);
            return 2;
        }
    } else {
        if (!id.isEmpty() && (!empresa.isEmpty() || !numero.isEmpty() || !ano.isEmpty() || !tipo.isEmpty() || !grupo.isEmpty())) {
            out(QStringLiteral("zuvra-print: --id chooses the bulletin alone; "
                               "leave out --company, --number, --year, --kind and --group\n"),
                stderr);
            return 2;
        }
        if (id.isEmpty() && (empresa.isEmpty() || numero.isEmpty() || ano.isEmpty())) {
            out(QStringLiteral("zuvra-print: choose the bulletin by --id, by --company, --number and --year, "
                               "or a range of days by --from and --to\n"),
                stderr);
            return 2;
        }
    }
    const bool noServidor = db::postgresql::isServerAddress(arquivo);
    if (!noServidor && !QFileInfo::exists(arquivo)) {
        out(QStringLiteral("zuvra-print: no database file \"%1\"\n").arg(arquivo), stderr);
        return 1;
    }

    // The printout runs on the host's session: the embedded file's handle, or
    // a connection of its own to the server.
    sqlite3* h = nullptr;
    std::unique_ptr<db::Connection> servidor;
    int rc = 0;
    {
        db::Database base;
        try {
            hostdb::registerAll();
            base.setAliasName(QStringLiteral("Data_Base"));
            if (noServidor) {
                servidor = db::driver::connect({QStringLiteral("SERVER NAME=") + arquivo});
                base.attach(servidor->nativeHandle());
            } else {
                h = hostdb::open(arquivo);
                base.attach(h);
            }
            const QVariant daSessao = sessao.isEmpty() ? QVariant() : QVariant(sessao.toDouble());
            if (periodo)
                imprimePeriodo(*escolhidoLote, *de, *ate, empresa, tipo, grupo, daSessao, saida);
            else
                imprimeUm(*escolhido, id, empresa, numero, ano, tipo, grupo, daSessao, saida);
        } catch (const std::exception& e) {
            out(QStringLiteral("zuvra-print: %1\n").arg(QString::fromUtf8(e.what())), stderr);
            rc = 1;
        }
        base.detach();
    }
    servidor.reset();
    if (h)
        sqlite3_close_v2(h);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever was asked, the standard output must have arrived whole.
    return files::finishOutput("zuvra-print", run(argc, argv));
}
