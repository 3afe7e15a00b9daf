/*
 * Builds the detail window of one bulletin: two certificate grids above a cattle movement
 * statement. The certificates have their own cached queries, while the editable exits and the
 * closing balance are bound to the list screen's bulletin dataset, so both windows work on the
 * same row. The calculated figures are plain labels that start as a dash and are handed out as a
 * group by LabelsValor for other code to fill. Saving runs the template's save inside the check
 * for a deleted bulletin.
 */
#include "bulletin/C_BoletimAbateDetalhe.h"

#include "bulletin/BoletimAbateDados.h"
#include "bulletin/BoletimAbateSQL.h"
#include "bulletin/BoletimExcluido.h"
#include "bulletin/C_BoletimAbate.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Gives a figure label its colour, font and right alignment, and a dash to show until a figure is
// set. It returns the label it was given, so that creating and styling can be chained.
QLabel* valor(QLabel* l, const QColor& cor, bool negrito = true) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    if (negrito)
        l->setFont(ui::boldFont());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setText(QStringLiteral("-"));
    return l;
}

// Shared by both certificate grids so that their columns stay identical. The grids are read-only;
// rows are changed through the buttons and menus beside them.
void colunasCertificado(ui::DBGrid* g) {
    g->setReadOnly(true);
    g->addColumn(boletim::col::NUMERO_CERTIFICADO, QStringLiteral("Certificado"), 90, Qt::AlignRight)
        .titleAlignment = Qt::AlignCenter;
    g->addColumn(boletim::col::UF, QStringLiteral("U.F."), 50, Qt::AlignCenter).titleAlignment = Qt::AlignCenter;
    g->addColumn(boletim::col::VALOR_CREDITO, QStringLiteral("Valor do Crédito"), 140, Qt::AlignRight).titleAlignment =
        Qt::AlignCenter;
    g->applyColumns();
}

}  // namespace

