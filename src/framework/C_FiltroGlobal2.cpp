/*
 * Lets the user edit rows of criteria in Q_Criterio and turns them into the filter part of a
 * query's statement. Filtro drives the work: it saves the target's parameters, shows the dialog,
 * cuts out the old filter and writes one line per row with named parameters. The new statement is
 * opened on QryTeste first, and the target query is closed and changed only once that worked. The
 * helpers at the top look up operators, type the values and assign parameters, while the event
 * handlers keep a row's values in step with its operator.
 */
#include "framework/C_FiltroGlobal2.h"

#include "framework/C_EntryGrid5.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pairs the name stored in a row's OPERADOR field with the SQL text written into the statement.
struct Operador {
    QString nome, sql;
};

const std::vector<Operador>& operadores() {
    // The names also appear as literals in valorCriterio, Filtro and the event handlers, so
    // renaming one here means changing it there too. CONTENDO, FINALIZADO and INICIADO share LIKE
    // and differ only in where valorCriterio puts the wildcard.
    static const std::vector<Operador> ops = {
        {QStringLiteral("CONTENDO"), QStringLiteral("LIKE")},
        {QStringLiteral("DENTRO"), QStringLiteral("IN")},
        {QStringLiteral("DIFERENTE"), QStringLiteral("<>")},
        {QStringLiteral("ENTRE"), QStringLiteral("BETWEEN")},
        {QStringLiteral("FINALIZADO"), QStringLiteral("LIKE")},
        {QStringLiteral("IGUAL"), QStringLiteral("=")},
        {QStringLiteral("INICIADO"), QStringLiteral("LIKE")},
        {QStringLiteral("MAIOR"), QStringLiteral(">")},
        {QStringLiteral("MAIOR IGUAL"), QStringLiteral(">=")},
        {QStringLiteral("MENOR"), QStringLiteral("<")},
        {QStringLiteral("MENOR IGUAL"), QStringLiteral("<=")},
        {QStringLiteral("NULO"), QStringLiteral("IS NULL")},
    };
    return ops;
}

// Matches the trimmed name exactly, case included, and gives null for an unknown one. The pointer
// leads into the static table, so it stays valid after the call.
const Operador* operadorSql(const QString& nome) {
    const QString n = nome.trimmed();
    for (const auto& o : operadores())
        if (o.nome == n)
            return &o;
    return nullptr;
}

// A criterion that cannot be turned into a statement line (unknown field or
// operator): the test counts as failed.
struct CriterioInvalido {};

// One bind parameter of the new filter, kept until it is assigned by name, first to QryTeste and
// then to the target query.
struct Valor {
    QString nome;
    db::ParamType tipo;
    db::Value valor;
};

// The value of one parameter: trimmed, wildcards of the LIKE operators added,
// typed by the kind of the field.
Valor valorCriterio(const QString& nome, const QString& texto, const QString& operador, const db::Field& f) {
    QString v = texto.trimmed();
    // The text "ana" becomes "ana%" for INICIADO, "%ana" for FINALIZADO and "%ana%" for CONTENDO.
    // Other operators keep the trimmed text.
    if (operador == QLatin1String("INICIADO"))
        v = v + QLatin1Char('%');
    else if (operador == QLatin1String("FINALIZADO"))
        v = QLatin1Char('%') + v;
    else if (operador == QLatin1String("CONTENDO"))
        v = QLatin1Char('%') + v + QLatin1Char('%');
    if (f.kind() == db::FieldKind::DateTime) {
        fmt::DateTime d = 0;
        if (!fmt::tryStrToDate(v, d)) {
            ui::showMessage(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"),
                            ui::DialogService::Icon::Error);
            // Filtro catches only CriterioInvalido around this call, so the abort leaves Filtro
            // altogether. The target query has not been touched by then and OK is still false.
            throw db::Abort();
        }
        return {nome, db::ParamType::Date, db::Value(fmt::dateOf(d))};
    }
    // A number field compared with a number: the text is converted as the
    // server converts it (decimal separator of the settings); a text that is
    // no number fails the test with the server's invalid-number error.
    const bool like = operador == QLatin1String("INICIADO") || operador == QLatin1String("FINALIZADO") ||
                      operador == QLatin1String("CONTENDO");
    // LIKE operators are left out because their text carries a wildcard: "12%" is a pattern and
    // has to travel as a string, even for a number field.
    if ((f.kind() == db::FieldKind::Float || f.kind() == db::FieldKind::Integer) && !like) {
        double n = 0;
        if (fmt::tryStrToFloat(v, n))
            return {nome, db::ParamType::Float, db::Value(n)};
        return {nome, db::ParamType::Float, db::Value(v)};
    }
    // Text fields (and LIKE patterns) get the text itself.
    return {nome, db::ParamType::String, db::Value(v)};
}

