// The character-grid kit: placement, sheets, transliteration, the raw ESC/P
// job, the PDF's text positions, save/load and the preview window.

#include "platform/charprint/Outputs.h"
#include "platform/charprint/PreviewWindow.h"
#include "platform/charprint/RDprint.h"
#include "platform/files/FileDialog.h"
#include "platform/files/AtomicFile.h"
#include "support/FullDisk.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

using namespace charprint;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "test_charprint";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

RDprint folha(int linhas, int colunas, Pitch p) {
    RDprint r;
    r.TamanhoQteLinhas = linhas;
    r.TamanhoQteColunas = colunas;
    r.FonteTamanhoPadrao = p;
    r.onFechar = [](const Document&) {};
    r.Abrir();
    return r;
}

}  // namespace

TEST(RDprint, RightPlacementEndsWhereTheColumnBegins) {
    struct Caso {
        Pitch pitch;
        int coluna;
        const char* texto;
        Style estilo;
        int inicio;
    };
    const Caso casos[] = {
        {Pitch::Cpi10, 18, "12", Style::Normal, 16},          // same width as the grid
        {Pitch::Cpi10, 40, "1.000,50", Style::Normal, 32},
        {Pitch::Cpi10, 39, "101 a 103 e", Style::Comp17, 32}, // 11 x 10/17 = 6.47 -> 7: never past 39
        {Pitch::Cpi17, 39, "101 a 103 e", Style::Comp17, 28},
        {Pitch::Cpi17, 28, "60", Style::Normal, 24},          // 2 x 1.7 = 3.4 -> 4
        {Pitch::Cpi10, 40, "12345678", Style::Comp17, 35},    // 8 x 10/17 = 4.71 -> 5
        {Pitch::Cpi10, 28, "12345678901234567", Style::Comp17, 18},  // 17 x 10/17 = 10 exactly
        {Pitch::Cpi17, 30, "12345", Style::Normal, 21},       // 5 x 1.7 = 8.5 -> 9
        {Pitch::Cpi10, 3, "123456", Style::Normal, 1},        // never left of column 1
    };
    for (const Caso& c : casos) {
        RDprint r = folha(10, 80, c.pitch);
        r.ImpD(1, c.coluna, QString::fromUtf8(c.texto), c.estilo);
        ASSERT_EQ(r.document().sheets[0].cells.size(), 1u);
        EXPECT_EQ(r.document().sheets[0].cells[0].start, c.inicio) << c.texto;
        if (c.inicio > 1) {  // the text ends at or before the column
            EXPECT_LE(r.document().sheets[0].endOf(r.document().sheets[0].cells[0]), c.coluna + 1e-9) << c.texto;
        }
    }
}