// The list screen is parent and data source at once: the exit edits and the balance text bind to
// its DS_MainTable, so it must be there for as long as this window is.
TCF_BoletimAbateDetalhe::TCF_BoletimAbateDetalhe(TCF_BoletimAbate* lista) : TF_DetailGrid5(lista), lista_(lista) {
    setObjectName(QStringLiteral("F_BoletimAbateDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Boletim Abate"));

    // Only "&Grava" and "&Sair" on this screen.
    B_Novo->setVisible(false);
    B_Novo->setEnabled(false);
    Novo1->setVisible(false);
    Novo1->setEnabled(false);
    Grava1->setVisible(false);
    Grava1->setEnabled(false);

    auto* area = create<QWidget>(QStringLiteral("Panel1"), this);
    // The height follows from the boxes below: the statement starts at 235, and the lowest box
    // starts 170 further down and is 38 high, which ends at 443, just inside 444.
    area->setFixedSize(712, 444);
    clientLayout()->addWidget(area);
    const QColor navy = ui::navy(), red(Qt::red), blue(Qt::blue);

    // ---- strip of the two section captions
    Label1 = create<QLabel>(QStringLiteral("Label1"), QStringLiteral("Crédito Utilizado (II)"), area);
    Label1->setFont(ui::boldFont());
    Label1->setGeometry(4, 0, 340, 22);
    Label2 = create<QLabel>(QStringLiteral("Label2"), QStringLiteral("Crédito a Utilizar na Conta Gráfica (IV)"), area);
    Label2->setFont(ui::boldFont());
    Label2->setGeometry(356, 0, 352, 22);

    // ---- certificate panes: grid II, its buttons, grid IV (320 wide), its buttons
    constexpr int topo = 22, altura = 213;
    // Across the 712 pixels the panes run as grid II from 0 to 320, its buttons to 356, grid IV to
    // 676 and its buttons to 712. The x values passed to botao are the left edges of the button
    // strips.
    DBGrid1 = create<ui::DBGrid>(QStringLiteral("DBGrid1"), area);
    DBGrid1->setGeometry(0, topo, 320, altura);
    DBGrid2 = create<ui::DBGrid>(QStringLiteral("DBGrid2"), area);
    DBGrid2->setGeometry(356, topo, 320, altura);
    // The 28-pixel buttons are centred in a 36-pixel strip by the offset of 4 and stacked in steps
    // of 30: button n = 2 lies at y 22 + 2 + 60 = 84.
    auto botao = [&](const char* name, ui::Picture pic, const QString& hint, int x, int n) {
        auto* b = create<ui::FlatButton>(QString::fromLatin1(name), QString(), pic, area);
        b->setHint(hint);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setFixedSize(28, 28);
        b->move(x + 4, topo + 2 + n * 30);
        return b;
    };
    SpeedButton4 = botao("SpeedButton4", ui::Picture::Add, QStringLiteral("Inclui Acerto"), 320, 0);
    SpeedButton5 = botao("SpeedButton5", ui::Picture::Edit, QStringLiteral("Altera Acerto"), 320, 1);
    SpeedButton6 = botao("SpeedButton6", ui::Picture::Remove, QStringLiteral("Exclui Acerto"), 320, 2);
    SpeedButton2 = botao("SpeedButton2", ui::Picture::Add, QStringLiteral("Inclui Acerto"), 676, 0);
    SpeedButton3 = botao("SpeedButton3", ui::Picture::Edit, QStringLiteral("Altera Acerto"), 676, 1);
    SpeedButton7 = botao("SpeedButton7", ui::Picture::Remove, QStringLiteral("Exclui Acerto"), 676, 2);

    // PopupMenu2 is not created here, only attached to grid II. Grid IV gets a menu of its own, so
    // that its commands can act on the other set of certificates.
    PopupMenu2->attachTo(DBGrid1);
    PopupMenu3 = new ui::PopupMenu(this, QStringLiteral("PopupMenu3"));
    PopupMenu3->attachTo(DBGrid2);
    MenuItem1 = PopupMenu3->addItem(QStringLiteral("MenuItem1"), QStringLiteral("&Adiciona"), ui::keys::ins());
    MenuItem2 = PopupMenu3->addItem(QStringLiteral("MenuItem2"), QStringLiteral("&Modifica"), ui::keys::enter());
    MenuItem3 = PopupMenu3->addItem(QStringLiteral("MenuItem3"), QStringLiteral("&Exclui"), ui::keys::ctrlDel());

    // Both sections are wired alike and differ only in the objects and the tipo given to the
    // select: 1 for section II, 0 for section IV. A change in the loop body therefore affects
    // both.
    for (auto [q, u, ds, g, tipo] : {std::tuple{&Q_CertificadoII, &UPD_CertificadoII, &DS_CertificadoII, DBGrid1, 1},
                                     std::tuple{&Q_CertificadoIV, &UPD_CertificadoIV, &DS_CertificadoIV, DBGrid2, 0}}) {
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->setSql(boletim::sql::certificado(tipo));
        // With cached updates, row changes are held in the dataset, and the three statements of
        // the update object write them when they are applied.
        q->setCachedUpdates(true);
        u->insertSQL = boletim::sql::certificadoInsert();
        u->modifySQL = boletim::sql::certificadoModify();
        u->deleteSQL = boletim::sql::certificadoDelete();
        q->setUpdateObject(u);
        ds->setDataSet(q);
        g->setDataSource(ds);
        colunasCertificado(g);
        LigaCliqueTitulo(g);
    }

    // ---- movement statement
    constexpr int mov = topo + altura;  // 235
    Label3 = create<QLabel>(QStringLiteral("Label3"), QStringLiteral("Demonstrativo da Movimentação do Gado"), area);
    Label3->setFont(ui::boldFont(10));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setGeometry(0, mov, 712, 25);

    auto caixa = [&](const char* name, const QString& titulo, int x, int y, int h) {
        auto* g = create<QGroupBox>(QString::fromLatin1(name), titulo, area);
        g->setGeometry(x, y, 320, h);
        return g;
    };
    auto rotulo = [&](const char* name, const QString& texto, QWidget* pai, int x, int y, int w, bool negrito = false) {
        auto* l = create<QLabel>(QString::fromLatin1(name), texto, pai);
        l->setGeometry(x, y, w, 16);
        if (negrito)
            l->setFont(ui::boldFont());
        return l;
    };
    // Figures start at x 222 and are 88 wide, ending at 310 within the 320-wide box. DBEdit1,
    // DBEdit3 and DBEdit5 use the same position and width, so labels and edits form one column.
    auto rotuloValor = [&](const char* name, QWidget* pai, int y, const QColor& cor) {
        auto* l = create<QLabel>(QString::fromLatin1(name), pai);
        l->setGeometry(222, y, 88, 16);
        return valor(l, cor);
    };
    // The two columns are symmetrical: 376 + 320 = 696 leaves 16 pixels at the right, the same as
    // the margin at the left.
    constexpr int esq = 16, dir = 376;

    GroupBox3 = caixa("GroupBox3", QString(), esq, mov + 27, 38);
    rotulo("Label4", QStringLiteral("Saldo do Boletim Anterior"), GroupBox3, 8, 12, 150);
    lblSaldoAnterior = create<QLabel>(QStringLiteral("lblSaldoAnterior"), GroupBox3);
    lblSaldoAnterior->setGeometry(150, 12, 40, 16);
    valor(lblSaldoAnterior, navy);
    rotulo("Label5", QStringLiteral("Quantidade (A)"), GroupBox3, 196, 12, 90, true);
    lblQuantidadeAnterior = create<QLabel>(QStringLiteral("lblQuantidadeAnterior"), GroupBox3);
    lblQuantidadeAnterior->setGeometry(262, 12, 48, 16);
    // Red marks the figures that the statement's formulas build on, A, C and D, and the resulting
    // balance; the parts they are made of are navy or blue.
    valor(lblQuantidadeAnterior, red);

    GroupBox1 = caixa("GroupBox1", QStringLiteral("Entradas: "), esq, mov + 67, 137);
    rotulo("Label6", QStringLiteral("Deste Estado"), GroupBox1, 8, 22, 200);
    lblEntradaMesmaUF = rotuloValor("lblEntradaMesmaUF", GroupBox1, 22, navy);
    rotulo("Label7", QStringLiteral("De Outra Unidade da Federação"), GroupBox1, 8, 48, 200);
    lblEntradaOutrasUF = rotuloValor("lblEntradaOutrasUF", GroupBox1, 48, navy);
    rotulo("Label8", QStringLiteral("Soma (B)"), GroupBox1, 8, 76, 200, true);
    lblEntradaSoma = rotuloValor("lblEntradaSoma", GroupBox1, 76, navy);
    rotulo("Label9", QStringLiteral("Subtotal (C) = A + B"), GroupBox1, 8, 106, 200, true);
    lblEntradaSubtotal = rotuloValor("lblEntradaSubtotal", GroupBox1, 106, red);

    GroupBox2 = caixa("GroupBox2", QStringLiteral("Saídas: "), dir, mov + 27, 137);
    rotulo("Label10", QStringLiteral("Abates"), GroupBox2, 8, 22, 200);
    lblSaidaAbates = rotuloValor("lblSaidaAbates", GroupBox2, 22, blue);
    rotulo("Label11", QStringLiteral("Saídas em Pé"), GroupBox2, 8, 45, 200);
    // The maiusculas flag tells the two kinds of field apart: descriptions are forced to upper
    // case, while quantities are aligned right like the labels in their column.
    auto edit = [&](const char* name, const QString& campo, int x, int y, int w, bool maiusculas) {
        auto* e = create<ui::DBEdit>(QString::fromLatin1(name), GroupBox2);
        e->setGeometry(x, y, w, 21);
        e->setDataSource(&lista->DS_MainTable);
        e->setDataField(campo);
        if (maiusculas)
            e->setCharCase(ui::DBEdit::CharCase::Upper);
        else
            e->setAlignment(Qt::AlignRight);
        return e;
    };
    DBEdit1 = edit("DBEdit1", boletim::col::QTDE_SAIDA_EMPE, 222, 42, 88, false);
    DBEdit2 = edit("DBEdit2", boletim::col::DESCRICAO_SAIDA1, 8, 66, 208, true);
    DBEdit3 = edit("DBEdit3", boletim::col::QUANTIDADE_SAIDA1, 222, 66, 88, false);
    DBEdit4 = edit("DBEdit4", boletim::col::DESCRICAO_SAIDA2, 8, 90, 208, true);
    DBEdit5 = edit("DBEdit5", boletim::col::QUANTIDADE_SAIDA2, 222, 90, 88, false);
    // Keeps the keyboard path down the box, with each description directly before its own
    // quantity.
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);
    setTabOrder(DBEdit3, DBEdit4);
    setTabOrder(DBEdit4, DBEdit5);
    rotulo("Label12", QStringLiteral("Soma (D)"), GroupBox2, 8, 116, 200, true);
    lblSaidasSoma = rotuloValor("lblSaidasSoma", GroupBox2, 116, red);

    GroupBox4 = caixa("GroupBox4", QString(), dir, mov + 170, 38);
    // Following the captions, A = 40 and B = 100 give C = 140, and with D = 90 the balance is 50.
    // The text beside it shows the stored SALDO_PROXIMO_BOLETIM field; nothing is calculated here.
    rotulo("Label13", QStringLiteral("Saldo para o próximo boletim (C - D)"), GroupBox4, 8, 12, 220, true);
    DBText1 = create<ui::DBText>(QStringLiteral("DBText1"), GroupBox4);
    DBText1->setGeometry(230, 12, 80, 16);
    {
        // Same look as valor() gives, but without its dash, because this text comes from the bound
        // field.
        QPalette p = DBText1->palette();
        p.setColor(QPalette::WindowText, red);
        DBText1->setPalette(p);
        DBText1->setFont(ui::boldFont());
        DBText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    DBText1->setDataSource(&lista->DS_MainTable);
    DBText1->setDataField(boletim::col::SALDO_PROXIMO_BOLETIM);

    setClientSize(712, 481);
}

