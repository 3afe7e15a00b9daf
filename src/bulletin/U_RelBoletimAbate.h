#pragma once
// TF_RelBoletimAbate: "Manutenção Boletim Abate", the bulletin lines of the
// current bulletin (one per origin, "DE" this state / "FE" other states, and
// species) in an editable grid. Locality and species are chosen from
// drop-down lists; the line keeps the chosen texts themselves.

#include "bulletin/C_ManutencaoLinhas.h"

class TF_RelBoletimAbate : public TCF_ManutencaoLinhas {
    Q_OBJECT
public:
    explicit TF_RelBoletimAbate(db::Dataset* boletim, QWidget* parent = nullptr);
    ~TF_RelBoletimAbate() override;

    db::Query& Q_RelBoletimAbate;
    db::UpdateSQL& UpdateSQL1;
    db::DataSource& DataSource1;
    db::Query Query1;   // the localities "DE" and "FE"
    db::Query Query2;   // every species description

    void LinhasAfterInsert(db::Dataset* DataSet) override;
    void LinhasBeforePost(db::Dataset* DataSet) override;

protected:
    QStringList CamposDigitados() const override;
    QStringList CamposValor() const override;
};
