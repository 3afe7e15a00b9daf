#pragma once
// The slaughter bulletin typed onto its pre-printed form: front sheets with
// the header, block I (same-state entries, then certificates II), block II
// (other-state entries, then certificates IV) and their totals, and the back
// page with the movement of animals and the date in words.

#include "bulletin/print/ConsultasEmLote.h"
#include "bulletin/print/DadosFormulario.h"
#include "platform/charprint/RDprint.h"
#include "platform/db/Dataset.h"

namespace boletim::print {

// Continuation letter of sheet n (from 1): A to Z, then AA, AB, ...
QString LetraContinuacao(int n);
// Month name in capitals (1 JANEIRO ... 12 DEZEMBRO).
QString MesPorExtenso(int mes);

// Settings of the bulletin form's grid that the statement's grid shares:
// six lines per inch, accents transliterated, margins, copies, port.
void AjustesDoFormulario(charprint::RDprint& p);

class ImpressaoBoletim {
public:
    // Q_MesmaUF and Q_OutrasUF may be the list screen's own queries (they
    // stay open on the printed bulletin); null: the printout's own.
    explicit ImpressaoBoletim(db::Query* mesmaUF = nullptr, db::Query* outrasUF = nullptr);

    charprint::RDprint RDprint1{QStringLiteral("RDprint1")};

    // Prints the bulletin of e. Returns false, opening no document, when e
    // holds no bulletin. A database error stops it and propagates.
    bool Imprime(const Entrada& e, EstadoFormulario& estado);

    // ---- working fields (reset by every printout)
    int Qtde_MesmaUF = 0, Qtde_MesmaUF2 = 0, Qtde_OutrasUF = 0, Qtde_OutrasUF4 = 0;
    int Qtde_Imprimir = 0, ImpressaoAtual = 0;
    int LinhasMesmaUF = 0, LinhasOutrasUF = 0;
    double TotCabMesma1 = 0, TotVlrMesma1 = 0, TotKgMesma1 = 0, TotVlrMesma2 = 0;
    double TotCabOutras3 = 0, TotVlrOutras3 = 0, TotKgOutras3 = 0, TotVlrOutras4 = 0;
    int PortariaCAT = 0;
    double AnoPortariaCAT = 0;
    double VrCreditoAux = 0, VrCredOutrasLiq = 0, valor = 0, VrCredOutras = 0;

    db::Query& Q_MesmaUF() { return *mesmaUF_; }
    db::Query& Q_OutrasUF() { return *outrasUF_; }
    db::Query Q_CertificadoII{QStringLiteral("Q_CertificadoII")};
    db::Query Q_CertificadoIV{QStringLiteral("Q_CertificadoIV")};
    db::Query Q_BoletimAnterior{QStringLiteral("Q_BoletimAnterior")};
    db::Query Q_Entradas{QStringLiteral("Q_Entradas")};

private:
    void cabecalho(const Entrada& e, const EstadoFormulario& estado);
    void linhaMesmaUF(int linha);
    void linhaCertificadoII(int linha);
    void linhaOutrasUF(int linha, EstadoFormulario& estado);
    void linhaCertificadoIV(int linha);
    void totais();
    void verso(const Entrada& e);
    void abreEntradas(db::Query& q, const Entrada& e);
    void leConsultasOutrasUF(const Entrada& e, const EstadoFormulario& estado);

    db::Query ownMesmaUF_{QStringLiteral("Q_MesmaUF")};
    db::Query ownOutrasUF_{QStringLiteral("Q_OutrasUF")};
    db::Query* mesmaUF_;
    db::Query* outrasUF_;
    // The other-state rows' lookups, read before the sheets: per row, its
    // producer invoices (null for an order 0) and its producer ICMS.
    ConsultasEmLote lote_;
    std::vector<db::Query*> notasOutrasUF_, icmsOutrasUF_;
    size_t linhaOutrasUF_ = 0;  // the next other-state row to print
};

// Opens q on the predecessor of bulletin b (same company, species group and
// kind of slaughter, number - 1 in b's own year; for number 1 the chain's
// last bulletin of the previous year); q is empty when there is none.
void AbreBoletimAnterior(db::Query& q, const Registro& b);

}  // namespace boletim::print