// The certificate queries and sources are members and are gone before the QWidget base deletes its
// children, so the two grids bound to them have to be deleted here.
TCF_BoletimAbateDetalhe::~TCF_BoletimAbateDetalhe() {
    // Controls bound to the certificate datasets go first.
    delete DBGrid1;
    delete DBGrid2;
}

// These are the eight labels that valor() prepared. DBText1 and the edits are left out because
// their fields fill them; a new calculated label has to be added here to be treated with the rest.
std::vector<QLabel*> TCF_BoletimAbateDetalhe::LabelsValor() const {
    return {lblSaldoAnterior,   lblQuantidadeAnterior, lblEntradaMesmaUF, lblEntradaOutrasUF,
            lblEntradaSoma,     lblEntradaSubtotal,    lblSaidaAbates,    lblSaidasSoma};
}

void TCF_BoletimAbateDetalhe::Grava() {
    // Read before the write, while the current row is still at hand for the check after a failure.
    // A missing or closed table gives 0 instead of a field access.
    const double idBoletim =
        MainTable && MainTable->active() ? MainTable->fieldByName(boletim::col::ID_BOLETIM_ABATE).asFloat() : 0;
    boletim::gravaBoletim(idBoletim, [this] { TF_DetailGrid5::Grava(); });
}
