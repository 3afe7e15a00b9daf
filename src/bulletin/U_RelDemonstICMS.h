#pragma once
// TF_RelDemonstICMS: "Manutenção Demonstrativo de Crédito do ICMS", the ICMS
// credit statement lines of the current bulletin in an editable grid. The
// first "Número" column shows and takes the first 255 characters of the
// line's document text; a double-click on it opens the whole text in
// TF_DocumentoICMS.

#include "bulletin/C_ManutencaoLinhas.h"

class TF_RelDemonstICMS : public TCF_ManutencaoLinhas {
    Q_OBJECT
public:
    explicit TF_RelDemonstICMS(db::Dataset* boletim, QWidget* parent = nullptr);
    ~TF_RelDemonstICMS() override;

    db::Query& Q_RelDemonstICMS;
    db::UpdateSQL& UpdateSQL1;
    db::DataSource& DataSource1;
    QLabel* Label1 = nullptr;   // "Duplo Clique no Número para alterar"

    void DBGrid1DblClick(QObject* Sender);
    void LinhasAfterOpen(db::Dataset* DataSet) override;
    void LinhasAfterInsert(db::Dataset* DataSet) override;
    void LinhasBeforePost(db::Dataset* DataSet) override;

    // Length of the document text shown in the grid.
    static constexpr int TamanhoNumeroGrid = 255;

protected:
    QStringList CamposDigitados() const override;
    QStringList CamposValor() const override;

private:
    // The document text follows what the user typed last in the grid column.
    void SincronizaDocumento();
    // The document dialog on the current line (read-only without the update right).
    void AbreDocumento();
    // Whether the document of a line (0-based) is longer than the cell.
    bool DocumentoLongo(int linha) const;
};
