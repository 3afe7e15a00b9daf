/*
 * Lays out the entry dialog for one credit certificate, with three controls bound to the row
 * source that the caller passes in, so the same dialog serves either section. Saving goes through
 * the detail template, wrapped so that a bulletin deleted meanwhile is reported as such.
 */
#include "bulletin/C_BoletimAbateCertificado.h"

#include "bulletin/BoletimAbateDados.h"
#include "bulletin/BoletimExcluido.h"

#include <QLabel>
#include <QVBoxLayout>

TCF_BoletimAbateCertificado::TCF_BoletimAbateCertificado(db::DataSource* source, QWidget* parent)
    : TF_DetailGrid5(parent) {
    setObjectName(QStringLiteral("F_BoletimAbateCertificado"));
    auto* area = create<QWidget>(QStringLiteral("Panel1"), this);
    clientLayout()->addWidget(area, 1);

    // The label sits 3 pixels below the top of its 21-pixel field so that the texts line up: for y
    // 14 it starts at 17.
    auto linha = [&](const char* rotulo, const QString& texto, int y) {
        auto* l = create<QLabel>(QString::fromLatin1(rotulo), texto, area);
        l->setGeometry(12, y + 3, 120, 16);
        return l;
    };
    Label1 = linha("Label1", QStringLiteral("Número Certificado"), 14);
    DBEdit1 = create<ui::DBEdit>(QStringLiteral("DBEdit1"), area);
    DBEdit1->setGeometry(136, 14, 190, 21);
    DBEdit1->setCharCase(ui::DBEdit::CharCase::Upper);
    DBEdit1->setDataSource(source);
    DBEdit1->setDataField(boletim::col::NUMERO_CERTIFICADO);

    Label2 = linha("Label2", QStringLiteral("U.F."), 42);
    DBComboBox1 = create<ui::DBComboBox>(QStringLiteral("DBComboBox1"), area);
    DBComboBox1->setGeometry(136, 42, 60, 21);
    DBComboBox1->setStyle(ui::DBComboBox::Style::DropDown);
    DBComboBox1->setSorted(true);
    DBComboBox1->setCharCase(true);
    DBComboBox1->setDataSource(source);
    DBComboBox1->setDataField(boletim::col::UF);

    Label3 = linha("Label3", QStringLiteral("Valor do Crédito"), 70);
    DBEdit2 = create<ui::DBEdit>(QStringLiteral("DBEdit2"), area);
    DBEdit2->setGeometry(136, 70, 120, 21);
    DBEdit2->setAlignment(Qt::AlignRight);
    DBEdit2->setDataSource(source);
    DBEdit2->setDataField(boletim::col::VALOR_CREDITO);

    setTabOrder(DBEdit1, DBComboBox1);
    setTabOrder(DBComboBox1, DBEdit2);
    setClientSize(345, 170);
}

void TCF_BoletimAbateCertificado::FormCreate(QObject* Sender) {
    TF_DetailGrid5::FormCreate(Sender);
    FirstTabField = DBEdit1;
}

void TCF_BoletimAbateCertificado::Grava() {
    // The key is read before the write starts, because the check after a failure needs it; without
    // a table it is 0.
    const double idBoletim = MainTable ? MainTable->fieldByName(boletim::col::ID_BOLETIM_ABATE).asFloat() : 0;
    // The qualified call runs the template's save; an unqualified one would call this override
    // again without end.
    boletim::gravaBoletim(idBoletim, [this] { TF_DetailGrid5::Grava(); });
}