// A form's blank: a text is cut at its width; a figure is never cut, it
// takes the condensed pitch when that fits the blank's room, and past that
// prints whole and the document says which blank it passed.
TEST(RDprint, FieldsCutTextsAndNeverFigures) {
    const auto E = Align::Left, D = Align::Right;
    struct Caso {
        Pitch pitch;
        Field campo;
        const char* texto;
        const char* impresso;
        Style estilo;
        int inicio;
        bool avisado;
    };
    const Caso casos[] = {
        {Pitch::Cpi10, {"nome", 8, E, Style::Padrao, 5}, "ABCDEFGH", "ABCDE", Style::Padrao, 8, false},
        {Pitch::Cpi10, {"valor", 28, D, Style::Normal, 10, true}, "999.999,99", "999.999,99", Style::Normal, 18, false},
        // 12 characters in a room of 10: condensed, 7.06 columns -> starts 8 before
        {Pitch::Cpi10, {"valor", 28, D, Style::Normal, 10, true}, "9.999.999,99", "9.999.999,99", Style::Comp17, 20, false},
        {Pitch::Cpi10, {"valor", 28, D, Style::Normal, 10, true}, "99.999.999.999,99", "99.999.999.999,99",
         Style::Comp17, 18, false},
        // 18 condensed characters take 10.59 columns: whole, over its neighbour, and told
        {Pitch::Cpi10, {"valor", 28, D, Style::Normal, 10, true}, "999.999.999.999,99", "999.999.999.999,99",
         Style::Normal, 10, true},
        {Pitch::Cpi10, {"ano", 75, E, Style::Padrao, 3, true}, "2026", "2026", Style::Comp17, 75, false},
        // A condensed sheet has no narrower pitch.
        {Pitch::Cpi17, {"aliquota", 95, E, Style::Padrao, 5, true}, "999,99", "999,99", Style::Padrao, 95, true},
        {Pitch::Cpi17, {"cidade", 41, E, Style::Padrao, 23}, "VILA BELA DA SANTISSIMA TRINDADE", "VILA BELA DA SANTISSIMA",
         Style::Padrao, 41, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        RDprint r = folha(10, c.pitch == Pitch::Cpi10 ? 80 : 215, c.pitch);
        r.ImpCampo(3, c.campo, QString::fromUtf8(c.texto));
        const Sheet& s = r.document().sheets[0];
        ASSERT_EQ(s.cells.size(), 1u);
        EXPECT_EQ(s.cells[0].text, QString::fromUtf8(c.impresso));
        EXPECT_EQ(s.cells[0].style, c.estilo);
        EXPECT_EQ(s.cells[0].start, c.inicio);
        ASSERT_EQ(r.document().warnings.size(), c.avisado ? 1 : 0);
        if (c.avisado) {
            EXPECT_EQ(r.document().warnings[0],
                      QStringLiteral("Folha 1, linha 3: \"%1\" n\u00e3o cabe no campo %2 (coluna %3, %4 posi\u00e7\u00f5es) "
                                     "e foi impresso inteiro, sobre o campo vizinho.")
                          .arg(QString::fromUtf8(c.texto), QString::fromUtf8(c.campo.name))
                          .arg(c.campo.column)
                          .arg(c.campo.width));
        }
    }
}

// The kit's check of a sheet: texts of a line that overlap (by any part of
// a column, condensed ones included) and texts past the sheet's edge.
TEST(CharDocument, ConflictsOfASheet) {
    RDprint r = folha(10, 80, Pitch::Cpi10);
    r.Imp(1, 8, QStringLiteral("ABCDE"));                  // 8..13
    r.Imp(1, 13, QStringLiteral("X"));                     // touches: no conflict
    r.ImpD(2, 18, QStringLiteral("1234"), Style::Comp17);  // 15..17.35
    r.ImpD(2, 28, QStringLiteral("1234567890"), Style::Normal);
    r.ImpF(3, 7, QStringLiteral("ESPECIE DE 12"), Style::Comp17);  // 7..14.65
    r.ImpD(3, 18, QStringLiteral("12345"), Style::Normal);          // 13..18: overlaps
    r.Imp(4, 75, QStringLiteral("ABCDEFG"));               // passes column 80
    r.Imp(5, 1, QStringLiteral("same"));
    r.Imp(6, 1, QStringLiteral("same"));                   // another line
    const Sheet& s = r.document().sheets[0];
    const std::vector<Conflict> c = conflicts(s);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(s.cells[size_t(c[0].first)].text, QStringLiteral("ESPECIE DE 12"));
    EXPECT_EQ(s.cells[size_t(c[0].second)].text, QStringLiteral("12345"));
    EXPECT_EQ(c[1].line, 4);
    EXPECT_EQ(c[1].second, -1);
    EXPECT_EQ(describe(s, c[1]), QStringLiteral("linha 4: \"ABCDEFG\" (coluna 75, 75.00 a 82.00) passa da borda da folha "
                                                "de 80 colunas"));
}

// A document's warnings travel with it: the text dump ends with them, the
// saved file keeps them, the preview window shows them above the sheets.
TEST(PreviewWindow, ShowsTheDocumentsWarnings) {
    app();
    RDprint r = folha(10, 80, Pitch::Cpi10);
    r.ImpCampo(2, Field{"valor", 10, Align::Right, Style::Normal, 3, true}, QStringLiteral("1.234.567,00"));
    const Document& d = r.document();
    ASSERT_EQ(d.warnings.size(), 1);
    EXPECT_TRUE(dump(d).endsWith(QStringLiteral("!! ") + d.warnings[0] + QLatin1Char('\n')));
    EXPECT_EQ(fromJson(toJson(d)).warnings, d.warnings);
    PreviewWindow w(d, PreviewSettings{});
    w.show();
    auto* avisos = w.findChild<QLabel*>(QStringLiteral("L_Avisos"));
    ASSERT_NE(avisos, nullptr);
    EXPECT_TRUE(avisos->isVisible());
    EXPECT_TRUE(avisos->text().contains(d.warnings[0]));
    PreviewWindow limpo(folha(10, 80, Pitch::Cpi10).document(), PreviewSettings{});
    limpo.show();
    EXPECT_FALSE(limpo.findChild<QLabel*>(QStringLiteral("L_Avisos"))->isVisible());
}

TEST(RDprint, SheetsAndSettings) {
    RDprint r;
    Document fechado;
    r.onFechar = [&](const Document& d) { fechado = d; };
    EXPECT_THROW(r.Imp(1, 1, QStringLiteral("x")), std::logic_error);
    r.TamanhoQteLinhas = 72;
    r.Abrir();
    r.TamanhoQteColunas = 80;  // still shapes the first sheet: nothing on it yet
    r.Imp(1, 1, QString());     // an empty text places nothing
    r.Imp(72, 1, QStringLiteral("last line"));
    EXPECT_THROW(r.Imp(73, 1, QStringLiteral("off the sheet")), std::out_of_range);
    r.Novapagina();
    r.TamanhoQteLinhas = 50;
    r.FonteTamanhoPadrao = Pitch::Cpi17;
    r.Imp(50, 200, QStringLiteral("second"));
    r.Novapagina();  // left empty: no page
    r.Fechar();
    ASSERT_EQ(fechado.sheets.size(), 2u);
    EXPECT_EQ(fechado.sheets[0].lines, 72);
    EXPECT_EQ(fechado.sheets[0].columns, 80);
    EXPECT_EQ(fechado.sheets[0].cells.size(), 1u);
    EXPECT_EQ(fechado.sheets[1].lines, 50);
    EXPECT_EQ(fechado.sheets[1].pitch, Pitch::Cpi17);
    EXPECT_FALSE(r.aberto());
}

TEST(Transliterate, AccentsToPlainLetters) {
    EXPECT_EQ(transliterate(QStringLiteral("MAR\u00c7O S\u00c3O JOS\u00c9 \u00e0\u00e9\u00ee\u00f5\u00fc n\u00ba")),
              QStringLiteral("MARCO SAO JOSE aeiou no"));
    EXPECT_EQ(transliterate(QStringLiteral("\u20ac")), QStringLiteral("?"));
}

TEST(EscP, BytesOfASmallDocument) {
    RDprint r = folha(3, 20, Pitch::Cpi10);
    r.Imp(1, 3, QStringLiteral("A\u00c7"));
    r.ImpD(1, 11, QStringLiteral("12"), Style::Normal);
    r.ImpF(3, 1, QStringLiteral("c\x01"), Style::Comp17);  // a control code never reaches the printer
    r.Novapagina();
    r.Imp(2, 2, QStringLiteral("B"));
    r.Fechar();
    const QByteArray esc("\x1b", 1);
    QByteArray esperado;
    esperado += esc + "@" + esc + "2";                                   // reset, 1/6"
    esperado += esc + "C" + QByteArray(1, 3);                            // form of 3 lines
    esperado += esc + "$" + QByteArray(1, 12) + QByteArray(1, 0) + "\x12" + esc + "P" + "AC";  // col 3 = 2/10"
    esperado += esc + "$" + QByteArray(1, 48) + QByteArray(1, 0) + "\x12" + esc + "P" + "12";  // col 9
    esperado += "\r\n\r\n";
    esperado += esc + "$" + QByteArray(2, 0) + esc + "P" + "\x0f" + "c ";
    esperado += "\r\f";
    esperado += "\r\n";
    esperado += esc + "$" + QByteArray(1, 6) + QByteArray(1, 0) + "\x12" + esc + "P" + "B";
    esperado += "\r\f";
    EXPECT_EQ(escp(r.document()).toHex(' ').toStdString(), esperado.toHex(' ').toStdString());

    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("job.prn"));
    Document duas = r.document();
    duas.copies = 2;
    writeRaw(duas, f);
    QFile in(f);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), esperado + esperado);
    EXPECT_THROW(writeRaw(duas, dir.filePath(QStringLiteral("no/such/dir/job.prn"))), std::runtime_error);
}

