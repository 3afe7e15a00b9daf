/*
 * Shows the recorded accounting inconsistencies in a grid with a row count, and prints the same
 * rows as a report. The constructor builds the grid, the footer and the report layout first and
 * opens the query last, because the opening already updates the footer. Grid and report read one
 * query through DS_Inconsistencia, so the paper holds the rows on the screen. The captions of the
 * report are worked out once at creation and copied into its labels just before printing.
 */
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/Rotinas.h"
#include "framework/PrintOutput.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));

    Panel_ToolBar->addDivider();
    B_Imprime = Panel_ToolBar->addButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                         ui::Picture::Print, QStringLiteral("Imprimir o relatório"));
    connect(B_Imprime, &QAbstractButton::clicked, this,
            [this] { ui::guard([this] { B_ImprimeClick(B_Imprime); }); });

    Q_Inconsistencia.setDatabaseName(QStringLiteral("Data_Base"));
    // DESCRICAO is a short form for the grid, cut at 250 characters; i.* still brings the whole
    // DESCRICAO_ERRO, which the report prints. Both names must stay in the result.
    Q_Inconsistencia.setSql({QStringLiteral("select i.*,"),
                              QStringLiteral("       substr(i.descricao_erro, 1, 250) DESCRICAO"),
                              QStringLiteral("  from zuvra_fis.inconsistencia_contabilizacao i"),
                              QStringLiteral(" order by DATA, ESPECIE")});
    Q_Inconsistencia.setReadOnly(true);
    DS_Inconsistencia.setDataSet(&Q_Inconsistencia);

    DBGrid1 = create<ui::DBGrid>(QStringLiteral("DBGrid1"), this);
    DBGrid1->setReadOnly(true);
    // Number columns align to the right, as number fields do.
    struct Col { const char* field; const char* title; int width; Qt::Alignment alignment; };
    // The last width is 0 because that column is stretched over the remaining space further down.
    // If a column is added after it, the stretching passes to the new one.
    const Col cols[] = {{"CODIGO_EMPRESA", "Empresa", 76, Qt::AlignRight}, {"DATA", "Data", 74, Qt::AlignLeft},
                        {"CHAVE", "Chave", 69, Qt::AlignRight},            {"ESPECIE", "Espécie", 126, Qt::AlignLeft},
                        {"DOCUMENTO", "Documento", 146, Qt::AlignLeft},    {"DESCRICAO", "Descrição", 0, Qt::AlignLeft}};
    for (const Col& c : cols) {
        // Field names are plain ASCII, while titles carry accents and must be read as UTF-8.
        ui::GridColumn& gc = DBGrid1->addColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width,
                                                c.alignment);
        // Set through the reference to the grid's own column, and before applyColumns, so that the
        // header is built with it.
        gc.titleAlignment = Qt::AlignHCenter;
    }
    DBGrid1->applyColumns();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setDataSource(&DS_Inconsistencia);
    clientLayout()->addWidget(DBGrid1, 1);

    // The grid's footer: one row under the columns, the count under "Empresa".
    auto* footer = create<QWidget>(QStringLiteral("Panel_Footer"), this);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    lblTotal = create<QLabel>(QStringLiteral("lblTotal"), footer);
    lblTotal->setFrameShape(QFrame::StyledPanel);
    // The same 76 as the width of the "Empresa" column, so the count lines up under it; change the
    // two together.
    lblTotal->setFixedWidth(76);
    lblTotal->setIndent(2);
    footerLayout->addWidget(lblTotal);
    footerLayout->addStretch();
    clientLayout()->addWidget(footer);
    // Both handlers need lblTotal, so they are set only once the label exists. They keep the count
    // right through each close and reopening, such as the one the error dialog does before it
    // shows the window.
    Q_Inconsistencia.afterOpen = [this](db::Dataset&) { updateFooter(); };
    Q_Inconsistencia.afterClose = [this](db::Dataset&) { updateFooter(); };
    // The query is not open yet, so this first call writes a count of 0 until FormCreate opens it.
    updateFooter();

    montaRelatorio();

    // Minimise and maximise buttons: a long list reads better on the whole screen.
    setMaximizeButton(true);
    setClientSize(885, 560);
    // Stays last: it opens the query, whose afterOpen handler writes to the footer. Called from a
    // constructor, it runs this class's version even if a derived class overrides it; onCreate is
    // empty so that creation does not run twice.
    FormCreate(this);
}

