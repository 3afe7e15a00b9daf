/*
 * Lets the user filter a lookup by a chosen field, operator and value, and returns one field of
 * the picked row. The statement is kept as a list of lines in which two marker lines separate the
 * query, the condition and the order. Pesquisar rewrites the lines between the markers and a title
 * click those from the order marker on, so filter and order can change independently. openWith
 * sets up the lines, opens Query to learn its field names, shows the dialog and closes Query at
 * the end. Two variants share the code and differ in search button, operator order, focus and the
 * handling of ROWID.
 */
#include "lookup/C_PesquisaGlobal2.h"

#include "platform/ui/Application.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace lookup;

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : TF_PesquisaGlobal2(parent, Variant::V2) {}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent, Variant v)
    : TF_PesquisaFrame(parent, v == Variant::V2 ? QStringLiteral("F_PesquisaGlobal2")
                                                : QStringLiteral("F_PesquisaGlobal5")),
      variant_(v)
{
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(6, 4, 6, 4);
    ComboBox1 = create<QComboBox>(QStringLiteral("ComboBox1"), Panel1);
    ComboBox2 = create<QComboBox>(QStringLiteral("ComboBox2"), Panel1);
    Word_Search = create<QLineEdit>(QStringLiteral("Word_Search"), Panel1);
    RadioMaiuscula = create<QRadioButton>(QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"), Panel1);
    RadioMinuscula = create<QRadioButton>(QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"), Panel1);
    RadioIdentico = create<QRadioButton>(QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"), Panel1);
    RadioMaiuscula->setChecked(true);
    const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                     QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    // The order matters because openWith selects the operator by position. Position 1 is
    // "Iniciado" here and "Contendo" in the other variant, while 4 is "=" in both.
    if (v == Variant::V5)
        ComboBox2->addItems(QStringList{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                                        QStringLiteral("Contendo")} + comparisons);
    else
        ComboBox2->addItems(QStringList{QStringLiteral("Contendo"), QStringLiteral("Iniciado"),
                                        QStringLiteral("Finalizado")} + comparisons);
    grid->addWidget(new QLabel(QStringLiteral("Campo"), Panel1), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Operador"), Panel1), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor"), Panel1), 0, 2);
    grid->addWidget(ComboBox1, 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(Word_Search, 1, 2);
    grid->setColumnStretch(2, 1);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    radios->addStretch();
    grid->addLayout(radios, 2, 0, 1, 3);

    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    if (v == Variant::V5) {
        Panel_ToolBar->addDivider();
        B_Localiza = Panel_ToolBar->addButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                              ui::Picture::Find, QStringLiteral("Localiza um registro"));
        // The value starts empty and textChanged reports only changes, so the initial state has to
        // be set here.
        B_Localiza->setEnabled(false);
        connect(B_Localiza, &QToolButton::clicked, this, [this] { ui::guard([this] { Pesquisar(); }); });
        connect(Word_Search, &QLineEdit::textChanged, this,
                [this](const QString& t) { B_Localiza->setEnabled(!t.isEmpty()); });
        Pesquisar1->setText(QStringLiteral("&Localizar"));
        Localizar1 = PopupMenu2->addItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                                         ui::keys::enter(), [this] { PanelEnter(); });
    } else {
        B_Pesquisa = create<ui::FlatButton>(QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"),
                                            ui::Picture::Find, Panel1);
        grid->addWidget(B_Pesquisa, 1, 3);
        connect(B_Pesquisa, &QToolButton::clicked, this, [this] { ui::guard([this] { Pesquisar(); }); });
        Localizar1 = PopupMenu2->addItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"),
                                         ui::keys::enter(), [this] { PanelEnter(); });
    }
    // Runs after each opening, whether by openWith, a search or a new order, so that the ROWID
    // column is hidden again every time.
    Query.afterOpen = [this](db::Dataset&) { QueryAfterOpen(); };
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    // Wrapping the caller's SQL as a subquery lets the condition and the order refer to its result
    // columns, whatever clauses it has itself. The markers start out adjacent, with no condition
    // and no order between or after them.
    return openWith({QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), kWhereMarker, kOrderMarker},
                    ResultField, DefaultField, DefaultOperator, Style);
}

QVariant TF_PesquisaGlobal2::openWith(const QStringList& lines, int ResultField, int DefaultField,
                                      int DefaultOperator, pgStyle Style)
{
    Query.close();
    Query.setSql(lines);
    // Query has to be open before the dialog is prepared, because the field list is filled from
    // its field names.
    Query.open();
    style_ = Style;
    QVariant result;
    try {
        // The constructor creates only the button of its own variant, so the other pointer must
        // not be used.
        QWidget* button = variant_ == Variant::V5 ? static_cast<QWidget*>(B_Localiza) : B_Pesquisa;
        if (Style == pgStyle::pgWordSearch) {
            button->setVisible(true);
            Panel1->setVisible(true);
            Pesquisar1->setEnabled(true);
            ComboBox1->clear();
            ComboBox1->addItems(Query.fieldNames());
            // DefaultField counts from 1. A value of 0 selects nothing, and Pesquisar then rejects
            // the empty field name.
            ComboBox1->setCurrentIndex(DefaultField - 1);
            ComboBox2->setCurrentIndex(DefaultOperator - 1);
            // Going backwards keeps a removal from shifting items not yet checked. The selection
            // follows its item: with ROWID first and field 3 chosen, index 2 becomes 1 and still
            // names the same field.
            if (variant_ == Variant::V5) {
                // Selected by position among all fields, then ROWID leaves the list.
                for (int i = ComboBox1->count() - 1; i >= 0; --i)
                    if (ComboBox1->itemText(i).compare(QStringLiteral("ROWID"), Qt::CaseInsensitive) == 0)
                        ComboBox1->removeItem(i);
            }
        } else {
            button->setVisible(false);
            Panel1->setVisible(false);
            Pesquisar1->setEnabled(false);
        }
        // Cancelling and accepting an empty list both give an invalid result, so the caller cannot
        // tell them apart.
        if (showModal() == QDialog::Accepted && Query.active() && !Query.isEmpty())
            result = Query.field(ResultField - 1).value();
    } catch (...) {
        Query.close();
        throw;
    }
    Query.close();
    return result;
}