TEST(EscP, UnknownQueueFailsClearly) {
    RDprint r = folha(3, 20, Pitch::Cpi10);
    r.Imp(1, 1, QStringLiteral("x"));
    try {
        printRaw(r.document(), QStringLiteral("no-such-queue"));
        FAIL() << "printing to an unknown queue succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("no-such-queue")), -1) << e.what();
    }
}

TEST(Pdf, TextSitsOnItsGridPositions) {
    app();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    RDprint r = folha(50, 215, Pitch::Cpi17);
    r.Margens = 10;
    r.Abrir();
    r.Imp(5, 5, QStringLiteral("ALFA"));
    r.ImpD(20, 120, QStringLiteral("1.234,56"), Style::Comp17);
    r.ImpF(40, 44, QStringLiteral("BETA"), Style::Normal);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("g.pdf"));
    writePdf(r.document(), pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Points: 10 mm margin, 72/17 pt a column, 12 pt a line.
    const double margem = 10 / 25.4 * 72, col = 72.0 / 17, linha = 12;
    struct Esperado {
        const char* palavra;
        double x, topo;
    };
    const Esperado esperados[] = {
        {"ALFA", margem + 4 * col, margem + 4 * linha},
        {"1.234,56", margem + 111 * col, margem + 19 * linha},  // starts at column 112
        {"BETA", margem + 43 * col, margem + 39 * linha},
    };
    for (const Esperado& e : esperados) {
        const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<")
                                        .arg(QRegularExpression::escape(QString::fromUtf8(e.palavra))));
        const auto m = re.match(html);
        ASSERT_TRUE(m.hasMatch()) << e.palavra << "\n" << html.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), e.x, 1.5) << e.palavra;
        EXPECT_NEAR(m.captured(2).toDouble(), e.topo, linha) << e.palavra;
        EXPECT_GE(m.captured(2).toDouble(), e.topo - 1) << e.palavra;
    }
}

