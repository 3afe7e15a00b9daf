/*
 * Builds the title of a printout by joining its parts with single spaces, and picks those parts
 * out of the printout's input: number, year, group and kind from the bulletin's record, the code
 * from the company's.
 */
#include "bulletin/print/TituloImpressao.h"

#include "platform/format/Format.h"

#include <QStringList>

namespace boletim::print {

QString TituloImpressao(Impresso impresso, Forma forma, const IdentificacaoBoletim& b) {
    QStringList partes{impresso == Impresso::Boletim ? QStringLiteral("Boletim") : QStringLiteral("Demonstrativo ICMS"),
                       fmt::formatFloat(QStringLiteral("000"), b.numero) + QLatin1Char('-') + fmt::floatToStr(b.ano)};
    // A blank group is left out rather than added empty, which would leave two spaces in a row in
    // the title.
    if (!b.grupo.trimmed().isEmpty())
        partes << b.grupo.trimmed();
    partes << (b.terceiro ? QStringLiteral("terceiros") : QStringLiteral("próprio"))
           << QStringLiteral("empresa") << fmt::formatFloat(QStringLiteral("00"), b.empresa)
           << QStringLiteral("-")
           << (forma == Forma::Formulario ? QStringLiteral("formulário") : QStringLiteral("layout"));
    return partes.join(QLatin1Char(' '));
}

IdentificacaoBoletim IdentificacaoDaEntrada(const Entrada& e) {
    IdentificacaoBoletim b;
    b.numero = e.boletim.num(QStringLiteral("NUMERO"));
    b.ano = e.boletim.num(QStringLiteral("ANO"));
    b.grupo = e.boletim.text(QStringLiteral("DESCRICAO_GRUPO_ESPECIE"));
    b.terceiro = e.boletim.text(QStringLiteral("TIPO_ABATE")).trimmed().toUpper() == QLatin1String("T");
    b.empresa = e.empresa.num(QStringLiteral("CODIGO_EMPRESA"));
    return b;
}

}  // namespace boletim::print