void setParam(db::Param& p, const Valor& v) {
    p.setDataType(v.tipo);
    p.setValue(v.valor);
}

// Gives a query the saved values of its first parameters by position and the
// criteria values by name.
void atribuiParametros(db::Query& q, const std::vector<db::Param>& salvos, int proprios,
                       const std::vector<Valor>& valores) {
    // The limit proprios stops the copy before the criteria parameters, which follow the query's
    // own ones in the statement. With saved values for one own parameter and two of an earlier
    // filter, proprios is 1 and the two old values are not carried over.
    for (int i = 0; i < proprios && i < q.paramCount() && i < int(salvos.size()); ++i) {
        // A parameter that never got a value is skipped, so it stays unbound in the new query as
        // well.
        if (!salvos[size_t(i)].bound())
            continue;
        q.param(i).setDataType(salvos[size_t(i)].dataType());
        q.param(i).setValue(salvos[size_t(i)].value());
    }
    for (const Valor& v : valores)
        setParam(q.paramByName(v.nome), v);
}

}  // namespace

const QStringList& TF_FiltroGlobal2::Operadores() {
    static const QStringList names = [] {
        QStringList l;
        for (const auto& o : operadores())
            l << o.nome;
        return l;
    }();
    return names;
}

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* parent) : ui::Form(parent), siLang_F_FiltroGlobal2(this) {
    setObjectName(QStringLiteral("F_FiltroGlobal2"));
    setWindowTitle(QStringLiteral("Filtro"));
    setBorder(Border::Single, false);
    setCentered(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Panel_ToolBar = create<ui::ToolBarStrip>(QStringLiteral("Panel_ToolBar"), this);
    root->addWidget(Panel_ToolBar);
    Panel_ToolBar->addGap(5);
    B_OK = Panel_ToolBar->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), ui::Picture::Ok, {}, QSize(76, 25));
    B_Cancela = Panel_ToolBar->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), ui::Picture::Cancel,
                                         {}, QSize(76, 25));
    connect(B_OK, &QAbstractButton::clicked, this, [this] { ui::guard([this] { B_OK1Click(B_OK); }); });
    connect(B_Cancela, &QAbstractButton::clicked, this,
            [this] { ui::guard([this] { B_Cancela1Click(B_Cancela); }); });

    // Header band: title, column captions and the insert/delete navigator.
    auto* header = create<QWidget>(QStringLiteral("Panel1"));
    header->setFixedHeight(40);
    root->addWidget(header);
    Label1 = create<QLabel>(QStringLiteral("Label1"), QStringLiteral("Critério de Seleção"), header);
    Label1->setFont(ui::boldFont(10));
    Label1->setGeometry(8, 2, 200, 18);
    Label2 = create<QLabel>(QStringLiteral("Label2"), QStringLiteral("Campo"), header);
    Label2->setGeometry(58, 24, 100, 14);
    Label3 = create<QLabel>(QStringLiteral("Label3"), QStringLiteral("Operador"), header);
    Label3->setGeometry(232, 24, 100, 14);
    Label4 = create<QLabel>(QStringLiteral("Label4"), QStringLiteral("Valor"), header);
    Label4->setGeometry(346, 24, 100, 14);
    DBNavigator1 = create<ui::DBNavigator>(QStringLiteral("DBNavigator1"), header);
    DBNavigator1->setVisibleButtons(ui::DBNavigator::Insert | ui::DBNavigator::Delete);
    DBNavigator1->confirmDelete = false;
    DBNavigator1->setGeometry(538, 8, 56, 25);

    // Repeating rows: connector, field, operator, value 1, value 2.
    DBCtrlGrid1 = create<ui::DBCtrlGrid>(QStringLiteral("DBCtrlGrid1"), this);
    DBCtrlGrid1->setRowLayout(8, 29);
    root->addWidget(DBCtrlGrid1, 1);
    QWidget* row = DBCtrlGrid1->panel();
    QFont bold = ui::boldFont();
    QPalette navyText = palette();
    navyText.setColor(QPalette::Text, ui::navy());
    navyText.setColor(QPalette::ButtonText, ui::navy());
    navyText.setColor(QPalette::WindowText, ui::navy());
    // The x positions sit 2 pixels left of the captions in the header band (56 under 58, 230 under
    // 232, 344 under 346), so a column has to be moved in both places.
    auto style = [&](QWidget* w, int x, int width) {
        w->setFont(bold);
        w->setPalette(navyText);
        w->setGeometry(x, 3, width, 22);
    };
    DBComboBox3 = create<ui::DBComboBox>(QStringLiteral("DBComboBox3"), row);
    DBComboBox3->setStyle(ui::DBComboBox::Style::DropDownList);
    DBComboBox3->setItems({QStringLiteral("E"), QStringLiteral("OU")});
    style(DBComboBox3, 4, 48);
    DBComboBox1 = create<ui::DBComboBox>(QStringLiteral("DBComboBox1"), row);
    DBComboBox1->setStyle(ui::DBComboBox::Style::DropDownList);
    style(DBComboBox1, 56, 170);
    DBComboBox2 = create<ui::DBComboBox>(QStringLiteral("DBComboBox2"), row);
    DBComboBox2->setStyle(ui::DBComboBox::Style::DropDownList);
    DBComboBox2->setItems(Operadores());
    style(DBComboBox2, 230, 110);
    DBEdit1 = create<ui::DBEdit>(QStringLiteral("DBEdit1"), row);
    style(DBEdit1, 344, 116);
    DBEdit2 = create<ui::DBEdit>(QStringLiteral("DBEdit2"), row);
    style(DBEdit2, 464, 116);
    for (QWidget* w : {static_cast<QWidget*>(DBComboBox3), static_cast<QWidget*>(DBComboBox1),
                       static_cast<QWidget*>(DBComboBox2)})
        w->setCursor(Qt::PointingHandCursor);

    DefineCriterios(Q_Criterio);
    DS_Criterio.setDataSet(&Q_Criterio);
    // Has to be set before the user can insert through the navigator, or new rows would start
    // without connector, operator and field.
    Q_Criterio.afterInsert = [this](db::Dataset& ds) { Q_CriterioNewRecord(&ds); };
    DBNavigator1->setDataSource(&DS_Criterio);
    DBCtrlGrid1->setDataSource(&DS_Criterio);
    DBComboBox3->setDataSource(&DS_Criterio);
    DBComboBox3->setDataField(QStringLiteral("CONECTOR"));
    DBComboBox1->setDataSource(&DS_Criterio);
    DBComboBox1->setDataField(QStringLiteral("CAMPO"));
    DBComboBox2->setDataSource(&DS_Criterio);
    DBComboBox2->setDataField(QStringLiteral("OPERADOR"));
    DBEdit1->setDataSource(&DS_Criterio);
    DBEdit1->setDataField(QStringLiteral("VALOR1"));
    DBEdit2->setDataSource(&DS_Criterio);
    DBEdit2->setDataField(QStringLiteral("VALOR2"));
    DBComboBox2->onChange = [this](QObject* s) { DBComboBox2Change(s); };
    DBEdit1->onClick = [this](QObject* s) { DBEdit1Click(s); };
    DBEdit2->onClick = [this](QObject* s) { DBEdit2Click(s); };
    // The second value can also be reached with the keyboard, so its read-only state is refreshed
    // on entry and not just on a click.
    DBEdit2->onEnter = [this](QObject* s) { DBEdit2Click(s); };

    QryTeste.setDatabaseName(QStringLiteral("Data_Base"));
    Q_Criterio.open();
    setClientSize(602, 309);
}

