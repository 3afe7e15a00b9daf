/*
 * Builds the bulletin list window in code and turns the state of its filter controls into the
 * values that queries and routines take. The constructor adapts the inherited toolbar, stacks
 * filter panel, grid and button bar in the client layout, and then gives the datasets their SQL
 * and links the company combo to its source; it opens no query. The accessors read the controls
 * afresh on each call, so no copy of the filter is kept. Dates travel as day numbers, which the
 * two free functions at the top convert to and from calendar dates.
 */
#include "bulletin/C_BoletimAbate.h"

#include "bulletin/BoletimAbateSQL.h"
#include "platform/format/Format.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

// An invalid date, such as one from an edit without a usable value, gives 0.0, so a caller sees
// day 0 instead of an error.
double diaDe(const QDate& d) {
    return d.isValid() ? fmt::encodeDate(d.year(), d.month(), d.day()) : 0.0;
}

// The floor drops any time of day before decoding: 45292.75 and 45292.0 both give the date of day
// 45292.
QDate dataDe(double dia) {
    int y = 0, m = 0, d = 0;
    fmt::decodeDate(std::floor(dia), y, m, d);
    return QDate(y, m, d);
}

// ---------------------------------------------------------------------------
TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setHorizontalSpacing(10);
    for (int i = 0; i < items.size(); ++i) {
        // The buttons exclude one another because they are radio buttons with the same parent,
        // this box; no button group is needed.
        auto* b = new QRadioButton(items.at(i), this);
        b->setObjectName(objectName() + QString::number(i));
        // Items fill the grid row by row: with 3 columns, item 4 lands in row 1, column 1. A
        // columns value of 0 would divide by zero.
        grid->addWidget(b, i / columns, i % columns);
        buttons_.push_back(b);
        // A change of choice toggles two buttons, the old one off and the new one on. Only the
        // "on" side is passed on, so listeners get one signal per change, also when setItemIndex
        // makes it.
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                emit itemIndexChanged(i);
        });
    }
}

int TRadioGroup::itemIndex() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            return int(i);
    return -1;
}

// An index out of range is ignored and the current choice stays, so passing -1 does not clear the
// group.
void TRadioGroup::setItemIndex(int i) {
    if (i >= 0 && i < int(buttons_.size()))
        buttons_[size_t(i)]->setChecked(true);
}

