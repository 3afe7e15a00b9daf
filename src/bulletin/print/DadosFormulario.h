#pragma once
// What the pre-printed printouts read: the current bulletin row, the current
// company row and the choices of the list screen, captured so that a
// printout runs with or without the list screen; and the state the list
// screen keeps between printouts.

#include <QString>
#include <QVariantMap>

namespace db {
class Dataset;
class Query;
}

namespace boletim::print {

// One row, by column name (upper case). Null and missing columns read as
// 0 and empty text.
struct Registro {
    QVariantMap valores;

    bool vazio() const { return valores.isEmpty(); }
    bool isNull(const QString& nome) const;
    QVariant value(const QString& nome) const { return valores.value(nome.toUpper()); }
    double num(const QString& nome) const;
    QString text(const QString& nome) const;
    void set(const QString& nome, const QVariant& v) { valores.insert(nome.toUpper(), v); }

    // The current row of an open dataset (an empty record when it is closed
    // or empty).
    static Registro deDataset(const db::Dataset& ds);
};

struct Entrada {
    Registro boletim;              // the bulletin to print; empty: nothing is printed
    Registro empresa;              // its company
    bool empresaDaSessao = true;   // the chosen company is the session's current company
    QString tipoAbate = QStringLiteral("P");  // "P" own slaughter, "T" otherwise
    int agrupado = 0;              // 1: keep only the bulletin's species group
    double dataInicial = 0;        // the filter panel's days (bulletin count)
    double dataFinal = 0;
};

// Fields left by the producer invoice lookup; they keep the last lookup's
// values for as long as the list screen lives.
struct NotasProdutor {
    QString SerieNFP;
    QString CidadeNFP;
    QString UF_NFP;
    double TotalBaseNFP_OC = 0;
    double AliquotaIcmsNFP = 0;
    double DataEmissaoNFP = 0;
};

// State of the list screen that the printouts read and leave.
struct EstadoFormulario {
    NotasProdutor nfp;
    bool ImprimeLetraContinuacao = false;
};

// Sets the day's parameters of the entry queries of both printouts from e:
// :UF, :DATA, the species group (:ESPECIE, or the name given),
// :CODIGO_EMPRESA, :P_GERAR_AGRUPADO_GRUPO_ESPECIE and :TIPO_ABATE.
void parametrosDoDia(db::Query& q, const Entrada& e, const QString& grupo = QStringLiteral("ESPECIE"));

// Loads the bulletin of a key and its company from the database "Data_Base"
// (for tools and tests); the choices come from the bulletin itself: its kind
// of slaughter, its grouping flag, its day as the listed range. Throws
// std::runtime_error naming the key or company that does not exist.
Entrada carregaEntrada(double idBoletim, const QVariant& empresaDaSessao);

}  // namespace boletim::print