TEST(DocumentFile, SavesAndLoads) {
    RDprint r = folha(72, 80, Pitch::Cpi10);
    r.ImpD(3, 70, QStringLiteral("MAR\u00c7O"), Style::Comp17);
    r.Novapagina();
    r.Imp(1, 1, QStringLiteral("x"));
    const Document d = r.document();
    const Document lido = fromJson(toJson(d));
    EXPECT_EQ(dump(lido), dump(d));
    EXPECT_EQ(lido.transliterate, d.transliterate);
    EXPECT_THROW(fromJson("{\"kind\":\"other\"}"), std::runtime_error);
    EXPECT_THROW(fromJson("not json"), std::runtime_error);
}

TEST(PreviewWindow, NavigatesZoomsFindsAndExports) {
    app();
    RDprint r = folha(72, 80, Pitch::Cpi10);
    r.Imp(3, 70, QStringLiteral("001"));
    r.Novapagina();
    r.Imp(5, 22, QStringLiteral("PROCURADO"));
    r.Novapagina();
    r.Imp(5, 22, QStringLiteral("procurado de novo"));
    PreviewSettings ps;
    PreviewWindow w(r.document(), ps);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Rdprint Preview"));
    EXPECT_LE(w.height(), 768 - 60) << "fits a 1366 x 768 screen with its frame";
    EXPECT_LE(w.width(), 1366);
    EXPECT_EQ(w.zoom(), 100);
    auto* pagina = w.findChild<QLabel*>(QStringLiteral("L_Pagina"));
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(pagina->text().trimmed(), QStringLiteral("P\u00e1gina 1 de 3"));
    w.goTo(5);
    EXPECT_EQ(w.currentSheet(), 2);
    w.goTo(0);
    EXPECT_TRUE(w.find(QStringLiteral("procurado")));
    EXPECT_EQ(w.currentSheet(), 1);
    EXPECT_TRUE(w.find(QStringLiteral("procurado")));
    EXPECT_EQ(w.currentSheet(), 2);
    EXPECT_FALSE(w.find(QStringLiteral("ausente")));
    w.setZoom(200);
    EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("CB_Zoom"))->currentText(), QStringLiteral("200%"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    w.savePdf(pdf);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    const QString rdp = dir.filePath(QStringLiteral("p.rdp"));
    w.saveDocument(rdp);
    PreviewWindow outra(Document{}, ps);
    outra.loadDocument(rdp);
    EXPECT_EQ(dump(outra.document()), dump(w.document()));

    SetupDialog setup(w.choice, ps.setupCaption);
    EXPECT_EQ(setup.windowTitle(), QStringLiteral("Configura\u00e7\u00e3o da Impressora"));
}

