#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/Rotinas.h"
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
    const Col cols[] = {{"CODIGO_EMPRESA", "Empresa", 76, Qt::AlignRight}, {"DATA", "Data", 74, Qt::AlignLeft},
                        {"CHAVE", "Chave", 69, Qt::AlignRight},            {"ESPECIE", "Espécie", 126, Qt::AlignLeft},
                        {"DOCUMENTO", "Documento", 146, Qt::AlignLeft},    {"DESCRICAO", "Descrição", 0, Qt::AlignLeft}};
    for (const Col& c : cols) {
        ui::GridColumn& gc = DBGrid1->addColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width,
                                                c.alignment);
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
    lblTotal->setFixedWidth(76);
    lblTotal->setIndent(2);
    footerLayout->addWidget(lblTotal);
    footerLayout->addStretch();
    clientLayout()->addWidget(footer);
    Q_Inconsistencia.afterOpen = [this](db::Dataset&) { updateFooter(); };
    Q_Inconsistencia.afterClose = [this](db::Dataset&) { updateFooter(); };
    updateFooter();

    setClientSize(885, 560);
    FormCreate(this);
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // The query closes as the window goes; the footer needs no update then.
    Q_Inconsistencia.afterClose = nullptr;
}

QString TF_ProcessarContabilizacaoInconsistencia::totalText(int count)
{
    return QStringLiteral("Total:") + fmt::formatFloat(QStringLiteral(",0"), count);
}

void TF_ProcessarContabilizacaoInconsistencia::updateFooter()
{
    lblTotal->setText(totalText(Q_Inconsistencia.active() ? Q_Inconsistencia.recordCount() : 0));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    sPeriodoContabil = fmt::dateToStr(DataHoraServidor()) + QStringLiteral(" a ") + fmt::dateToStr(DataHoraServidor());
    Q_Inconsistencia.open();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*)
{
    // The printed list comes with the report engine; until then the button says so.
    ui::showMessage(QStringLiteral("Relatório de inconsistências ainda não disponível nesta versão."),
                    ui::DialogService::Icon::Information);
}