// The hook captures this and Q_Criterio is destroyed after this body has run, so it is removed
// first; no insert can then call into a form that is being torn down.
TF_FiltroGlobal2::~TF_FiltroGlobal2() { Q_Criterio.afterInsert = nullptr; }

// Runs after each insert into Q_Criterio. CAMPO is filled only when blank, from CampoDefault,
// which Filtro sets to the first data field of the target before the dialog opens.
void TF_FiltroGlobal2::Q_CriterioNewRecord(db::Dataset* DataSet) {
    DataSet->fieldByName(QStringLiteral("CONECTOR")).setAsString(QStringLiteral("E"));
    DataSet->fieldByName(QStringLiteral("OPERADOR")).setAsString(QStringLiteral("IGUAL"));
    db::Field& campo = DataSet->fieldByName(QStringLiteral("CAMPO"));
    if (campo.asString().trimmed().isEmpty())
        campo.setAsString(CampoDefault);
}

// Drops values that the new operator does not use, and only while the row is in edit or insert
// state. Going from ENTRE with 10 and 20 to MAIOR keeps 10 and clears 20; going to NULO clears
// both, since NULO also differs from ENTRE.
void TF_FiltroGlobal2::DBComboBox2Change(QObject*) {
    const QString op = DBComboBox2->currentText();
    db::Dataset& ds = Q_Criterio;
    if (ds.state() != db::DataState::Edit && ds.state() != db::DataState::Insert)
        return;
    if (op == QLatin1String("NULO"))
        ds.fieldByName(QStringLiteral("VALOR1")).clear();
    if (op != QLatin1String("ENTRE"))
        ds.fieldByName(QStringLiteral("VALOR2")).clear();
}

