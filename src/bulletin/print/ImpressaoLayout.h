#pragma once
// Report-layout printing of a bulletin and of its ICMS credit statement:
// staging of the printout lines through the host package (once per bulletin;
// later printouts use the lines as the user maintained them), the three
// feeding queries, the choice of the bulletin layout by the company's
// ordinance parameter and the movement figures. It needs no window: the list
// screen, the print tool and the tests give it the bulletin and the choices.

#include "bulletin/BoletimAbateDados.h"
#include "platform/db/Dataset.h"

#include <QString>

class QWidget;

namespace boletim::print {

// What a layout printout is asked to print.
struct EntradaLayout {
    double idBoletim = 0;
    // The company chosen in the list: staging and the choice of layout use it
    // (the movement figures use the bulletin's own company).
    double codigoEmpresa = 0;
    QString ufEmpresa;  // its state; empty: read from the company
    // The list's kind-of-slaughter choice; staging, the feeding queries and
    // the movement figures use the bulletin's own kind whatever it is, so a
    // list on "Todos" never stages an own-slaughter bulletin as third-party.
    Abate abate = Abate::Proprio;
    int agrupado = 1;
    QWidget* parent = nullptr;
};

// The bulletin row the printout works on.
struct BoletimLido {
    double id = 0;
    double codigoEmpresa = 0;
    double data = 0;      // the day
    double dataHora = 0;  // DATA as stored, with its time
    double numero = 0;
    double ano = 0;
    double grupoEspecie = 0;
    QString descricaoGrupo;  // the species group's description
    Abate abate = Abate::Proprio;  // its own kind of slaughter (null counts as own)
    QString numeroAno;  // as the bulletin list shows it
};

// Movement figures of the bulletin layouts (whole numbers).
struct Movimento {
    qint64 a = 0, desteEstado = 0, outroEstado = 0, b = 0, c = 0, abates = 0, emPe = 0, saida1 = 0, saida2 = 0,
           d = 0, e = 0;
};

// Which bulletin layout a company prints.
enum class LayoutBoletim { Completo /* ppReport1 */, Portaria /* ppReport3 */ };

class ImpressaoLayout {
public:
    ImpressaoLayout();

    // The feeding queries; they stay open on the printed bulletin.
    db::Query Q_For_Empresa{QStringLiteral("Q_For_Empresa")};
    db::Query Q_For_OutraUF{QStringLiteral("Q_For_OutraUF")};
    db::Query Q_For_DemonstrativoCreditoICMS{QStringLiteral("Q_For_DemonstrativoCreditoICMS")};

    // Reads the bulletin by key; an unknown key is a clear error.
    static BoletimLido leBoletim(double idBoletim);
    // Company state by code; an unknown company is a clear error.
    static QString ufDaEmpresa(double codigoEmpresa);

    // Stages the bulletin lines when the bulletin has none (true when it
    // ran); the staging commits.
    bool estagiaBoletim(const EntradaLayout& e);
    // Stages the statement lines when there are none (true when it ran).
    bool estagiaDemonstrativo(const EntradaLayout& e);

    // Reads the bulletin and reopens Q_For_Empresa and Q_For_OutraUF on it;
    // for the layout with credit sections each query ends with the
    // certificates of its section (II, IV), counted in its credit total.
    // Writes nothing.
    void abreBoletim(const EntradaLayout& e);
    // Reads the bulletin and reopens Q_For_DemonstrativoCreditoICMS on it.
    void abreDemonstrativo(const EntradaLayout& e);

    // Stages when needed (true when it ran), then opens.
    bool preparaBoletim(const EntradaLayout& e);
    bool preparaDemonstrativo(const EntradaLayout& e);

    // ppReport3 when the company's PORTARIA_BOLETIM_ABATE is not 0, else
    // ppReport1 (no parameters row counts as 0).
    static LayoutBoletim escolheLayout(double codigoEmpresa);

    // Movement figures of the printed bulletin, from the open feeding
    // queries and the entries of its day by origin.
    Movimento movimento(const EntradaLayout& e) const;

    const BoletimLido& boletim() const { return boletim_; }

private:
    // Binds the parameters both staging routines share and runs the call.
    void estagia(db::Query& q, const EntradaLayout& e) const;

    BoletimLido boletim_;
};

// Whole number of a field (null as 0).
qint64 inteiro(const db::Field& f);

}  // namespace boletim::print
