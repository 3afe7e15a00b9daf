/*
 * Collects note numbers and their details from a query and prepares texts and amounts for
 * printing. ConsultaNFP() sets the statement and its parameters but leaves opening to the caller;
 * the shorter Concatena_NFP() overload reads an open query, and the longer one does all the steps
 * with a query of its own. QuebraLinhas() and Truncar() are independent helpers without state.
 */
#include "bulletin/print/Concatena_NFP.h"

#include "bulletin/print/FormularioSQL.h"
#include "platform/db/Dataset.h"
#include "platform/format/Format.h"

#include <cmath>

namespace boletim::print {

// Joins runs of consecutive numbers: 5, 6, 7, 9 gives "5 a 7 e 9". Only neighbours are compared,
// so the numbers should arrive in ascending order; 7, 5, 6 gives "7 e 5 a 6". An empty list gives
// "0".
QString ListaNotas(const std::vector<double>& numeros) {
    if (numeros.empty())
        return QStringLiteral("0");
    QString lista;
    size_t i = 0;
    while (i < numeros.size()) {
        size_t fim = i;
        while (fim + 1 < numeros.size() && numeros[fim + 1] == numeros[fim] + 1)
            ++fim;
        if (!lista.isEmpty())
            lista += QStringLiteral(" e ");
        lista += fmt::floatToStr(numeros[i]);
        if (fim > i)
            lista += QStringLiteral(" a ") + fmt::floatToStr(numeros[fim]);
        i = fim + 1;
    }
    return lista;
}

void ConsultaNFP(db::Query& q, double OC, double Pecuarista, double Fazenda, const QString& tipoAbate) {
    q.setDatabaseName(QStringLiteral("Data_Base"));
    // A query that is used again keeps its statement and only gets new parameter values.
    if (q.sql() != sql::concatenaNFP())
        q.setSql(sql::concatenaNFP());
    q.paramByName(QStringLiteral("OC")).setAsFloat(OC);
    q.paramByName(QStringLiteral("ENTIDADE")).setAsFloat(Pecuarista);
    q.paramByName(QStringLiteral("ID_PROPRIEDADE")).setAsFloat(Fazenda);
    q.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(tipoAbate);
}

QString Concatena_NFP(NotasProdutor& campos, db::Query& q) {
    std::vector<double> numeros;
    NotasProdutor novo;
    const db::Field& numero = q.fieldByName(QStringLiteral("NUMERO_NOTA_FISCAL_PRODUTOR"));
    for (q.first(); !q.eof(); q.next())
        numeros.push_back(numero.asFloat());
    // The loop has run past the end, so the cursor goes back to the last row, whose values stand
    // for all the notes.
    if (!numeros.empty()) {
        q.last();
        novo.SerieNFP = q.fieldByName(QStringLiteral("SERIE")).asString();
        novo.CidadeNFP = q.fieldByName(QStringLiteral("CIDADE")).asString();
        novo.UF_NFP = q.fieldByName(QStringLiteral("UF")).asString();
        novo.TotalBaseNFP_OC = q.fieldByName(QStringLiteral("SOMA_BASE_CALCULO")).asFloat();
        novo.AliquotaIcmsNFP = q.fieldByName(QStringLiteral("ALIQUOTA_ICMS")).asFloat();
        novo.DataEmissaoNFP = q.fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime();
    }
    // Assigned even without rows, so values from an earlier call don't survive in campos.
    campos = novo;
    return ListaNotas(numeros);
}

QString Concatena_NFP(NotasProdutor& campos, double OC, double Pecuarista, double Fazenda, const QString& tipoAbate) {
    db::Query q;
    ConsultaNFP(q, OC, Pecuarista, Fazenda, tipoAbate);
    q.open();
    return Concatena_NFP(campos, q);
}

QStringList QuebraLinhas(const QString& texto, int largura) {
    QStringList linhas;
    QString resto = texto;
    const auto branco = [](QChar c) { return c == QLatin1Char(' '); };
    while (resto.size() > largura) {
        // Positions count from 1 as on the form; p is the first character of
        // the next line.
        int p = 0;
        // Searches backwards for the last word start that fits. With a width of 10, "ABC DEF GHI"
        // gives p = 9, the G, so the line is "ABC DEF" and "GHI" remains.
        for (int i = largura; i >= 1; --i) {
            const QChar c = resto.at(i - 1);
            const bool antesBranco = i > 1 && branco(resto.at(i - 2));
            const bool depoisBranco = i < largura && branco(resto.at(i));
            if (branco(c) || antesBranco || depoisBranco) {
                p = i;
                break;
            }
        }
        // No blank within the width: the word is cut hard at the width.
        if (p == 0) {
            linhas << resto.left(largura);
            resto = resto.mid(largura);
        } else {
            linhas << resto.left(p - 1).trimmed();
            resto = resto.mid(p - 1);
        }
    }
    linhas << resto;
    return linhas;
}

double Truncar(double Valor) {
    const double f = Valor - std::trunc(Valor);
    const double i = Valor - f;
    // The small addend makes up for binary fractions: 0.29 * 100 is slightly below 29 and would
    // otherwise be cut to 28. For positive values it is too small to round up, so 2.999 still
    // gives 2.99.
    const double t = std::trunc(f * 100 + 0.0001);
    return i + t / 100;
}

}  // namespace boletim::print