// The PDF button offers the document's title as the file name (no character
// a file system refuses), in the documents folder at first.
TEST(PreviewWindow, SuggestsThePdfNameFromTheTitle) {
    app();
    RDprint r;
    r.Titulo = QStringLiteral("Boletim 051/2026 empresa 01");
    r.onFechar = [](const Document&) {};
    r.Abrir();
    r.Imp(1, 1, QStringLiteral("x"));
    PreviewSettings ps;
    PreviewWindow w(r.document(), ps);
    const QFileInfo sugestao(w.suggestedPdf());
    EXPECT_EQ(sugestao.fileName(), QStringLiteral("Boletim 051-2026 empresa 01.pdf"));
    EXPECT_TRUE(sugestao.dir().exists());
}

namespace {

// The message boxes shown while it lives, their texts recorded and each
// closed as it comes.
class CaixasFechadas : public QStringList {
public:
    CaixasFechadas()
    {
        QObject::connect(&fecha_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *this << box->text();
                box->accept();
            }
        });
        fecha_.start(20);
    }

private:
    QTimer fecha_;
};

}  // namespace

// Saving the PDF tells where it went, and the next save starts in that
// folder; a failed save says so, once, with no success message.
TEST(PreviewWindow, SavedPdfIsToldAndItsFolderOfferedNext) {
    app();
    RDprint r;
    r.Titulo = QStringLiteral("Demonstrativo 002/2026");
    r.onFechar = [](const Document&) {};
    r.Abrir();
    r.Imp(1, 1, QStringLiteral("x"));
    PreviewWindow w(r.document(), PreviewSettings{});
    CaixasFechadas caixas;
    QTemporaryDir dir;
    struct Caso {
        QString arquivo;
        bool salvo;
        const char* mensagem;
    };
    const Caso casos[] = {
        {dir.filePath(QStringLiteral("d.pdf")), true, "PDF salvo em"},
        {QStringLiteral("/nonexistent/folder/d.pdf"), false, "O PDF n\u00e3o foi salvo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo.toStdString());
        caixas.clear();
        EXPECT_EQ(w.savePdfAndTell(c.arquivo), c.salvo);
        ASSERT_EQ(caixas.size(), 1) << caixas.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(caixas[0].startsWith(QString::fromUtf8(c.mensagem))) << caixas[0].toStdString();
        EXPECT_TRUE(caixas[0].contains(QStringLiteral("d.pdf")));
        EXPECT_EQ(QFileInfo::exists(c.arquivo), c.salvo);
        // The folder offered stays the one that took the PDF.
        EXPECT_EQ(w.suggestedPdf(), dir.filePath(QStringLiteral("Demonstrativo 002-2026.pdf")));
    }
}

// A name typed without ".pdf" where "name.pdf" exists: the save dialog adds
// the suffix first and asks before replacing that file; "No" keeps the
// dialog open and nothing is chosen, "Yes" returns the final name.
TEST(FileDialog, AsksBeforeReplacingTheFinalName) {
    app();
    QTemporaryDir dir;
    const QString existente = dir.filePath(QStringLiteral("d.pdf"));
    {
        QFile f(existente);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    for (bool substitui : {false, true}) {
        SCOPED_TRACE(substitui);
        QStringList perguntas;
        bool digitado = false;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                perguntas << box->text();
                box->button(substitui ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* d = qobject_cast<QFileDialog*>(w)) {
                if (digitado) {
                    d->reject();  // still open after "No"
                    return;
                }
                auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(nome, nullptr);
                nome->setText(QStringLiteral("d"));
                digitado = true;
                QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
            }
        });
        t.start(50);
        const QString escolhido = files::getSaveFileName(nullptr, QStringLiteral("Salvar como PDF"), dir.path(),
                                                         QStringLiteral("PDF (*.pdf)"));
        t.stop();
        ASSERT_EQ(perguntas.size(), 1);
        EXPECT_TRUE(perguntas[0].contains(QStringLiteral("d.pdf"))) << perguntas[0].toStdString();
        EXPECT_EQ(escolhido, substitui ? existente : QString());
        // What the callers write is what the dialog asked about.
        if (substitui) {
            EXPECT_EQ(files::withPdfSuffix(escolhido), existente);
        }
    }
    EXPECT_EQ(files::withPdfSuffix(dir.filePath(QStringLiteral("e"))), dir.filePath(QStringLiteral("e.pdf")));
}
namespace {

// True when another process sees a lock on the file (a process of its own
// asks the kernel: a process never sees its own locks).
bool lockedForOthers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int answer[2];
    if (::pipe(answer) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDONLY);
        struct flock l = {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        const char c = fd >= 0 && ::fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK ? '1' : '0';
        (void)!::write(answer[1], &c, 1);
        ::_exit(0);
    }
    char c = '?';
    ::close(answer[1]);
    (void)!::read(answer[0], &c, 1);
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    return c == '1';
}

}  // namespace