// The first value is locked only for NULO, which takes no value. The state is worked out from the
// operator shown at the moment of the click.
void TF_FiltroGlobal2::DBEdit1Click(QObject*) {
    const bool nulo = DBComboBox2->currentText() == QLatin1String("NULO");
    DBEdit1->setReadOnly(nulo);
    DBEdit1->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

// The second value is open only for ENTRE, the one operator that reads VALOR2 in Filtro.
void TF_FiltroGlobal2::DBEdit2Click(QObject*) {
    const bool entre = DBComboBox2->currentText() == QLatin1String("ENTRE");
    DBEdit2->setReadOnly(!entre);
    DBEdit2->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

void TF_FiltroGlobal2::B_OK1Click(QObject*) { closeWith(QDialog::Accepted); }

void TF_FiltroGlobal2::B_Cancela1Click(QObject*) { closeWith(QDialog::Rejected); }

void TF_FiltroGlobal2::Filtro(db::Query* MTable) {
    // 1. The field list of the target query.
    QStringList campos;
    for (const auto& f : MTable->fields())
        if (f->role() == db::Field::Role::Data)
            campos << f->fieldName();
    DBComboBox1->setItems(campos);
    CampoDefault = campos.isEmpty() ? QString() : campos.first();
    // 2, 3. Parameters by position, and the statement to work on.
    ParametersValues.clear();
    for (int i = 0; i < MTable->paramCount(); ++i)
        ParametersValues.push_back(MTable->param(i));
    QStringList sql = MTable->sql();
    QStringList tail;
    // Clears the saved parameters on every way out of Filtro: cancel, failed test, success or an
    // exception such as the abort for a bad date.
    struct Limpa {
        TF_FiltroGlobal2* f;
        ~Limpa() { f->ParametersValues.clear(); }
    } limpa{this};
    // 4, 5. The dialog.
    Q_Criterio.first();
    // Reset before the dialog opens and set again only in the last step, so any early exit reports
    // that nothing was applied.
    OK = false;
    if (showModal() != QDialog::Accepted)
        return;
    // 6. A row still being edited is posted.
    if (Q_Criterio.state() == db::DataState::Edit || Q_Criterio.state() == db::DataState::Insert)
        Q_Criterio.post();
    Q_Criterio.first();
    // 7-9. Cut the sort section into the tail, drop the old filter section.
    int where = -1, orderBy = -1;
    // Starts at 1, so a marker in the first line of the statement is not looked at. If a marker
    // occurs more than once, the last one counts; -1 means not found.
    for (int i = 1; i < sql.size(); ++i) {
        if (sql.at(i).contains(WhereMarker))
            where = i;
        if (sql.at(i).contains(OrderByMarker))
            orderBy = i;
    }
    // The sort section goes first, while both indexes still fit the list. With 10 entries, the
    // filter marker at index 4 and the sort marker at 7, tail takes 7 to 9 and sql shrinks to 0 to
    // 6, then to 0 to 3. A filter marker behind the sort marker fails the size check and is
    // ignored.
    if (orderBy >= 1) {
        tail = sql.mid(orderBy);
        sql = sql.mid(0, orderBy);
    }
    if (where >= 1 && where < sql.size())
        sql = sql.mid(0, where);
    // Names of the criteria parameters: distinct from the query's own.
    const QStringList proprios = db::parseParamNames((sql + tail).join(QLatin1Char('\n')));
    QString prefixo = QStringLiteral("FILTRO_");
    // Every lengthening restarts the scan, because the longer prefix may match a name already
    // passed. With an own parameter "filtro_1" the prefix grows to "FILTRO__" and the first
    // criterion gets FILTRO__1. Names of the old filter are already cut away and do not count.
    for (bool clash = true; clash;) {
        clash = false;
        for (const QString& n : proprios)
            if (n.startsWith(prefixo, Qt::CaseInsensitive)) {
                clash = true;
                prefixo += QLatin1Char('_');
                break;
            }
    }
    // 10. One line per criterion.
    std::vector<Valor> valores;
    bool testeFalhou = false;
    int nCriterios = 0;
    // Numbers come from the size of valores, so each value must be pushed before the next name is
    // taken; otherwise two parameters would share one name.
    auto novoNome = [&] { return prefixo + QString::number(valores.size() + 1); };
    try {
        for (Q_Criterio.first(); !Q_Criterio.eof(); Q_Criterio.next()) {
            const QString conector = Q_Criterio.fieldByName(QStringLiteral("CONECTOR")).asString().trimmed();
            const QString campo = Q_Criterio.fieldByName(QStringLiteral("CAMPO")).asString().trimmed();
            const QString opNome = Q_Criterio.fieldByName(QStringLiteral("OPERADOR")).asString().trimmed();
            const QString v1 = Q_Criterio.fieldByName(QStringLiteral("VALOR1")).asString();
            const QString v2 = Q_Criterio.fieldByName(QStringLiteral("VALOR2")).asString();
            const Operador* op = operadorSql(opNome);
            db::Field* f = MTable->findField(campo);
            // Must come before the row is used, as f and op are dereferenced below. One bad row
            // ends the loop and rejects the whole filter.
            if (!op || !f || f->role() != db::Field::Role::Data)
                throw CriterioInvalido{};
            QString parte;
            if (opNome == QLatin1String("NULO")) {
                // no value
            } else if (opNome == QLatin1String("ENTRE")) {
                Valor a = valorCriterio(novoNome(), v1, opNome, *f);
                valores.push_back(a);
                Valor b = valorCriterio(novoNome(), v2, opNome, *f);
                valores.push_back(b);
                // The first value of a query without clashing names gives ":FILTRO_1 AND
                // :FILTRO_2", which follows BETWEEN.
                parte = QLatin1Char(':') + a.nome + QStringLiteral(" AND :") + b.nome;
            } else if (opNome == QLatin1String("DENTRO")) {
                QStringList marcadores;
                // Each element becomes its own parameter, and one pair of surrounding quotes is
                // removed because bound text needs none. The input 'A', 'B' gives
                // (:FILTRO_1,:FILTRO_2) with the values A and B. An empty text still yields one
                // element.
                for (QString elem : v1.split(QLatin1Char(','))) {
                    elem = elem.trimmed();
                    if (elem.size() >= 2 && elem.startsWith(QLatin1Char('\'')) && elem.endsWith(QLatin1Char('\'')))
                        elem = elem.mid(1, elem.size() - 2);
                    Valor v = valorCriterio(novoNome(), elem, opNome, *f);
                    valores.push_back(v);
                    marcadores << QLatin1Char(':') + v.nome;
                }
                parte = QLatin1Char('(') + marcadores.join(QLatin1Char(',')) + QLatin1Char(')');
            } else {
                Valor v = valorCriterio(novoNome(), v1, opNome, *f);
                valores.push_back(v);
                parte = QLatin1Char(':') + v.nome;
            }
            // The marker lets the next Filtro call find and cut this section. It is written with
            // the first criterion only, so an empty table leaves a statement without a filter.
            if (nCriterios == 0) {
                sql << WhereMarker << QStringLiteral("WHERE ");
            }
            QString palavra;
            // The first row's connector is ignored, as it follows WHERE directly. In later rows OU
            // gives OR and anything else gives AND.
            if (nCriterios > 0)
                palavra = conector == QLatin1String("OU") ? QStringLiteral("OR") : QStringLiteral("AND");
            sql << palavra + QStringLiteral("  ") + NomeCampoSql(f->fieldName()) + QLatin1Char(' ') + op->sql +
                       QLatin1Char(' ') + parte;
            ++nCriterios;
        }
    } catch (const CriterioInvalido&) {
        testeFalhou = true;
    }
    // The criteria parameters are already in sql, so they are subtracted again: three names found
    // and two values from an ENTRE row leave one own parameter.
    const int nProprios = int(db::parseParamNames(sql.join(QLatin1Char('\n'))).size()) -
                          int(valores.size());
    // 11. The test: the same statement, returning no row.
    if (!testeFalhou) {
        try {
            QryTeste.close();
            // Without criteria no WHERE line was added above, so the test line has to bring its
            // own. The sort section is not part of the test.
            QryTeste.setSql(sql + QStringList{nCriterios > 0 ? QStringLiteral("AND 1 = 0")
                                                             : QStringLiteral("WHERE 1 = 0")});
            atribuiParametros(QryTeste, ParametersValues, nProprios, valores);
            QryTeste.open();
            QryTeste.close();
        } catch (...) {
            // Any error while preparing or opening the statement counts as a failed test; the
            // target query then keeps its old statement.
            testeFalhou = true;
            QryTeste.close();
        }
    }
    if (testeFalhou) {
        ui::showMessage(QStringLiteral("Erro no Critério de Seleção!"), ui::DialogService::Icon::Error);
        return;
    }
    // 12. Apply.
    const std::vector<db::Param> salvos = ParametersValues;
    MTable->close();
    MTable->setSql(sql + tail);
    // Follows setSql because the criteria values are looked up by names that exist only in the new
    // statement.
    atribuiParametros(*MTable, salvos, nProprios, valores);
    MTable->open();
    OK = true;
}
