#pragma once
// The title of a bulletin's printout: the PDF's title and the name a saved
// PDF is offered under. It names everything that tells two documents apart:
// the printout and its form, the bulletin's number and year, its species
// group, its kind of slaughter and its company, so that no two documents are
// offered the same file ("Boletim 001-2027 BOVINOS próprio empresa 01 -
// formulário").

#include "bulletin/print/DadosFormulario.h"

#include <QString>

namespace boletim::print {

enum class Impresso { Boletim, Demonstrativo };
enum class Forma { Formulario, Layout };

struct IdentificacaoBoletim {
    double numero = 0;
    double ano = 0;
    QString grupo;          // the species group's description
    bool terceiro = false;  // slaughter for third parties
    double empresa = 0;     // company code
};

QString TituloImpressao(Impresso impresso, Forma forma, const IdentificacaoBoletim& b);
// The bulletin of a pre-printed printout's input; its kind of slaughter is
// the bulletin's own (null counts as own).
IdentificacaoBoletim IdentificacaoDaEntrada(const Entrada& e);

}  // namespace boletim::print
