/*
 * Runs the caller's lookup statement in a modal dialog and returns one field of the picked row.
 * Showing the dialog opens Query, after binding the search pattern if WordSearch is set. The
 * search button and Enter rebind the pattern and reopen Query, and a click on a column title
 * rewrites the statement's order. Open() copies the picked row into Results before it closes
 * Query, so GetResults still works afterwards.
 */
#include "lookup/C_PesquisaGlobal.h"

#include "platform/ui/Application.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace lookup;

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : TF_PesquisaFrame(parent, QStringLiteral("F_PesquisaGlobal"))
{
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(6, 4, 6, 4);
    Label1 = create<QLabel>(QStringLiteral("Label1"), QStringLiteral("Modo de Pesquisa:"), Panel1);
    RadioButton1 = create<QRadioButton>(QStringLiteral("RadioButton1"), QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2 = create<QRadioButton>(QStringLiteral("RadioButton2"), QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = create<QRadioButton>(QStringLiteral("RadioButton3"), QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    // Radio buttons with the same parent exclude each other, so one mode stays chosen. This one is
    // the fallback branch of bindWordSearch.
    RadioButton1->setChecked(true);
    Word_Search = create<QLineEdit>(QStringLiteral("Word_Search"), Panel1);
    B_Pesquisa = create<ui::FlatButton>(QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"),
                                        ui::Picture::Find, Panel1);
    row->addWidget(Label1);
    row->addWidget(RadioButton1);
    row->addWidget(RadioButton2);
    row->addWidget(RadioButton3);
    row->addWidget(Word_Search, 1);
    row->addWidget(B_Pesquisa);
    connect(B_Pesquisa, &QToolButton::clicked, this, [this] { ui::guard([this] { B_PesquisaClick(); }); });

    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    Pesquisar2 = PopupMenu2->addItem(QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"), ui::keys::enter(),
                                     [this] { PanelEnter(); });
}

QVariant TF_PesquisaGlobal::Open()
{
    QVariant result;
    try {
        if (showModal() == QDialog::Accepted && Query.active()) {
            // OK on an empty result picks no row: every result is null, none
            // is left over from an earlier lookup.
            Results.assign(size_t(Query.fieldCount()), QVariant());
            if (!Query.isEmpty()) {
                // ResultField counts from 1 and the fields from 0: ResultField 2 reads field(1). A
                // cancelled dialog leaves Results untouched.
                result = Query.field(ResultField - 1).value();
                for (int i = 0; i < Query.fieldCount(); ++i)
                    Results[size_t(i)] = Query.field(i).value();
            }
        }
    } catch (...) {
        Query.close();
        throw;
    }
    Query.close();
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // Zero needs its own test: it would pass the size comparison and then index with -1.
    if (index < 1 || size_t(index) > Results.size())
        throw db::Error(QStringLiteral("Índice de resultado fora dos limites: %1").arg(index));
    return Results[size_t(index - 1)];
}

void TF_PesquisaGlobal::bindWordSearch()
{
    // For "silva" the modes give "%SILVA%", "SILVA%" and "%SILVA". As the text is upper-cased, the
    // caller's statement has to compare it with upper-case values wherever LIKE respects case.
    // Empty text gives "%%" or "%", which matches every value that is not NULL.
    const QString text = asciiUpper(Word_Search->text()).trimmed();
    QString value;
    if (RadioButton2->isChecked())
        value = text + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        value = QLatin1Char('%') + text;
    else
        value = QLatin1Char('%') + text + QLatin1Char('%');
    Query.paramByName(QStringLiteral("WordSearch")).setAsString(value);
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    ui::WaitCursor wait;
    bindWordSearch();
    Query.close();
    Query.open();
}

bool TF_PesquisaGlobal::isSearchControl(QWidget* w) const
{
    // isAncestorOf is false for the panel itself, hence the separate comparison.
    return w == Panel1 || Panel1->isAncestorOf(w);
}

void TF_PesquisaGlobal::PanelEnter()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::onShow()
{
    Pesquisar1->setEnabled(WordSearch);
    // Cleared before the pattern is bound, so each showing starts with the unfiltered list. The
    // chosen radio button is kept from the last use.
    Word_Search->clear();
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        bindWordSearch();
    } else {
        Panel1->setVisible(false);
    }
    Query.close();
    Query.open();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(const QString& field)
{
    ui::WaitCursor wait;
    const QString S = Query.sqlText();
    // Copied before the text changes, so that restoreParams can put types and values back by name.
    // A parameter that had no value stays unbound.
    std::vector<db::Param> saved = Query.params();

    const QString lower = S.toLower();
    // The first "where" and the first "order by" count as the statement's own clauses, a rule the
    // caller's text has to meet. In "select * from T where A = 1 order by B" they are found at 16
    // and 28, the condition is the text from 22 up to 28, and the old order begins at 37.
    const int where = lower.indexOf(QStringLiteral("where"));
    const int orderBy = lower.indexOf(QStringLiteral("order by"));
    auto withoutFinalBreak = [](QString t) {
        if (t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('\r')))
            t.chop(1);
        return t;
    };
    QString head = where >= 0 ? S.left(where) : orderBy >= 0 ? S.left(orderBy) : S;
    QString condition;
    if (where >= 0) {
        const int from = where + 6;
        condition = (orderBy > where) ? S.mid(from, orderBy - from) : withoutFinalBreak(S.mid(from));
    }
    QString oldOrder;
    if (orderBy >= 0)
        oldOrder = withoutFinalBreak(S.mid(orderBy + 9));

    const QString f = quoted(field);
    QString statement = head;
    if (where >= 0 && !condition.trimmed().isEmpty())
        statement += QStringLiteral(" where ") + condition.trimmed();
    // The SQL comment marks an order written by this method. A first click on a column sorts
    // ascending, the next finds the ASC text and sorts descending, and a third no longer finds it
    // and returns to ascending.
    const QString direction = S.contains(QStringLiteral(" order by ") + f + QStringLiteral(" ASC /* ORDER ASC */"))
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : QStringLiteral(" ASC /* ORDER ASC */");
    if (oldOrder != f)
        statement += QStringLiteral(" order by ") + f + direction;

    auto restoreParams = [&] {
        for (const db::Param& p : saved)
            if (db::Param* mine = Query.findParam(p.name())) {
                mine->setDataType(p.dataType());
                if (p.bound())
                    mine->setValue(p.value());
            }
    };
    try {
        Query.setSqlText(statement);
        restoreParams();
        Query.close();
        Query.open();
    } catch (...) {
        ui::showMessage(QStringLiteral("Erro no filtro!"), ui::DialogService::Icon::Error);
        // The old text and its parameters are put back together, so the grid shows the earlier
        // rows again. If this reopening fails too, the exception goes to the caller.
        Query.setSqlText(S);
        restoreParams();
        Query.close();
        Query.open();
    }
}
