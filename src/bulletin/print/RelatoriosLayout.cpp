#include "bulletin/print/RelatoriosLayout.h"

#include "bulletin/print/Imagens.h"
#include "bulletin/print/TabelaLayout.h"
#include "bulletin/print/TituloImpressao.h"
#include "framework/U_Preview.h"
#include "platform/format/Format.h"
#include "platform/report/Render.h"
#include "platform/report/TextMetrics.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QPrinterInfo>

namespace boletim::print {

namespace {

namespace tb = tabela;

rpt::Align alinhamento(tb::Alinha a) {
    switch (a) {
    case tb::Alinha::Centro: return rpt::Align::Center;
    case tb::Alinha::Direita: return rpt::Align::Right;
    case tb::Alinha::Esquerda: break;
    }
    return rpt::Align::Left;
}

// Pipelines a band's fields may name: "DE.FIELD" and "FE.FIELD" name the
// this-state and other-state pipelines; a bare name the band's own.
struct Fontes {
    rpt::Pipeline* propria = nullptr;
    rpt::Pipeline* de = nullptr;
    rpt::Pipeline* fe = nullptr;
};

// Places the elements, frames and rules of a table on a band. Figures
// become variables named after them.
void monta(rpt::Band& band, const tb::Banda& t, const Fontes& fontes) {
    band.name = QString::fromLatin1(t.nome);
    for (const tb::Moldura& m : t.molduras) {
        rpt::Shape& s = band.shape({m.left, m.top, m.width, m.height},
                                   m.arredondada ? rpt::ShapeItem::RoundRect : rpt::ShapeItem::Rectangle);
        if (m.cinza)
            s.fill = QColor(192, 192, 192);
    }
    for (const tb::Regua& r : t.reguas) {
        if (r.x1 == r.x2)
            band.vline(r.x1, r.y1, r.y2, r.pontos);
        else
            band.hline(r.y1, r.x1, r.x2, r.pontos);
    }
    for (const tb::Elemento& e : t.elementos) {
        const rpt::RectMM box{e.left, e.top, e.width, e.height};
        const rpt::Font fonte{QStringLiteral("Arial"), double(e.pontos), e.negrito};
        const rpt::Align al = alinhamento(e.alinha);
        const QString conteudo = QString::fromUtf8(e.conteudo);
        switch (e.tipo) {
        case tb::Tipo::Rotulo:
            band.label(conteudo, box, fonte, al);
            break;
        case tb::Tipo::Texto: {
            // A caption line of several words wider than its frame wraps
            // inside it (at blanks; the tables break single words themselves).
            const QStringList linhas = conteudo.split(QLatin1Char('\n'));
            rpt::Memo& m = band.text(linhas, box, fonte, al);
            m.wordWrap = std::any_of(linhas.begin(), linhas.end(), [&](const QString& l) {
                return l.trimmed().contains(QLatin1Char(' ')) && rpt::TextMetrics::width(fonte, l.trimmed()) > box.width;
            });
            break;
        }
        case tb::Tipo::Campo:
        case tb::Tipo::CampoMemo: {
            rpt::Pipeline* p = fontes.propria;
            QString nome = conteudo;
            if (nome.startsWith(QLatin1String("DE."))) {
                p = fontes.de;
                nome = nome.mid(3);
            } else if (nome.startsWith(QLatin1String("FE."))) {
                p = fontes.fe;
                nome = nome.mid(3);
            }
            rpt::DataField& f = band.field(p, nome, box, fonte, al, QString::fromLatin1(e.formato));
            f.name = nome;
            if (e.tipo == tb::Tipo::CampoMemo)
                f.wrap(e.cresce);
            break;
        }
        case tb::Tipo::Figura: {
            rpt::Variable& v = band.variable(conteudo, box, fonte, al);
            v.displayFormat = QStringLiteral("0");
            break;
        }
        case tb::Tipo::Caixa:
            band.checkBox(box).name = conteudo;
            break;
        case tb::Tipo::Imagem:
            band.image(box, imagemLayout(conteudo)).name = conteudo;
            break;
        }
    }
}

rpt::PageSetup pagina(const tb::Pagina& p) {
    rpt::PageSetup s = rpt::PageSetup::legal(p.paisagem ? rpt::Orientation::Landscape : rpt::Orientation::Portrait);
    s.setMargins(p.margemEsq, p.margemSup, p.margemDir, p.margemInf);
    s.paperSource = QString::fromUtf8(p.bandeja);
    return s;
}

// A line subreport in its area of a band: empty title and summary, one
// detail band per row of its pipeline.
rpt::SubReport& linhas(rpt::Band& band, double topo, double altura, double largura, rpt::Pipeline* p,
                       const tb::Banda& linha, bool keepTogether) {
    rpt::SubReport& sub = band.subReport({0, topo, largura, altura}, p);
    sub.name = QString::fromLatin1(linha.nome);
    sub.keepTogether = keepTogether;
    sub.report().pipeline = p;
    rpt::Band& det = sub.report().addBand(rpt::BandKind::Detail, linha.altura);
    monta(det, linha, {p, nullptr, nullptr});
    return sub;
}

void defineVariavel(rpt::Report& r, const char* nome, qint64 v) {
    if (auto* var = r.find<rpt::Variable>(QString::fromLatin1(nome)))
        var->setValue(QVariant::fromValue(v));
}

}  // namespace

RelatoriosLayout::RelatoriosLayout(ImpressaoLayout& d)
    : dados(d),
      ppBDE_Empresa(QStringLiteral("BDE_Empresa"), &d.Q_For_Empresa),
      ppBDE_OutraUF(QStringLiteral("BDE_OutraUF"), &d.Q_For_OutraUF),
      ppBDE_DemonstrativoCreditoICMS(QStringLiteral("BDE_DemonstrativoCreditoICMS"), &d.Q_For_DemonstrativoCreditoICMS) {
    ppBDE_OutraUF.declaredFields = {
        QStringLiteral("LOCALIDADE_UF"),     QStringLiteral("DESCRICAO_ESPECIE_GADO"), QStringLiteral("QUANTIDADE"),
        QStringLiteral("VALOR_UNITARIO"),    QStringLiteral("VALOR_TOTAL"),            QStringLiteral("PESO"),
        QStringLiteral("VALOR_CREDITO"),     QStringLiteral("NUMERO_CERTIFICADO"),     QStringLiteral("UF_CERTIFICADO"),
        QStringLiteral("TOTAL_QUANTIDADE"),       QStringLiteral("TOTAL_VALOR_TOTAL"),
        QStringLiteral("TOTAL_PESO"),        QStringLiteral("TOTAL_VALOR_CREDITO")};
    ppBDE_DemonstrativoCreditoICMS.declaredFields = {
        QStringLiteral("RAZAO_SOCIAL"),   QStringLiteral("ENDERECO"),       QStringLiteral("CIDADE"),
        QStringLiteral("CNAE"),           QStringLiteral("CGC"),            QStringLiteral("INSCRICAO_ESTADUAL"),
        QStringLiteral("ANO"),            QStringLiteral("DATA_ICMS"),      QStringLiteral("ESPECIE_ICMS"),
        QStringLiteral("SERIE_ICMS"),     QStringLiteral("DOCUMENTO_ICMS"), QStringLiteral("CIDADE_ICMS"),
        QStringLiteral("UF"),             QStringLiteral("BASE_CALCULO"),   QStringLiteral("ALIQUOTA_ICMS"),
        QStringLiteral("ICMS_PAGO"),      QStringLiteral("NUMERO_NFE"),     QStringLiteral("SERIE"),
        QStringLiteral("VALOR_OPERACAO"), QStringLiteral("ICMS_INCIDENTE"), QStringLiteral("CONTA_GRAFICA"),
        QStringLiteral("TOTAL_CONTA_GRAFICA")};

    const Fontes bdeEmpresa{&ppBDE_Empresa, &ppBDE_Empresa, &ppBDE_OutraUF};

    // ---- ppReport1: full bulletin
    {
        namespace t = tb::completo;
        rpt::Report& r = ppReport1;
        r.title = QStringLiteral("Boletim de Abate");
        r.page = pagina(t::pagina);
        const double largura = r.page.printableWidth();
        monta(r.addBand(rpt::BandKind::PageHeader, t::cabecalho.altura), t::cabecalho, bdeEmpresa);
        rpt::Band& det = r.addBand(rpt::BandKind::Detail, t::detalhe.altura);
        monta(det, t::detalhe, bdeEmpresa);
        linhas(det, t::areaDETopo, t::areaDEAltura, largura, &ppBDE_Empresa, t::linhaDE, false);
        linhas(det, t::areaFETopo, t::areaFEAltura, largura, &ppBDE_OutraUF, t::linhaFE, false);
        rpt::Band& sum = r.addBand(rpt::BandKind::Summary, t::sumarioAltura);
        sum.name = QStringLiteral("Sumario");
        // The movement subreport prints its title band (sections V and VI,
        // observation, declaration) and its detail band (visa) each whole:
        // one kept-together area per band, the second following the first as
        // it grows, so a band that does not fit moves to the next page
        // instead of being cut at the page foot.
        const double meio = (t::sumarioAltura - t::sumarioSubTopo) / 2;
        rpt::SubReport& mov = sum.subReport({0, t::sumarioSubTopo, largura, meio});
        mov.name = QStringLiteral("ppSubReport3");
        mov.keepTogether = true;
        rpt::Band& titulo = mov.report().addBand(rpt::BandKind::Title, t::sumarioTitulo.altura);
        monta(titulo, t::sumarioTitulo, bdeEmpresa);
        titulo.name = QStringLiteral("ppTitleBand2");
        titulo.beforePrint = [this](rpt::Band& b) { ppTitleBand2BeforePrint(b); };
        rpt::SubReport& visto = sum.subReport({0, t::sumarioSubTopo + meio, largura, meio});
        visto.name = QStringLiteral("ppSubReport3Visto");
        visto.keepTogether = true;
        monta(visto.report().addBand(rpt::BandKind::Detail, t::sumarioDetalhe.altura), t::sumarioDetalhe, bdeEmpresa);
    }

    // ---- ppReport3: ordinance variant
    {
        namespace t = tb::portaria;
        rpt::Report& r = ppReport3;
        r.title = QStringLiteral("Boletim de Abate");
        r.page = pagina(t::pagina);
        const double largura = 213.1;
        monta(r.addBand(rpt::BandKind::PageHeader, t::cabecalho.altura), t::cabecalho, bdeEmpresa);
        rpt::Band& det = r.addBand(rpt::BandKind::Detail, t::detalhe.altura);
        monta(det, t::detalhe, bdeEmpresa);
        det.name = QStringLiteral("ppDetailBand7");
        det.beforePrint = [this](rpt::Band& b) { ppDetailBand7BeforePrint(b); };
        linhas(det, t::areaDETopo, t::areaDEAltura, largura, &ppBDE_Empresa, t::linhaDE, true);
        linhas(det, t::areaFETopo, t::areaFEAltura, largura, &ppBDE_OutraUF, t::linhaFE, true);
        monta(r.addBand(rpt::BandKind::Summary, t::sumario.altura), t::sumario, bdeEmpresa);
    }

    // ---- ppReport2: ICMS credit statement
    {
        namespace t = tb::demonstrativo;
        rpt::Report& r = ppReport2;
        r.title = QStringLiteral("Demonstrativo de Crédito do ICMS");
        r.page = pagina(t::pagina);
        const Fontes bde{&ppBDE_DemonstrativoCreditoICMS, nullptr, nullptr};
        monta(r.addBand(rpt::BandKind::PageHeader, t::cabecalho.altura), t::cabecalho, bde);
        rpt::Band& det = r.addBand(rpt::BandKind::Detail, t::detalhe.altura);
        monta(det, t::detalhe, bde);
        // The lines fill the frame down to the rule above the total.
        linhas(det, t::linhasTopo, 132.3 - t::linhasTopo, r.page.printableWidth(), &ppBDE_DemonstrativoCreditoICMS,
               t::linha, false);
        rpt::Band& sum = r.addBand(rpt::BandKind::Summary, t::sumario.altura);
        monta(sum, t::sumario, bde);
        sum.name = QStringLiteral("ppSummaryBand4");
        for (const char* nome : {"ppVariable208", "ppVariable209", "ppVariable10"})
            if (auto* v = r.find<rpt::Variable>(QString::fromLatin1(nome)))
                v->displayFormat.clear();
        sum.beforePrint = [this](rpt::Band& b) { ppSummaryBand4BeforePrint(b); };
        // The CNPJ goes through its mask from its digits, so that a number
        // stored already punctuated prints the same as one stored bare.
        if (auto* cgc = r.find<rpt::DataField>(QStringLiteral("CGC"))) {
            rpt::Variable& v = sum.variable(QStringLiteral("CGC"), cgc->box, cgc->font, cgc->align);
            v.displayFormat.clear();
            v.onCalc = [this, mascara = cgc->displayFormat](rpt::Variable& var) {
                QString digitos = ppBDE_DemonstrativoCreditoICMS.asString(QStringLiteral("CGC"));
                digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
                var.setValue(digitos.isEmpty() ? QString() : rpt::applyEditMask(mascara, digitos));
            };
            sum.remove(cgc);
        }
    }
}

void RelatoriosLayout::marcaTipoAbate(Abate a) {
    const bool proprio = a == Abate::Proprio, terceiro = a == Abate::Terceiro;
    for (auto [r, nome, marca] : {std::tuple{&ppReport1, "myCheckBox1", proprio}, std::tuple{&ppReport1, "myCheckBox2", terceiro},
                                  std::tuple{&ppReport3, "myCheckBox3", proprio}, std::tuple{&ppReport3, "myCheckBox4", terceiro}})
        if (auto* c = r->find<rpt::CheckBox>(QString::fromLatin1(nome)))
            c->checked = marca;
}

// The printout's title (TituloImpressao): the PDF's title and the name a
// saved PDF is offered under, so one document's file never takes another's.
static QString tituloDaImpressao(Impresso impresso, const BoletimLido& b) {
    return TituloImpressao(impresso, Forma::Layout,
                           {b.numero, b.ano, b.descricaoGrupo, b.abate == Abate::Terceiro, b.codigoEmpresa});
}

rpt::Report& RelatoriosLayout::preparaBoletim(const EntradaLayout& e) {
    dados.estagiaBoletim(e);
    return abreBoletim(e);
}

rpt::Report& RelatoriosLayout::preparaDemonstrativo(const EntradaLayout& e) {
    dados.estagiaDemonstrativo(e);
    return abreDemonstrativo(e);
}

rpt::Report& RelatoriosLayout::abreBoletim(const EntradaLayout& e) {
    entrada_ = e;
    dados.abreBoletim(e);
    // The boxes show the printed bulletin's own kind, whatever the list shows.
    marcaTipoAbate(dados.boletim().abate);
    rpt::Report& r = ImpressaoLayout::escolheLayout(e.codigoEmpresa) == LayoutBoletim::Portaria ? ppReport3 : ppReport1;
    r.title = tituloDaImpressao(Impresso::Boletim, dados.boletim());
    r.deviceType = QStringLiteral("Screen");
    return r;
}

rpt::Report& RelatoriosLayout::abreDemonstrativo(const EntradaLayout& e) {
    entrada_ = e;
    dados.abreDemonstrativo(e);
    ppReport2.title = tituloDaImpressao(Impresso::Demonstrativo, dados.boletim());
    ppReport2.deviceType = QStringLiteral("Screen");
    return ppReport2;
}

void RelatoriosLayout::defineMovimento(rpt::Report& r) {
    movimento_ = dados.movimento(entrada_);
    const Movimento& m = movimento_;
    defineVariavel(r, tb::kFigA, m.a);
    defineVariavel(r, tb::kFigDeste, m.desteEstado);
    defineVariavel(r, tb::kFigOutro, m.outroEstado);
    defineVariavel(r, tb::kFigB, m.b);
    defineVariavel(r, tb::kFigC, m.c);
    defineVariavel(r, tb::kFigAbates, m.abates);
    defineVariavel(r, tb::kFigEmPe, m.emPe);
    defineVariavel(r, tb::kFigSaida1, m.saida1);
    defineVariavel(r, tb::kFigSaida2, m.saida2);
    defineVariavel(r, tb::kFigD, m.d);
    defineVariavel(r, tb::kFigE, m.e);
}

void RelatoriosLayout::ppTitleBand2BeforePrint(rpt::Band&) { defineMovimento(ppReport1); }

void RelatoriosLayout::ppDetailBand7BeforePrint(rpt::Band&) { defineMovimento(ppReport3); }

void RelatoriosLayout::ppSummaryBand4BeforePrint(rpt::Band&) {
    const BoletimLido& b = dados.boletim();
    const QString data = fmt::formatDateTime(QStringLiteral("dd/mm/yyyy"), b.data);
    if (auto* v = ppReport2.find<rpt::Variable>(QStringLiteral("ppVariable208")))
        v->setValue(b.numeroAno);
    if (auto* v = ppReport2.find<rpt::Variable>(QStringLiteral("ppVariable209")))
        v->setValue(data);
    if (auto* v = ppReport2.find<rpt::Variable>(QStringLiteral("ppVariable10")))
        v->setValue(data);
}

// ---------------------------------------------------------------------------

QString entrega(const rpt::Document& doc, Saida saida, const QString& alvo) {
    switch (saida) {
    case Saida::Texto:
        return rpt::dumpText(doc);
    case Saida::Pdf:
        rpt::writePdf(doc, alvo);
        return {};
    case Saida::Impressora: {
        QPrinter printer(QPrinter::HighResolution);
        if (!alvo.isEmpty()) {
            if (QPrinterInfo::printerInfo(alvo).isNull())
                throw rpt::ReportError(QStringLiteral("Impressora \"%1\" não encontrada.").arg(alvo));
            printer.setPrinterName(alvo);
        } else if (!rpt::printersAvailable()) {
            throw rpt::ReportError(QStringLiteral("Nenhuma impressora instalada."));
        }
        rpt::printDocument(doc, printer);
        return {};
    }
    case Saida::Tela:
        break;
    }
    return {};
}

namespace {

// The preview window, owned by the caller's window and released when it closes.
// It lays the pages out once, as it opens: the reading ends there, not when the
// user closes the window (an open reading would keep other workstations'
// commits waiting on the file and hold the server's transaction open).
void mostra(rpt::Report& report, QWidget* parent, db::ReadSnapshot& leitura) {
    report.deviceType = QStringLiteral("Screen");
    const auto antes = report.afterPrint;
    report.afterPrint = [antes, &leitura](rpt::Report& r) {
        if (antes)
            antes(r);
        leitura.end();
    };
    struct Restaura {
        rpt::Report& r;
        std::function<void(rpt::Report&)> f;
        ~Restaura() { r.afterPrint = std::move(f); }
    } restaura{report, antes};
    TF_Preview preview(parent);
    preview.Execute(&report);
}

}  // namespace

// The staging commits first; then every query of the printout, up to its last
// page, reads one state of the database.
QString imprimeBoletim(RelatoriosLayout& r, const EntradaLayout& e, Saida saida, const QString& alvo) {
    r.dados.estagiaBoletim(e);
    db::ReadSnapshot leitura(QStringLiteral("Data_Base"));
    rpt::Report& rel = r.abreBoletim(e);
    if (saida == Saida::Tela) {
        mostra(rel, e.parent, leitura);
        return {};
    }
    return entrega(rel.generate(), saida, alvo);
}

QString imprimeDemonstrativo(RelatoriosLayout& r, const EntradaLayout& e, Saida saida, const QString& alvo) {
    r.dados.estagiaDemonstrativo(e);
    db::ReadSnapshot leitura(QStringLiteral("Data_Base"));
    rpt::Report& rel = r.abreDemonstrativo(e);
    if (saida == Saida::Tela) {
        mostra(rel, e.parent, leitura);
        return {};
    }
    return entrega(rel.generate(), saida, alvo);
}

}  // namespace boletim::print