// The body runs before the members are destroyed, so the handler is already gone when
// Q_Inconsistencia is; otherwise it could ask a query in the middle of its destruction for its
// state.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // The query closes as the window goes; the footer needs no update then.
    Q_Inconsistencia.afterClose = nullptr;
}

// No space follows the colon: 1234 rows give "Total:" directly followed by 1 and 234 with the
// thousands separator between them.
QString TF_ProcessarContabilizacaoInconsistencia::totalText(int count)
{
    return QStringLiteral("Total:") + fmt::formatFloat(QStringLiteral(",0"), count);
}

// A closed query is not asked for its count; it simply counts as 0.
void TF_ProcessarContabilizacaoInconsistencia::updateFooter()
{
    lblTotal->setText(totalText(Q_Inconsistencia.active() ? Q_Inconsistencia.recordCount() : 0));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    // Both ends come from the same call, so the caption repeats one day; it does not follow the
    // dates of the listed rows.
    sPeriodoContabil = fmt::dateToStr(DataHoraServidor()) + QStringLiteral(" a ") + fmt::dateToStr(DataHoraServidor());
    // Comes after the captions, so that they are ready once there are rows to print. An error of
    // the opening leaves through the constructor.
    Q_Inconsistencia.open();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*)
{
    printout::imprimePadrao(Relatorio.generate(), this);
}

// Relies on montaRelatorio having set both label pointers. The labels are laid out empty, since
// the captions are not known when the layout is built.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(rpt::Report&)
{
    pplbEmpresa->caption = sEmpresaContabil;
    pplbPeriodo->caption = sPeriodoContabil;
}

