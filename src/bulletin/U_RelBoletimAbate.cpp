/*
 * Fits the inherited line editor to one table: the constructor supplies the select, the fields,
 * the update statements and the grid columns, and the overrides supply the keys, the required
 * values and the column lists. Q_RelBoletimAbate, UpdateSQL1 and DataSource1 are references to
 * members of the base class, so both classes work on the same dataset. Query1 and Query2 belong to
 * this class and feed the drop-down lists, so they have to stay open and alive for as long as the
 * lines use them.
 */
#include "bulletin/U_RelBoletimAbate.h"

#include "bulletin/BoletimAbateDados.h"
#include "data/Rotinas.h"

namespace {
namespace c {
// These constants must stay above kColunas: objects in one source file are initialised in the
// order of their definition, and the list copies the strings.
const QString ID_REL_BOLETIM_ABATE = QStringLiteral("ID_REL_BOLETIM_ABATE");
const QString LOCALIDADE = QStringLiteral("LOCALIDADE");
const QString LOCALIDADE_UF = QStringLiteral("LOCALIDADE_UF");
const QString DESCRICAO_ESPECIE_GRUPO = QStringLiteral("DESCRICAO_ESPECIE_GRUPO");
const QString ESPECIE_GADO = QStringLiteral("ESPECIE_GADO");
const QString DESCRICAO_ESPECIE_GADO = QStringLiteral("DESCRICAO_ESPECIE_GADO");
const QString QUANTIDADE = QStringLiteral("QUANTIDADE");
const QString VALOR_UNITARIO = QStringLiteral("VALOR_UNITARIO");
const QString VALOR_TOTAL = QStringLiteral("VALOR_TOTAL");
const QString PESO = QStringLiteral("PESO");
const QString VALOR_CREDITO = QStringLiteral("VALOR_CREDITO");
}  // namespace c

// The ten columns that the insert and modify statements write.
const QStringList kColunas{c::ID_REL_BOLETIM_ABATE, boletim::col::ID_BOLETIM_ABATE, c::LOCALIDADE_UF,
                           c::DESCRICAO_ESPECIE_GRUPO, c::DESCRICAO_ESPECIE_GADO, c::QUANTIDADE,
                           c::VALOR_UNITARIO, c::VALOR_TOTAL, c::PESO, c::VALOR_CREDITO};
}  // namespace

TF_RelBoletimAbate::TF_RelBoletimAbate(db::Dataset* boletim, QWidget* parent)
    : TCF_ManutencaoLinhas(boletim, parent), Q_RelBoletimAbate(linhas_), UpdateSQL1(updLinhas_),
      DataSource1(dsLinhas_), Query1(QStringLiteral("Query1")), Query2(QStringLiteral("Query2")) {
    setObjectName(QStringLiteral("F_RelBoletimAbate"));
    setWindowTitle(QStringLiteral("Manutenção Boletim Abate"));

    Query1.setDatabaseName(QStringLiteral("Data_Base"));
    Query1.setSql({QStringLiteral("SELECT * FROM "), QStringLiteral("("),
                   QStringLiteral("SELECT 'DE' localidade FROM dual"), QStringLiteral("UNION ALL"),
                   QStringLiteral("SELECT 'FE' localidade FROM dual"), QStringLiteral(")")});
    Query2.setDatabaseName(QStringLiteral("Data_Base"));
    // The description gets the alias ESPECIE_GADO because the lookup field below searches and
    // returns a column of that name.
    Query2.setSql({QStringLiteral("SELECT DESCRICAO ESPECIE_GADO "), QStringLiteral("FROM ZUVRA_PEC.ESPECIE_GADO")});

    db::Query& q = Q_RelBoletimAbate;
    q.objectName = QStringLiteral("Q_RelBoletimAbate");
    q.setSql({QStringLiteral("SELECT * FROM ZUVRA_PEC.REL_BOLETIM_ABATE"),
              QStringLiteral("WHERE ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE ")});
    q.paramByName(boletim::col::ID_BOLETIM_ABATE).setDataType(db::ParamType::Float);
    q.addField(c::ID_REL_BOLETIM_ABATE, db::FieldKind::Float);
    q.addField(boletim::col::ID_BOLETIM_ABATE, db::FieldKind::Float);
    // Key and result of this lookup are the same column of Query1, so choosing "FE" puts the text
    // "FE" itself into LOCALIDADE_UF, the column that is stored. The species lookup below works
    // the same way with Query2 and DESCRICAO_ESPECIE_GADO.
    q.addLookupField(c::LOCALIDADE, 2, &Query1, c::LOCALIDADE_UF, QStringLiteral("LOCALIDADE"),
                     QStringLiteral("LOCALIDADE"));
    // Hidden because the lookup field already shows this text; it still has to exist as the field
    // that kColunas writes.
    q.addField(c::LOCALIDADE_UF, db::FieldKind::String, 2).visible = false;
    q.addField(c::DESCRICAO_ESPECIE_GRUPO, db::FieldKind::String, 30);
    q.addLookupField(c::ESPECIE_GADO, 30, &Query2, c::DESCRICAO_ESPECIE_GADO, QStringLiteral("ESPECIE_GADO"),
                     QStringLiteral("ESPECIE_GADO"));
    q.addField(c::DESCRICAO_ESPECIE_GADO, db::FieldKind::String, 30).visible = false;
    for (const QString& n : {c::QUANTIDADE, c::VALOR_UNITARIO, c::VALOR_TOTAL, c::PESO, c::VALOR_CREDITO})
        q.addField(n, db::FieldKind::Float);

    MontaComandos(UpdateSQL1, boletim::kTabRelBoletim, kColunas, c::ID_REL_BOLETIM_ABATE);

    auto coluna = [&](const QString& campo, const QString& titulo, int largura, Qt::Alignment alinhamento) {
        DBGrid1->addColumn(campo, titulo, largura, alinhamento).titleAlignment = Qt::AlignCenter;
    };
    coluna(c::LOCALIDADE, QStringLiteral("Localidade"), 67, Qt::AlignLeft);
    coluna(c::ESPECIE_GADO, QStringLiteral("Espécie Gado"), 109, Qt::AlignLeft);
    coluna(c::QUANTIDADE, QStringLiteral("Quantidade"), 0, Qt::AlignRight);
    coluna(c::VALOR_UNITARIO, QStringLiteral("Valor Unitário"), 86, Qt::AlignRight);
    coluna(c::VALOR_TOTAL, QStringLiteral("Valor Tributado"), 83, Qt::AlignRight);
    coluna(c::PESO, QStringLiteral("Peso"), 0, Qt::AlignRight);
    coluna(c::VALOR_CREDITO, QStringLiteral("Valor Credito"), 74, Qt::AlignRight);
    DBGrid1->applyColumns();

    // The two lists are open from the window's creation.
    Query1.open();
    Query2.open();
    setClientSize(624, 378);
}

