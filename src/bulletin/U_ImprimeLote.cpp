/*
 * Builds a modal dialog with two independent radio groups and translates the checked buttons into
 * enum values. The constructor checks one button in each group, so escopo() and impressos() have
 * an answer as soon as it returns. The two push buttons only end the dialog through accept or
 * reject; the getters don't tell which one was used, so the caller has to look at the dialog's
 * result first.
 */
#include "bulletin/U_ImprimeLote.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The group must already have a layout, which grupo() gives it. Having the group as parent is also
// what makes its radio buttons exclude each other, apart from those of the other group.
QRadioButton* opcao(const char* nome, const QString& texto, QGroupBox* grupo) {
    auto* b = new QRadioButton(texto, grupo);
    b->setObjectName(QLatin1String(nome));
    grupo->layout()->addWidget(b);
    return b;
}
QGroupBox* grupo(const char* nome, const QString& titulo, QWidget* dono) {
    auto* g = new QGroupBox(titulo, dono);
    g->setObjectName(QLatin1String(nome));
    new QVBoxLayout(g);
    return g;
}
}  // namespace

TF_ImprimeLote::TF_ImprimeLote(int selecionados, int naLista, bool layout, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_ImprimeLote"));
    setWindowTitle(QStringLiteral("Imprimir boletins"));
    setModal(true);
    auto* v = new QVBoxLayout(this);

    QGroupBox* quais = grupo("GB_Boletins", QStringLiteral("Imprimir"), this);
    RB_Atual = opcao("RB_Atual", QStringLiteral("Só o boletim selecionado"), quais);
    RB_Selecionados =
        opcao("RB_Selecionados", QStringLiteral("Os %1 boletins selecionados").arg(selecionados), quais);
    RB_Todos = opcao("RB_Todos", QStringLiteral("Todos os %1 boletins da lista").arg(naLista), quais);
    // With 3 rows selected this button is shown and starts checked; with 0 or 1 it is hidden and
    // RB_Todos starts checked, not RB_Atual. It is created in either case, so escopo() can test it
    // without a null check.
    RB_Selecionados->setVisible(selecionados > 1);
    // A selection of several rows is what the clerk meant to print; else the list.
    (selecionados > 1 ? RB_Selecionados : RB_Todos)->setChecked(true);
    v->addWidget(quais);

    QGroupBox* impressos = grupo("GB_Impressos", QStringLiteral("Impressos"), this);
    RB_Boletim = opcao("RB_Boletim", QStringLiteral("Boletim"), impressos);
    RB_Demonstrativo = opcao("RB_Demonstrativo", QStringLiteral("Demonstrativo"), impressos);
    RB_Ambos = opcao("RB_Ambos", QStringLiteral("Boletim e demonstrativo"), impressos);
    RB_Ambos->setChecked(true);
    v->addWidget(impressos);

    L_Forma = new QLabel(layout ? QStringLiteral("Em layout (um PDF com um marcador por boletim).")
                                : QStringLiteral("Em formulário (um só trabalho de impressão)."),
                         this);
    L_Forma->setObjectName(QStringLiteral("L_Forma"));
    v->addWidget(L_Forma);

    auto* botoes = new QDialogButtonBox(this);
    B_Imprimir = botoes->addButton(QStringLiteral("&Imprimir"), QDialogButtonBox::AcceptRole);
    B_Imprimir->setObjectName(QStringLiteral("B_Imprimir"));
    B_Cancelar = botoes->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    B_Cancelar->setObjectName(QStringLiteral("B_Cancelar"));
    B_Imprimir->setDefault(true);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(botoes);
}

EscopoLote TF_ImprimeLote::escopo() const {
    if (RB_Atual->isChecked())
        return EscopoLote::Atual;
    return RB_Selecionados->isChecked() ? EscopoLote::Selecionados : EscopoLote::Todos;
}

boletim::print::ImpressosLote TF_ImprimeLote::impressos() const {
    using boletim::print::ImpressosLote;
    if (RB_Boletim->isChecked())
        return ImpressosLote::Boletim;
    return RB_Demonstrativo->isChecked() ? ImpressosLote::Demonstrativo : ImpressosLote::Ambos;
}