// Positions are in millimetres. The items end at 196.9 at the most (186.9 plus 10.0 for the page
// number), which fits in the 197.3 that the 210 of an A4 page leave between two side margins of
// 6.35.
void TF_ProcessarContabilizacaoInconsistencia::montaRelatorio()
{
    using rpt::Align;
    Relatorio.title = QStringLiteral("Relação Inconsistências Contabilização");
    Relatorio.page = rpt::PageSetup::a4(rpt::Orientation::Portrait);
    Relatorio.page.setMargins(6.35, 6.35, 6.35, 19.05);
    // The pipeline reads through DS_Inconsistencia, so the report has no query of its own and
    // moves over the grid's rows.
    Relatorio.pipeline = &Q_Relatorio;
    const double largura = Relatorio.page.printableWidth();
    const rpt::Font titulo{QStringLiteral("Arial"), 14, true}, f9i{QStringLiteral("Arial"), 9, false, true},
        f8{QStringLiteral("Arial"), 8}, f9{QStringLiteral("Arial"), 9};

    rpt::Band& cab = Relatorio.addBand(rpt::BandKind::PageHeader, 38.1);
    cab.name = QStringLiteral("ppHeaderBand1");
    cab.label(QStringLiteral("Relação Inconsistências Contabilização"), {99.7, 6.0, 97.1, 5.8}, titulo, Align::Right)
        .name = QStringLiteral("ppLabelTitulo");
    cab.hline(18.3, 0, largura);
    cab.label(QStringLiteral("Empresa:"), {0.8, 20.6, 14.0, 3.9}, f9i).name = QStringLiteral("ppLabelEmpresa");
    // The address is kept while more labels are added to the band, so the band must not move its
    // elements in memory.
    pplbEmpresa = &cab.label({}, {15.6, 20.6, 181.0, 3.9}, f9i);
    pplbEmpresa->name = QStringLiteral("pplbEmpresa");
    cab.label(QStringLiteral("Período:"), {2.1, 25.4, 13.0, 3.9}, f9i).name = QStringLiteral("ppLabelPeriodo");
    pplbPeriodo = &cab.label({}, {15.6, 25.4, 181.0, 3.9}, f9i);
    pplbPeriodo->name = QStringLiteral("pplbPeriodo");
    cab.hline(32.8, 0, largura);
    struct Titulo { const char* texto; double left, width; };
    // The titles run from 33.5 to 36.9, between the rules at 32.8 and 37.3. "Chave" starts further
    // right than its field because the numbers align right: the title ends at 48.7, the field at
    // 48.5.
    for (const Titulo& t : {Titulo{"Empresa", 0.8, 12.0}, Titulo{"Data", 13.2, 17.0}, Titulo{"Chave", 40.2, 8.5},
                            Titulo{"Espécie", 49.5, 36.0}, Titulo{"Documento", 86.5, 20.6},
                            Titulo{"Descrição", 108.0, 85.5}})
        cab.label(QString::fromUtf8(t.texto), {t.left, 33.5, t.width, 3.4}, f8);
    cab.hline(37.3, 0, largura);

    rpt::Band& det = Relatorio.addBand(rpt::BandKind::Detail, 3.7);
    det.name = QStringLiteral("ppDetailBand1");
    det.keepTogether = true;
    struct Coluna { const char* campo; const char* nome; double left, width; Align align; };
    for (const Coluna& c : {Coluna{"CODIGO_EMPRESA", "ppDBTextEmpresa", 0.5, 11.1, Align::Right},
                            Coluna{"DATA", "ppDBTextData", 13.2, 17.5, Align::Left},
                            Coluna{"CHAVE", "ppDBTextChave", 31.0, 17.5, Align::Right},
                            Coluna{"ESPECIE", "ppDBTextEspecie", 49.2, 36.0, Align::Left},
                            Coluna{"DOCUMENTO", "ppDBTextDocumento", 86.5, 20.6, Align::Left}})
        det.field(&Q_Relatorio, QString::fromLatin1(c.campo), {c.left, 0, c.width, 3.4}, f8, c.align).name =
            QString::fromLatin1(c.nome);
    // Takes the whole DESCRICAO_ERRO, not the grid's 250-character DESCRICAO; wrapping lets a long
    // text continue on further lines of its column.
    det.field(&Q_Relatorio, QStringLiteral("DESCRICAO_ERRO"), {108.0, 0, 85.5, 3.4}, f8).wrap().name =
        QStringLiteral("ppDBMemoDescricao");

    rpt::Band& rod = Relatorio.addBand(rpt::BandKind::PageFooter, 5.0);
    rod.name = QStringLiteral("ppFooterBand1");
    rod.hline(0, 0, largura);
    rod.label(QStringLiteral("Zuvra - Sistemas Corporativos - RB"), {0, 0.8, 80.0, 3.9}, f9);
    rod.label(QStringLiteral("Emissão:"), {138.4, 0.8, 15.0, 3.9}, f9);
    rod.systemData(rpt::SystemDataKind::Date, {153.7, 0.8, 24.0, 3.9}, f9).name = QStringLiteral("ppSystemVariable1");
    rod.label(QStringLiteral("Pag.:"), {178.9, 0.8, 8.0, 3.9}, f9);
    rod.systemData(rpt::SystemDataKind::PageNumber, {186.9, 0.8, 10.0, 3.9}, f9, Align::Right).name =
        QStringLiteral("ppSystemVariable2");

    // Capturing this is sound because Relatorio is a member and ends with the window.
    Relatorio.beforePrint = [this](rpt::Report& r) { RelatorioBeforePrint(r); };
}
