#pragma once
// The ICMS credit statement of a bulletin typed onto its pre-printed
// landscape form: one row per entry invoice of animals from other states
// (the ICMS document paid at origin, the plant's entry invoice, the credit
// booked), the running total and the issuer's block.

#include "bulletin/print/ConsultasEmLote.h"
#include "bulletin/print/DadosFormulario.h"
#include "platform/charprint/RDprint.h"
#include "platform/db/Dataset.h"

namespace boletim::print {

class ImpressaoDemonstrativo {
public:
    ImpressaoDemonstrativo();

    charprint::RDprint RDprint2{QStringLiteral("RDprint2")};

    // Rows of a sheet run on lines 5 to kUltimaLinha; a row that would pass
    // it goes to a new sheet, the running total staying on line 37. A row
    // longer than a whole sheet breaks across sheets. A continuation sheet
    // carries the amount brought forward on its first row line
    // ("TRANSPORTE"), its rows following on the next.
    static constexpr int kPrimeiraLinha = 5;
    static constexpr int kUltimaLinha = 36;
    static constexpr int kLinhaTotal = 37;

    // Prints the statement of e's bulletin. Returns false, opening no
    // document, when e holds no bulletin. A database error stops it.
    bool Imprime(const Entrada& e, EstadoFormulario& estado);

    // Opens the statement rows of e's bulletin in Q_DemonstrativoCreditoICMS.
    void AbreDemonstrativo(const Entrada& e);

    // ---- working fields
    double SomaVlrTot_NFPs = 0, SomaICMS_NFPs = 0, SomaIcmsComRegime = 0;
    double ValorICMSNota = 0, ValorICMS = 0, SomaTotalTransporte = 0;

    db::Query Q_DemonstrativoCreditoICMS{QStringLiteral("Q_DemonstrativoCreditoICMS")};

    // The lookups of a statement row, read with every other row's before
    // the sheets.
    struct ConsultasDaLinha {
        db::Query* notas = nullptr;       // the producer invoices of its order
        db::Query* especies = nullptr;    // its species (for "BUBALINOS" the group's)
        db::Query* especiesUF = nullptr;  // its species of the group, when the row needs them
        db::Query* valorNFPs = nullptr;   // the total of its entry's producer invoices
    };
    // One per row of Q_DemonstrativoCreditoICMS, in its order.
    std::vector<ConsultasDaLinha> Linhas;

private:
    void leConsultas(const Entrada& e, double contador);
    int linhaDoRegistro(int r, const Entrada& e, EstadoFormulario& estado, double contador, const ConsultasDaLinha& c);
    void fechaFolha(int r, const Entrada& e);
    // Closes the sheet at r and opens the next; returns its first row line.
    int novaFolha(int r, const Entrada& e);
    void parametrosEspecies(db::Query& q, const Entrada& e, const NotasProdutor& nfp, bool grupo);
    ConsultasEmLote lote_;

    int primeiraLinhaDaFolha_ = kPrimeiraLinha;  // first row line of the current sheet
};

}  // namespace boletim::print