// "Abrir" on a file of the open database, however it is named, refuses it
// without opening it: a descriptor of the file opened and closed would drop
// the locks the program holds on it, and another process would then take
// the database for unused and remove its journal.
TEST(PreviewWindow, AbrirNeverOpensAFileOfTheOpenDatabase) {
    app();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("site.db"));
    const QString shm = db + QStringLiteral("-shm");
    int held[2];
    int n = 0;
    for (const QString& f : {db, shm}) {
        held[n] = ::open(QFile::encodeName(f).constData(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(held[n], 0);
        ASSERT_EQ(::write(held[n], "database bytes", 14), 14);
        struct flock l = {};
        l.l_type = F_RDLCK;
        l.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(held[n], F_SETLK, &l), 0);
        ++n;
        ASSERT_TRUE(lockedForOthers(f));
    }
    files::protect(db);
    ASSERT_EQ(::symlink("site.db", QFile::encodeName(dir.filePath(QStringLiteral("atalho.rdp"))).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(dir.filePath(QStringLiteral("copia.rdp"))).constData()), 0);

    RDprint r;
    r.onFechar = [](const Document&) {};
    r.Abrir();
    r.Imp(1, 1, QStringLiteral("documento aberto"));
    PreviewWindow w(r.document(), PreviewSettings{});
    CaixasFechadas caixas;
    for (const QString& f : {db, shm, QDir::current().relativeFilePath(db), dir.filePath(QStringLiteral("atalho.rdp")),
                             dir.filePath(QStringLiteral("copia.rdp"))}) {
        SCOPED_TRACE(f.toStdString());
        caixas.clear();
        w.loadDocument(f);
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_TRUE(caixas[0].contains(QStringLiteral("banco de dados aberto"))) << caixas[0].toStdString();
        EXPECT_TRUE(lockedForOthers(db));
        EXPECT_TRUE(lockedForOthers(shm));
    }
    for (int fd : held)
        ::close(fd);
}

// "Salvar" writes the document whole or not at all: onto an open database
// it is refused, and on a disk that fills half way the previous file stays;
// either way the user is told once, naming the file, and no stray file is left.
TEST(PreviewWindow, SavedDocumentNeverOverwritesADatabaseNorAHalfWrittenFile) {
    app();
    RDprint r = folha(72, 80, Pitch::Cpi10);
    for (int l = 1; l <= 60; ++l)
        r.Imp(l, 1, QStringLiteral("LINHA %1 DO DOCUMENTO SALVO PELA JANELA").arg(l));
    PreviewWindow w(r.document(), PreviewSettings{});
    CaixasFechadas caixas;
    const auto conteudo = [](const QString& f) {
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    };
    const auto poe = [](const QString& f, const QByteArray& bytes) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    QTemporaryDir dir;
    const QString inteiro = dir.filePath(QStringLiteral("inteiro.rdp"));
    w.saveDocument(inteiro);
    const qint64 tamanho = QFileInfo(inteiro).size();
    ASSERT_GT(tamanho, 1024);
    EXPECT_TRUE(caixas.isEmpty()) << caixas.join(QLatin1Char('|')).toStdString();
    QFile::remove(inteiro);

    const QString banco = dir.filePath(QStringLiteral("site.db"));
    poe(banco, QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4096, 'd'));
    files::protect(banco);
    const QString anterior = dir.filePath(QStringLiteral("anterior.rdp"));
    poe(anterior, "previous document");
    struct Caso {
        const char* nome;
        QString arquivo;
        rlim_t limite;  // the disk's room (0: plenty)
    };
    const Caso casos[] = {{"the open database", banco, 0}, {"a disk that fills", anterior, rlim_t(tamanho / 2)}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        caixas.clear();
        const QByteArray antes = conteudo(c.arquivo);
        {
            std::unique_ptr<testsupport::FullDisk> cheio;
            if (c.limite)
                cheio = std::make_unique<testsupport::FullDisk>(c.limite);
            w.saveDocument(c.arquivo);
        }
        EXPECT_EQ(conteudo(c.arquivo), antes);
        ASSERT_EQ(caixas.size(), 1) << caixas.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(caixas[0].contains(QFileInfo(c.arquivo).fileName())) << caixas[0].toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("anterior.rdp"), QStringLiteral("site.db")}));
    }
}