// Returns the text after the column and, as a side effect, leaves the value to bind in
// ValorPesquisa. With "Iniciado" and " AB " the text is LIKE with the parameter and the value is
// "AB%". The value itself never enters the SQL text.
QString TF_PesquisaGlobal2::Predicado(const QString& operador, const QString& valor)
{
    const QString v = valor.trimmed();
    const QString param = QLatin1Char(':') + parameterName();
    if (operador == QLatin1String("Contendo")) {
        ValorPesquisa = QLatin1Char('%') + v + QLatin1Char('%');
        return QStringLiteral("LIKE ") + param;
    }
    if (operador == QLatin1String("Iniciado")) {
        ValorPesquisa = v + QLatin1Char('%');
        return QStringLiteral("LIKE ") + param;
    }
    if (operador == QLatin1String("Finalizado")) {
        ValorPesquisa = QLatin1Char('%') + v;
        return QStringLiteral("LIKE ") + param;
    }
    // Only the listed comparisons reach the statement.
    static const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                            QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    ValorPesquisa = v;
    // An operator outside the list falls back to "=".
    return (comparisons.contains(operador) ? operador : QStringLiteral("=")) + QLatin1Char(' ') + param;
}

void TF_PesquisaGlobal2::Pesquisar()
{
    ui::WaitCursor wait;
    QStringList sql = Query.sql();
    // The last occurrence counts, because the caller's own SQL stands before the markers and could
    // hold the same text.
    const int w = lastLineWith(sql, kWhereMarker);
    const int o = lastLineWith(sql, kOrderMarker);
    if (w >= 0 && o > w)
        sql.erase(sql.begin() + w, sql.begin() + o);
    // The field comes only from the result's own field names.
    const QString fieldName = ComboBox1->currentText();
    // A column name cannot be bound as a parameter and has to go into the text, so it is checked
    // against the names of the open result first.
    if (!Query.fieldNames().contains(fieldName))
        throw db::Error(QStringLiteral("Campo inválido para a pesquisa: %1").arg(fieldName));
    const QString field = quoted(fieldName);
    QString value = Word_Search->text();
    QString column;
    // Column and value are changed to the same case, otherwise they could not match. "silva" with
    // RadioMaiuscula becomes "SILVA" compared with Upper() of the field.
    if (RadioMaiuscula->isChecked()) {
        value = asciiUpper(value);
        column = QStringLiteral("Upper(") + field + QLatin1Char(')');
    } else if (RadioMinuscula->isChecked()) {
        value = asciiLower(value);
        column = QStringLiteral("Lower(") + field + QLatin1Char(')');
    } else {
        column = field;
    }
    const int at = w >= 0 ? w : int(sql.size());
    sql.insert(at, kWhereMarker);
    // Predicado has to run before the parameter is set below, since it fills ValorPesquisa.
    sql.insert(at + 1, QStringLiteral("WHERE ") + column + QLatin1Char(' ') + Predicado(ComboBox2->currentText(), value));
    Query.setSql(sql);
    Query.paramByName(parameterName()).setAsString(ValorPesquisa);
    Query.open();
    afterSearch();
}

bool TF_PesquisaGlobal2::isSearchControl(QWidget* w) const
{
    // In this variant the field and operator lists do not count as search controls; in the other
    // the whole panel does.
    if (variant_ == Variant::V5)
        return w == Word_Search;
    return w == Panel1 || Panel1->isAncestorOf(w);
}

void TF_PesquisaGlobal2::PanelEnter()
{
    Pesquisar();
    // The search may have ended the dialog. Focus moves to the grid only while it is still visible
    // and has no result.
    if (isVisible() && result() == 0)
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(const QString& field)
{
    ui::WaitCursor wait;
    QStringList sql = Query.sql();
    const int o = lastLineWith(sql, kOrderMarker);
    // Drops the earlier order with its marker, so orders do not pile up. The condition stands
    // before the marker and survives.
    if (o >= 0)
        sql.erase(sql.begin() + o, sql.end());
    // No direction is given, so the order is ascending and a second click on the same title
    // repeats it.
    sql << kOrderMarker << QStringLiteral("ORDER BY ") + quoted(field);
    Query.setSql(sql);
    Query.open();
}

void TF_PesquisaGlobal2::onShow()
{
    if (variant_ == Variant::V5) {
        if (style_ == pgStyle::pgWordSearch) {
            Word_Search->setFocus();
            // Text from an earlier search stays in the field; selecting it lets the next key press
            // replace it.
            Word_Search->selectAll();
        } else {
            DBGrid1->setFocus();
        }
    } else if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) {
        Word_Search->setFocus();
    }
}

void TF_PesquisaGlobal2::QueryAfterOpen()
{
    if (variant_ != Variant::V5)
        return;
    // Sets both states for each column, so a column hidden before is shown again if its field is
    // no longer ROWID.
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        DBGrid1->setColumnHidden(
            i, DBGrid1->column(i).fieldName.compare(QStringLiteral("ROWID"), Qt::CaseInsensitive) == 0);
}