// Members of this class are destroyed before the base part that holds the lines. Without the
// explicit close, the lines would still be open when the queries behind their lookup fields are
// gone.
TF_RelBoletimAbate::~TF_RelBoletimAbate() {
    // The lines (and their lookups) close before the lists go.
    delete DBGrid1;
    DBGrid1 = nullptr;
    Q_RelBoletimAbate.close();
}

// Fills what the user has no grid column for: the line's own key, the link to the bulletin and the
// species group. The group is copied from the bulletin at this moment, and LinhasBeforePost
// refuses a line without it.
void TF_RelBoletimAbate::LinhasAfterInsert(db::Dataset*) {
    db::Query& q = Q_RelBoletimAbate;
    q.fieldByName(c::ID_REL_BOLETIM_ABATE).setAsFloat(ProximoSequencial(boletim::kSeqRelBoletim));
    q.fieldByName(boletim::col::ID_BOLETIM_ABATE).setAsFloat(IdBoletim());
    q.fieldByName(c::DESCRICAO_ESPECIE_GRUPO)
        .setAsString(boletim_->fieldByName(boletim::col::DESCRICAO_GRUPO_ESPECIE).asString());
}

// Tests the stored columns, not the lookup fields that show them. Only null is refused: a quantity
// or value of 0 passes. The two ID columns are left out because LinhasAfterInsert sets them.
void TF_RelBoletimAbate::LinhasBeforePost(db::Dataset*) {
    for (const QString& n : {c::LOCALIDADE_UF, c::DESCRICAO_ESPECIE_GRUPO, c::DESCRICAO_ESPECIE_GADO, c::QUANTIDADE,
                             c::VALOR_UNITARIO, c::VALOR_TOTAL, c::PESO, c::VALOR_CREDITO})
        if (Q_RelBoletimAbate.fieldByName(n).isNull())
            Recusa(QStringLiteral("Valor não pode ser nulo!"));
}

// DESCRICAO_ESPECIE_GRUPO is missing here on purpose, since LinhasAfterInsert fills it and the
// user doesn't. The two drop-down choices appear under the names of their stored columns.
QStringList TF_RelBoletimAbate::CamposDigitados() const {
    return {c::LOCALIDADE_UF, c::DESCRICAO_ESPECIE_GADO, c::QUANTIDADE, c::VALOR_UNITARIO,
            c::VALOR_TOTAL, c::PESO, c::VALOR_CREDITO};
}

// The same five numeric fields that the constructor adds in its loop.
QStringList TF_RelBoletimAbate::CamposValor() const {
    return {c::QUANTIDADE, c::VALOR_UNITARIO, c::VALOR_TOTAL, c::PESO, c::VALOR_CREDITO};
}