// ---------------------------------------------------------------------------
TCF_BoletimAbate::TCF_BoletimAbate(QWidget* parent) : TF_EntryGrid5(parent) {
    setObjectName(QStringLiteral("F_BoletimAbate"));
    setWindowTitle(QStringLiteral("Boletim Abate"));
    setKeyPreview(true);

    // Toolbar: "&Novo" generates the day's bulletins; the search button stays hidden.
    B_Novo->setText(QStringLiteral("&Gerar"));
    B_Novo->setHint(QStringLiteral("Gerar Boletim Abate"));
    B_Novo->setPicture(ui::Picture::Generate);
    siLang_F_EntryGrid5.caption(B_Novo, ui::Tr(QStringLiteral("&Gerar")));
    siLang_F_EntryGrid5.hint(B_Novo, ui::Tr(QStringLiteral("Gerar Boletim Abate")));
    siLang_F_EntryGrid5.apply();
    Novo1->setVisible(false);
    Novo1->setEnabled(false);
    B_Pesquisa_Principal->setVisible(false);

    // ---- filter panel
    Panel1 = create<QWidget>(QStringLiteral("Panel1"), this);
    Panel1->setFixedHeight(66);
    Label1 = create<QLabel>(QStringLiteral("Label1"), QStringLiteral("Empresa"), Panel1);
    Label1->setGeometry(8, 6, 200, 14);
    DBLookupComboBox1 = create<ui::DBLookupComboBox>(QStringLiteral("DBLookupComboBox1"), Panel1);
    DBLookupComboBox1->setGeometry(8, 22, 330, 22);
    Label2 = create<QLabel>(QStringLiteral("Label2"), QStringLiteral("Data"), Panel1);
    Label2->setGeometry(348, 6, 100, 14);
    // Both date edits share one row and size; the first spans x 348 to 448, which leaves 4 pixels
    // before the second at 452.
    auto dateEdit = [&](const char* name, int x) {
        auto* e = create<ui::DateEdit>(QString::fromLatin1(name), Panel1);
        e->setGeometry(x, 22, 100, 22);
        return e;
    };
    AdrockDateTimeEdit1 = dateEdit("AdrockDateTimeEdit1", 348);
    AdrockDateTimeEdit2 = dateEdit("AdrockDateTimeEdit2", 452);
    RadioGroup1 = create<TRadioGroup>(QStringLiteral("RadioGroup1"), QStringLiteral("Abate"),
                                      QStringList{QStringLiteral("Próprio"), QStringLiteral("Terceiro"),
                                                  QStringLiteral("Todos")},
                                      3, Panel1);
    RadioGroup1->setGeometry(560, 2, 240, 44);
    // The enum value is used directly as a button position, so the order of the captions above,
    // the enum's values and the cases in abate() have to stay in step.
    RadioGroup1->setItemIndex(int(boletim::Abate::Proprio));
    CheckBox1 = create<QCheckBox>(QStringLiteral("CheckBox1"), QStringLiteral("Imprime Layout Formulário"), Panel1);
    CheckBox1->setGeometry(8, 47, 200, 17);
    CheckBox1->setChecked(true);
    ChkBxGerarPorGrupoEspecie = create<QCheckBox>(QStringLiteral("ChkBxGerarPorGrupoEspecie"),
                                                  QStringLiteral("Gerar Agrupado por Grupo de Espécie"), Panel1);
    ChkBxGerarPorGrupoEspecie->setGeometry(220, 47, 260, 17);
    ChkBxGerarPorGrupoEspecie->setChecked(true);
    // Checked and then disabled: the user cannot change it, so agrupado() reports the grouped
    // choice unless code alters the box.
    ChkBxGerarPorGrupoEspecie->setEnabled(false);
    clientLayout()->addWidget(Panel1);

    // ---- grid
    DBGrid1 = create<ui::DBGrid>(QStringLiteral("DBGrid1"), this);
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSource(&DS_MainTable);
    DBGrid1->addColumn(boletim::col::NUMERO_ANO, QStringLiteral("Número"), 110).titleAlignment = Qt::AlignCenter;
    DBGrid1->addColumn(boletim::col::DATA, QStringLiteral("Data"), 147).titleAlignment = Qt::AlignCenter;
    DBGrid1->addColumn(boletim::col::DESCRICAO_GRUPO_ESPECIE, QStringLiteral("Espécie"), 470).titleAlignment =
        Qt::AlignCenter;
    // The kind of slaughter tells apart two bulletins of a day and group
    // under "Todos"; the list shows it only then.
    ui::GridColumn& tipo = DBGrid1->addColumn(boletim::col::DESCRICAO_TIPO_ABATE, QStringLiteral("Abate"), 90);
    tipo.titleAlignment = Qt::AlignCenter;
    tipo.visible = false;
    // Comes after all the columns are described and the kind-of-slaughter column is hidden, so
    // that the grid takes them up in one go.
    DBGrid1->applyColumns();
    LigaCliqueTitulo(DBGrid1);
    // The grid is the only one of the three areas with a stretch factor; the filter panel and the
    // bottom bar have fixed heights, so spare height goes to the grid.
    clientLayout()->addWidget(DBGrid1, 1);

    // ---- bottom bar
    Panel2 = create<QWidget>(QStringLiteral("Panel2"), this);
    Panel2->setFixedHeight(34);
    auto* bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(4);
    auto bottom = [&](const char* name, const QString& caption, ui::Picture pic, int width) {
        auto* b = create<ui::FlatButton>(QString::fromLatin1(name), caption, pic, Panel2);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setFixedSize(width, 30);
        bar->addWidget(b);
        return b;
    };
    B_ImprimeBoletim = bottom("B_ImprimeBoletim", QStringLiteral("Imprimir &Boletim"), ui::Picture::Print, 150);
    B_ImprimeDemonstrativo =
        bottom("B_ImprimeDemonstrativo", QStringLiteral("Imprimir &Demonstrativo"), ui::Picture::Print, 150);
    SpeedButton1 = bottom("SpeedButton1", QStringLiteral("Manutenção Boletim"), ui::Picture::Edit, 150);
    SpeedButton2 = bottom("SpeedButton2", QStringLiteral("Manutenção Demonstrativo"), ui::Picture::Edit, 162);
    SpeedButton3 = bottom("SpeedButton3", QStringLiteral("Observação Boletim"), ui::Picture::Pages, 150);
    // The stretch after the last button takes the remaining width and keeps the five buttons
    // together at the left.
    bar->addStretch(1);
    clientLayout()->addWidget(Panel2);

    // ---- data
    MainTable.setSql(boletim::sql::mainTable());
    UPD_MainTable.modifySQL = boletim::sql::updModify();
    UPD_MainTable.deleteSQL = boletim::sql::updDelete();
    Q_Empresa.setDatabaseName(QStringLiteral("Data_Base"));
    Q_Empresa.setSql(boletim::sql::empresa());
    DS_Empresa.setDataSet(&Q_Empresa);
    DBLookupComboBox1->setListSource(&DS_Empresa);
    // The combo lists company names but identifies the chosen row by CODIGO_EMPRESA, so two
    // companies with the same name stay distinct.
    DBLookupComboBox1->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    DBLookupComboBox1->setListField(QStringLiteral("RAZAO_SOCIAL"));
    Q_MesmaUF.setDatabaseName(QStringLiteral("Data_Base"));
    Q_MesmaUF.setSql(boletim::sql::mesmaUF());
    Q_OutrasUF.setDatabaseName(QStringLiteral("Data_Base"));
    Q_OutrasUF.setSql(boletim::sql::outrasUF());

    setClientSize(879, 635);
}

// Dataset members are destroyed right after this body, while child widgets would live on until the
// QWidget base destructor. Deleting the two bound controls here keeps them from outliving the
// sources they point to.
TCF_BoletimAbate::~TCF_BoletimAbate() {
    // Controls go before the datasets they follow.
    delete DBLookupComboBox1;
    delete DBGrid1;
}

boletim::Abate TCF_BoletimAbate::abate() const {
    switch (RadioGroup1->itemIndex()) {
    case 0: return boletim::Abate::Proprio;
    case 1: return boletim::Abate::Terceiro;
    default: return boletim::Abate::Todos;
    }
}

int TCF_BoletimAbate::agrupado() const { return boletim::flagAgrupado(ChkBxGerarPorGrupoEspecie->isChecked()); }

double TCF_BoletimAbate::dataInicial() const { return diaDe(AdrockDateTimeEdit1->date()); }
double TCF_BoletimAbate::dataFinal() const { return diaDe(AdrockDateTimeEdit2->date()); }

void TCF_BoletimAbate::setDatas(double inicial, double final_) {
    AdrockDateTimeEdit1->setDate(dataDe(inicial));
    AdrockDateTimeEdit2->setDate(dataDe(final_));
}
