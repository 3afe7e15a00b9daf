#pragma once
// Bulletin records as the bulletin screens use them: table, column and
// sequence names, and the two codes every bulletin query and routine receives
// (kind of slaughter and grouping flag).

#include <QString>
#include <QVariant>

namespace boletim {

// Tables written by the module.
inline const QString kTabBoletimAbate = QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE");
inline const QString kTabCertificado = QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO");
inline const QString kTabRelBoletim = QStringLiteral("ZUVRA_PEC.REL_BOLETIM_ABATE");
inline const QString kTabRelDemonstrativo = QStringLiteral("ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS");

// Sequences that key the child rows (the bulletin key comes from the
// generation routine, never from the module).
inline const QString kSeqCertificado = QStringLiteral("ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO");
inline const QString kSeqRelBoletim = QStringLiteral("ZUVRA_PEC.SQ_REL_BOLETIM_ABATE");
inline const QString kSeqRelDemonstrativo = QStringLiteral("ZUVRA_PEC.SQ_REL_DEMONSTRATIVO_ICMS");

// Columns of ZUVRA_PEC.BOLETIM_ABATE (plus the three the list query adds).
namespace col {
inline const QString ID_BOLETIM_ABATE = QStringLiteral("ID_BOLETIM_ABATE");
inline const QString CODIGO_EMPRESA = QStringLiteral("CODIGO_EMPRESA");
inline const QString DATA = QStringLiteral("DATA");
inline const QString NUMERO = QStringLiteral("NUMERO");
inline const QString ANO = QStringLiteral("ANO");
inline const QString ID_GRUPO_ESPECIE = QStringLiteral("ID_GRUPO_ESPECIE");
inline const QString AGRUPADO_GRUPO_ESPECIE = QStringLiteral("AGRUPADO_GRUPO_ESPECIE");
inline const QString TIPO_ABATE = QStringLiteral("TIPO_ABATE");
inline const QString QTDE_SAIDA_EMPE = QStringLiteral("QTDE_SAIDA_EMPE");
inline const QString DESCRICAO_SAIDA1 = QStringLiteral("DESCRICAO_SAIDA1");
inline const QString QUANTIDADE_SAIDA1 = QStringLiteral("QUANTIDADE_SAIDA1");
inline const QString DESCRICAO_SAIDA2 = QStringLiteral("DESCRICAO_SAIDA2");
inline const QString QUANTIDADE_SAIDA2 = QStringLiteral("QUANTIDADE_SAIDA2");
inline const QString SALDO_PROXIMO_BOLETIM = QStringLiteral("SALDO_PROXIMO_BOLETIM");
inline const QString OBSERVACAO = QStringLiteral("OBSERVACAO");
inline const QString NUMERO_ANO = QStringLiteral("NUMERO_ANO");
inline const QString DESCRICAO_GRUPO_ESPECIE = QStringLiteral("DESCRICAO_GRUPO_ESPECIE");
inline const QString DESCRICAO_TIPO_ABATE = QStringLiteral("DESCRICAO_TIPO_ABATE");  // "Próprio" / "Terceiro"

// ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO
inline const QString ID_BOLETIM_ABATE_CERTIFICADO = QStringLiteral("ID_BOLETIM_ABATE_CERTIFICADO");
inline const QString TIPO = QStringLiteral("TIPO");
inline const QString NUMERO_CERTIFICADO = QStringLiteral("NUMERO_CERTIFICADO");
inline const QString UF = QStringLiteral("UF");
inline const QString VALOR_CREDITO = QStringLiteral("VALOR_CREDITO");
}  // namespace col

// Choices of the "Abate" radio group, in item order.
enum class Abate { Proprio = 0, Terceiro = 1, Todos = 2 };

// Code the bulletin list query receives: "P", "T", or "0" for every kind.
inline QString codigoTipoAbateLista(Abate a) {
    switch (a) {
    case Abate::Proprio: return QStringLiteral("P");
    case Abate::Terceiro: return QStringLiteral("T");
    case Abate::Todos: break;
    }
    return QStringLiteral("0");
}

// Code everything else receives (generation, detail figures, printouts):
// "P" for own slaughter, "T" for any other choice.
inline QString codigoTipoAbate(Abate a) {
    return a == Abate::Proprio ? QStringLiteral("P") : QStringLiteral("T");
}

// Grouping flag: 1 when the bulletins are generated and read per species group.
inline int flagAgrupado(bool checked) { return checked ? 1 : 0; }

// What a bulletin row's AGRUPADO_GRUPO_ESPECIE imposes on the grouping box.
struct EstadoAgrupamento {
    bool changes = false;  // false: leave the box exactly as it is
    bool enabled = false;
    bool checked = false;  // meaningful only when the mark is imposed
    bool keepMark = true;  // true: the box keeps its current mark
};

// Null leaves the choice to the user; 1 and 0 lock the box to that value;
// any other value changes nothing.
inline EstadoAgrupamento estadoAgrupamento(const QVariant& agrupado) {
    EstadoAgrupamento e;
    if (!agrupado.isValid() || agrupado.isNull()) {
        e.changes = true;
        e.enabled = true;
        e.keepMark = true;
        return e;
    }
    bool ok = false;
    const double v = agrupado.toDouble(&ok);
    if (ok && v == 1.0) {
        e = {true, false, true, false};
    } else if (ok && v == 0.0) {
        e = {true, false, false, false};
    }
    return e;
}

}  // namespace boletim
