#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/Rotinas.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : ui::Form(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setBorder(Border::Sizeable, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setClientSize(885, 560);
    setKeyPreview(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new ui::ToolBarStrip(this);
    layout->addWidget(Panel_ToolBar);
    Panel_ToolBar->addGap(5);
    B_Sair = Panel_ToolBar->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), ui::Picture::Exit,
                                      QStringLiteral("Fechar a tela"));
    Panel_ToolBar->addDivider();
    B_Imprime = Panel_ToolBar->addButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                         ui::Picture::Print, QStringLiteral("Imprimir o relatório"));
    PopupMenu3 = new ui::PopupMenu(this, QStringLiteral("PopupMenu3"));
    PopupMenu3->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), ui::keys::esc(), B_Sair);
    PopupMenu3->attachTo(this);
    connect(B_Sair, &QToolButton::clicked, this, [this] { ui::guard([this] { B_SairClick(); }); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { ui::guard([this] { B_ImprimeClick(); }); });

    Q_Inconsistencia = new db::Query(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setDatabaseName(QStringLiteral("Data_Base"));
    Q_Inconsistencia->setSql({QStringLiteral("select i.*,"),
                              QStringLiteral("       substr(i.descricao_erro, 1, 250) DESCRICAO"),
                              QStringLiteral("  from zuvra_fis.inconsistencia_contabilizacao i"),
                              QStringLiteral(" order by DATA, ESPECIE")});
    Q_Inconsistencia->setReadOnly(true);
    DS_Inconsistencia.setDataSet(Q_Inconsistencia);

    DBGrid1 = create<ui::DBGrid>(QStringLiteral("DBGrid1"), this);
    DBGrid1->setReadOnly(true);
    struct Col { const char* field; const char* title; int width; };
    const Col cols[] = {{"CODIGO_EMPRESA", "Empresa", 76}, {"DATA", "Data", 74},
                        {"CHAVE", "Chave", 69},            {"ESPECIE", "Espécie", 126},
                        {"DOCUMENTO", "Documento", 146},   {"DESCRICAO", "Descrição", 0}};
    for (const Col& c : cols) {
        ui::GridColumn& gc = DBGrid1->addColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
        gc.titleAlignment = Qt::AlignHCenter;
    }
    DBGrid1->applyColumns();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setDataSource(&DS_Inconsistencia);
    layout->addWidget(DBGrid1, 1);

    lblTotal = create<QLabel>(QStringLiteral("lblTotal"), this);
    lblTotal->setFixedWidth(76);
    lblTotal->setIndent(4);
    layout->addWidget(lblTotal);
    Q_Inconsistencia->afterOpen = [this](db::Dataset&) { updateFooter(); };
    Q_Inconsistencia->afterClose = [this](db::Dataset&) { updateFooter(); };

    FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    DBGrid1->setDataSource(nullptr);
    DS_Inconsistencia.setDataSet(nullptr);
    delete Q_Inconsistencia;
}

QString TF_ProcessarContabilizacaoInconsistencia::totalText(int count)
{
    return QStringLiteral("Total:") + fmt::formatFloat(QStringLiteral(",0"), count);
}

void TF_ProcessarContabilizacaoInconsistencia::updateFooter()
{
    lblTotal->setText(totalText(Q_Inconsistencia->active() ? Q_Inconsistencia->recordCount() : 0));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    QCoreApplication::processEvents();
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    sPeriodoContabil = fmt::dateToStr(DataHoraServidor()) + QStringLiteral(" a ") + fmt::dateToStr(DataHoraServidor());
    Q_Inconsistencia->open();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    // The printed list comes with the report engine; until then the button says so.
    ui::showMessage(QStringLiteral("Relatório de inconsistências ainda não disponível nesta versão."),
                    ui::DialogService::Icon::Information);
}

void TF_ProcessarContabilizacaoInconsistencia::previewKey(QKeyEvent* e, bool& handled)
{
    // Enter moves on to the next control, as in every single window.
    if (ui::enterMovesOn(activeControl(), e))
        handled = true;
}
