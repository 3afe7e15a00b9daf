/*
 * Turns database rows into plain records and feeds them back as query parameters. carregaEntrada()
 * reads the bulletin, then the company it names, and derives the printing choices;
 * parametrosDoDia() later binds those values to an entry query. Values pass through Registro,
 * whose readers replace null or missing columns with 0 or empty text.
 */
#include "bulletin/print/DadosFormulario.h"

#include "bulletin/print/FormularioSQL.h"
#include "platform/db/Dataset.h"

#include <stdexcept>

namespace boletim::print {

// The kind of slaughter and the grouping flag come from the choices in e, not from the bulletin's
// columns, so they may differ from what the row holds.
void parametrosDoDia(db::Query& q, const Entrada& e, const QString& grupo) {
    q.paramByName(QStringLiteral("UF")).setAsString(e.empresa.text(QStringLiteral("UF")));
    q.paramByName(QStringLiteral("DATA")).setAsDate(e.boletim.num(QStringLiteral("DATA")));
    q.paramByName(grupo).setAsFloat(e.boletim.num(QStringLiteral("ID_GRUPO_ESPECIE")));
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(e.empresa.num(QStringLiteral("CODIGO_EMPRESA")));
    q.paramByName(QStringLiteral("P_GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(e.agrupado);
    q.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(e.tipoAbate);
}

bool Registro::isNull(const QString& nome) const {
    const QVariant v = value(nome);
    return !v.isValid() || v.isNull();
}

// Text that is not a number also gives 0, so a caller that must tell 0 from null has to ask
// isNull().
double Registro::num(const QString& nome) const {
    const QVariant v = value(nome);
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

QString Registro::text(const QString& nome) const {
    const QVariant v = value(nome);
    return !v.isValid() || v.isNull() ? QString() : v.toString();
}

Registro Registro::deDataset(const db::Dataset& ds) {
    Registro r;
    if (!ds.active() || ds.isEmpty())
        return r;
    // Null fields are stored as invalid values under their names, so a row full of nulls still
    // gives vazio() false.
    for (const auto& f : ds.fields())
        r.set(f->fieldName(), f->isNull() ? QVariant() : f->value());
    return r;
}

Entrada carregaEntrada(double idBoletim, const QVariant& empresaDaSessao) {
    Entrada e;
    db::Query b;
    b.setDatabaseName(QStringLiteral("Data_Base"));
    b.setSql(sql::boletimPorId());
    b.paramByName(QStringLiteral("ID_BOLETIM_ABATE")).setAsFloat(idBoletim);
    b.open();
    if (b.isEmpty())
        throw std::runtime_error(QStringLiteral("Boletim %1 n\u00e3o encontrado").arg(idBoletim, 0, 'f', 0).toStdString());
    e.boletim = Registro::deDataset(b);
    db::Query emp;
    emp.setDatabaseName(QStringLiteral("Data_Base"));
    emp.setSql(sql::empresaPorCodigo());
    // A bulletin with a null company searches for company 0.
    emp.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(e.boletim.num(QStringLiteral("CODIGO_EMPRESA")));
    emp.open();
    if (emp.isEmpty())
        throw std::runtime_error(QStringLiteral("Empresa %1 n\u00e3o encontrada")
                                     .arg(e.boletim.num(QStringLiteral("CODIGO_EMPRESA")), 0, 'f', 0).toStdString());
    e.empresa = Registro::deDataset(emp);
    // A null session company gives false, never a match with company 0.
    e.empresaDaSessao = empresaDaSessao.isValid() && !empresaDaSessao.isNull() &&
                        empresaDaSessao.toDouble() == e.empresa.num(QStringLiteral("CODIGO_EMPRESA"));
    // Any value other than exactly "T", null included, counts as "P".
    e.tipoAbate = e.boletim.text(QStringLiteral("TIPO_ABATE")) == QStringLiteral("T") ? QStringLiteral("T")
                                                                                     : QStringLiteral("P");
    e.agrupado = e.boletim.num(QStringLiteral("AGRUPADO_GRUPO_ESPECIE")) == 1 ? 1 : 0;
    e.dataInicial = e.dataFinal = e.boletim.num(QStringLiteral("DATA"));
    return e;
}

}  // namespace boletim::print
