#include "bulletin/C_ManutencaoLinhas.h"

#include "bulletin/BoletimAbateDados.h"
#include "bulletin/BoletimExcluido.h"
#include "framework/C_EntryGrid5.h"
#include "platform/ui/Application.h"

#include <QHBoxLayout>

namespace {
bool editando(const db::Dataset& ds) {
    return ds.state() == db::DataState::Edit || ds.state() == db::DataState::Insert;
}
}  // namespace

TCF_ManutencaoLinhas::TCF_ManutencaoLinhas(db::Dataset* boletim, QWidget* parent)
    : TF_Single_Form5(parent), boletim_(boletim) {
    Panel1 = create<QWidget>(QStringLiteral("Panel1"), this);
    Panel1->setFixedHeight(26);
    strip_ = new QHBoxLayout(Panel1);
    strip_->setContentsMargins(4, 2, 4, 2);
    strip_->setSpacing(0);
    strip_->addStretch(1);
    auto botao = [&](const char* name, ui::Picture pic, const QString& hint) {
        auto* b = create<ui::FlatButton>(QString::fromLatin1(name), QString(), pic, Panel1);
        b->setHint(hint);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setFixedSize(23, 22);
        b->setFocusPolicy(Qt::NoFocus);
        strip_->addWidget(b);
        return b;
    };
    B_Inserir = botao("B_Inserir", ui::Picture::Add, QStringLiteral("Novo"));
    B_Deletar = botao("B_Deletar", ui::Picture::Remove, QStringLiteral("Excluir"));
    siLang.hint(B_Inserir, ui::Tr(QStringLiteral("Novo")));
    siLang.hint(B_Deletar, ui::Tr(QStringLiteral("Excluir")));
    clientLayout()->addWidget(Panel1);
    connect(B_Inserir, &QAbstractButton::clicked, this, [this] { ui::guard([this] { B_InserirClick(B_Inserir); }); });
    connect(B_Deletar, &QAbstractButton::clicked, this, [this] { ui::guard([this] { B_DeletarClick(B_Deletar); }); });

    linhas_.setDatabaseName(QStringLiteral("Data_Base"));
    linhas_.setCachedUpdates(true);
    linhas_.setUpdateObject(&updLinhas_);
    linhas_.afterOpen = [this](db::Dataset& d) { LinhasAfterOpen(&d); };
    // A new line takes its key at once; when the key cannot be drawn the line
    // goes again, since a line without its key could never be written.
    linhas_.afterInsert = [this](db::Dataset& d) {
        try {
            LinhasAfterInsert(&d);
        } catch (...) {
            if (d.state() == db::DataState::Insert)
                d.cancel();
            throw;
        }
    };
    linhas_.beforePost = [this](db::Dataset& d) { LinhasBeforePost(&d); };
    linhas_.afterPost = [this](db::Dataset& d) { LinhasAfterPost(&d); };
    linhas_.afterDelete = [this](db::Dataset& d) { LinhasAfterDelete(&d); };
    // The user's permissions hold for every way into an insert or a deletion
    // (buttons, the grid's keys, entering an empty grid).
    linhas_.beforeInsert = [this](db::Dataset&) {
        if (NO_Insert)
            throw db::Abort();
    };
    linhas_.beforeDelete = [this](db::Dataset&) {
        if (NO_Delete)
            throw db::Abort();
    };
    dsLinhas_.setDataSet(&linhas_);

    DBGrid1 = create<ui::DBGrid>(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSource(&dsLinhas_);
    DBGrid1->onEnter = [this](QObject* s) { DBGrid1Enter(s); };
    clientLayout()->addWidget(DBGrid1, 1);
    setFocusProxy(DBGrid1);
}

TCF_ManutencaoLinhas::~TCF_ManutencaoLinhas() {
    // The grid goes before the dataset it follows.
    delete DBGrid1;
    DBGrid1 = nullptr;
}

double TCF_ManutencaoLinhas::IdBoletim() const {
    return boletim_->fieldByName(boletim::col::ID_BOLETIM_ABATE).asFloat();
}

void TCF_ManutencaoLinhas::FormShow(QObject*) {
    LePermissoes(NO_Insert, NO_Update, NO_Delete);
    // Without the update permission the lines are only shown.
    linhas_.setReadOnly(NO_Update);
    DBGrid1->setReadOnly(NO_Update);
    B_Inserir->setEnabled(!NO_Update && !NO_Insert);
    B_Deletar->setEnabled(!NO_Update && !NO_Delete);
    linhas_.close();
    linhas_.paramByName(boletim::col::ID_BOLETIM_ABATE).setAsFloat(IdBoletim());
    linhas_.open();
}

void TCF_ManutencaoLinhas::LinhasAfterOpen(db::Dataset*) {
    for (const QString& nome : CamposValor())
        linhas_.fieldByName(nome).displayFormat = QStringLiteral("##0.00");
}

void TCF_ManutencaoLinhas::DBGrid1Enter(QObject*) {
    // The current line goes into edit; on an empty grid this starts a new line.
    if (!linhas_.active() || !linhas_.canModify() || (linhas_.isEmpty() && NO_Insert))
        return;
    linhas_.edit();
}

void TCF_ManutencaoLinhas::B_InserirClick(QObject*) {
    if (!B_Inserir->isEnabled())
        return;
    // A new line in which nothing was typed yet (entering an empty grid
    // starts one) already is the new line: no second key, no refusal.
    if (linhas_.state() == db::DataState::Insert && LinhaNovaVazia())
        return;
    linhas_.insert();
}

void TCF_ManutencaoLinhas::B_DeletarClick(QObject*) {
    if (!B_Deletar->isEnabled() || !linhas_.active() || linhas_.isEmpty())
        return;
    linhas_.remove();
}

void TCF_ManutencaoLinhas::LinhasAfterPost(db::Dataset*) { Grava(); }

void TCF_ManutencaoLinhas::LinhasAfterDelete(db::Dataset*) { Grava(); }

void TCF_ManutencaoLinhas::Grava() {
    // On failure every change stays pending and the error reaches the error
    // dialog; the lines stay in the grid to be corrected.
    boletim::gravaBoletim(IdBoletim(), [this] { linhas_.applyUpdates(); });
    linhas_.commitUpdates();
}

void TCF_ManutencaoLinhas::MontaComandos(db::UpdateSQL& upd, const QString& tabela, const QStringList& colunas,
                                         const QString& chave) {
    QStringList valores;
    for (const QString& n : colunas)
        valores << QLatin1Char(':') + n;
    upd.insertSQL = {QStringLiteral("insert into ") + tabela,
                     QStringLiteral("  (") + colunas.join(QStringLiteral(", ")) + QLatin1Char(')'),
                     QStringLiteral("values"),
                     QStringLiteral("  (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')')};
    upd.modifySQL = {QStringLiteral("update ") + tabela, QStringLiteral("set")};
    for (int i = 0; i < colunas.size(); ++i)
        upd.modifySQL << QStringLiteral("  %1 = :%1%2").arg(colunas[i], i + 1 < colunas.size() ? "," : "");
    const QString onde = QStringLiteral("  %1 = :OLD_%1").arg(chave);
    upd.modifySQL << QStringLiteral("where") << onde;
    upd.deleteSQL = {QStringLiteral("delete from ") + tabela, QStringLiteral("where"), onde};
}

void TCF_ManutencaoLinhas::Recusa(const QString& mensagem) {
    ui::showMessage(mensagem, ui::DialogService::Icon::Error);
    throw db::Abort();
}

bool TCF_ManutencaoLinhas::LinhaNovaVazia() const {
    for (const QString& nome : CamposDigitados())
        if (!linhas_.fieldByName(nome).isNull())
            return false;
    return true;
}

void TCF_ManutencaoLinhas::FormClose(bool& CanClose) {
    if (!linhas_.active())
        return;
    try {
        // A cell being typed into writes its text first (its line goes into edit).
        linhas_.updateRecord();
        if (editando(linhas_)) {
            if (linhas_.state() == db::DataState::Insert ? LinhaNovaVazia() : !linhas_.modified())
                linhas_.cancel();
            else
                linhas_.post();  // checked, then written by the post handler
        }
        // A line whose earlier write failed is still pending: try again.
        if (linhas_.updatesPending())
            Grava();
        return;
    } catch (const db::Abort&) {
        // the check's message was shown
    } catch (...) {
        ui::Application::instance().handleException(std::current_exception());
    }
    // What cannot be written must not keep the user in the window: the user
    // chooses between dropping it and staying to correct it.
    if (ConfirmaDescarte()) {
        linhas_.cancelUpdates();
        return;
    }
    CanClose = false;
}
