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

constexpr double kFolga = 0.05;

// What a slice of a table turns its totals into on a continuation band: the
// line pipeline whose rows the sums add, and the caption of the sums' row.
struct Transporte {
    rpt::Pipeline* linhas = nullptr;
    std::vector<std::pair<double, double>> colunas;  // columns (left, right) of the caption
};

// A running sum of a line field over the rows printed so far.
void somaCorrente(rpt::Band& band, const rpt::RectMM& box, const rpt::Font& fonte, rpt::Align al,
                  rpt::Pipeline* p, const QString& campo, const char* formato) {
    rpt::Variable& v = band.variable(QStringLiteral("TRANSPORTE_") + campo, box, fonte, al);
    v.displayFormat = QString::fromLatin1(formato);
    v.onCalc = [p, campo](rpt::Variable& var) { var.setValue(p->sumTo(campo, p->recNo())); };
}

// Places the elements, frames and rules of a table lying between de and ate
// on a band, moved up by de and down by dy; frames and rules crossing the
// edges are cut there (a cut frame keeps only its sides and the edges inside).
// With a Transporte, the totals fields become running sums of their line
// field and the "SOMAS" captions "TRANSPORTE". Figures become variables
// named after them.
void montaFaixa(rpt::Band& band, const tb::Banda& t, const Fontes& fontes, double de, double ate, double dy,
                const Transporte* tr) {
    const double d = dy - de;
    for (const tb::Moldura& m : t.molduras) {
        const double fim = m.top + m.height;
        if (fim < de - kFolga || m.top > ate + kFolga)
            continue;
        if (m.top >= de - kFolga && fim <= ate + kFolga) {
            rpt::Shape& s = band.shape({m.left, m.top + d, m.width, m.height},
                                       m.arredondada ? rpt::ShapeItem::RoundRect : rpt::ShapeItem::Rectangle);
            if (m.cinza)
                s.fill = QColor(192, 192, 192);
            continue;
        }
        const double a = std::max(m.top, de), b = std::min(fim, ate);
        band.vline(m.left, a + d, b + d);
        band.vline(m.left + m.width, a + d, b + d);
        if (m.top >= de - kFolga)
            band.hline(m.top + d, m.left, m.left + m.width);
        if (fim <= ate + kFolga)
            band.hline(fim + d, m.left, m.left + m.width);
    }
    for (const tb::Regua& r : t.reguas) {
        if (r.x1 == r.x2) {
            const double a = std::max(r.y1, de), b = std::min(r.y2, ate);
            if (b - a > kFolga)
                band.vline(r.x1, a + d, b + d, r.pontos);
        } else if (r.y1 >= de - kFolga && r.y1 <= ate + kFolga) {
            band.hline(r.y1 + d, r.x1, r.x2, r.pontos);
        }
    }
    for (const tb::Elemento& e : t.elementos) {
        if (e.top < de - kFolga || e.top >= ate - kFolga)
            continue;
        const rpt::RectMM box{e.left, e.top + d, e.width, e.height};
        const rpt::Font fonte{QStringLiteral("Arial"), double(e.pontos), e.negrito};
        const rpt::Align al = alinhamento(e.alinha);
        const QString conteudo = QString::fromUtf8(e.conteudo);
        if (tr && e.tipo == tb::Tipo::Rotulo && conteudo == QLatin1String("SOMAS")) {
            for (const auto& [l, r] : tr->colunas)
                if (e.left >= l - kFolga && e.left < r)
                    band.label(QStringLiteral("TRANSPORTE"), {l, box.top, r - l, box.height},
                               {QStringLiteral("Arial"), 7, true}, rpt::Align::Center);
            continue;
        }
        if (tr && e.tipo == tb::Tipo::Campo && conteudo.contains(QLatin1String("TOTAL_"))) {
            const QString campo = conteudo.mid(conteudo.indexOf(QLatin1String("TOTAL_")) + 6);
            somaCorrente(band, box, fonte, al, tr->linhas, campo, e.formato);
            continue;
        }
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

void monta(rpt::Band& band, const tb::Banda& t, const Fontes& fontes) {
    band.name = QString::fromLatin1(t.nome);
    montaFaixa(band, t, fontes, -1e6, 1e6, -1e6, nullptr);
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

// A line block of a band table across pages: its heading from cabeca down to
// the line area, its totals row from pe to fim.
struct Bloco {
    double cabeca, area, pe, fim;
    std::vector<std::pair<double, double>> colunas;  // columns of the "TRANSPORTE" caption
};

// Gives a line subreport its continuation bands, cut from its block's table:
// above the first row of every page it continues on, the heading again and a
// row "TRANSPORTE" with the sums of the rows before; under the last row of
// every page it breaks on, the totals row with those sums. The heading never
// stays on a page without the first row.
void continuacao(rpt::SubReport& sub, const tb::Banda& t, const Bloco& b, const Fontes& fontes, double alturaLinha) {
    rpt::Pipeline* p = sub.report().pipeline;
    const Transporte tr{p, b.colunas};
    sub.headingAbove = b.area - b.cabeca;
    rpt::Band& topo = sub.report().addBand(rpt::BandKind::PageHeader, b.area - b.cabeca + alturaLinha);
    topo.name = sub.name + QStringLiteral("Transporte");
    montaFaixa(topo, t, fontes, b.cabeca, b.area, 0, nullptr);
    // The row brought forward: the rules of the line area, the caption, the
    // sums at the places of the totals.
    const tb::Banda regras{t.nome, t.altura, {}, t.molduras, t.reguas};
    montaFaixa(topo, regras, fontes, b.area, b.area + alturaLinha, b.area - b.cabeca, nullptr);
    const double linha = b.area - b.cabeca;
    for (const auto& [l, r] : b.colunas)
        topo.label(QStringLiteral("TRANSPORTE"), {l, linha, r - l, alturaLinha}, {QStringLiteral("Arial"), 7, true},
                   rpt::Align::Center);
    for (const tb::Elemento& e : t.elementos) {
        const QString conteudo = QString::fromUtf8(e.conteudo);
        if (e.tipo != tb::Tipo::Campo || e.top < b.pe - kFolga || e.top >= b.fim || !conteudo.contains(QLatin1String("TOTAL_")))
            continue;
        somaCorrente(topo, {e.left, linha, e.width, std::min(e.height, alturaLinha)},
                     {QStringLiteral("Arial"), double(e.pontos), e.negrito}, alinhamento(e.alinha), p,
                     conteudo.mid(conteudo.indexOf(QLatin1String("TOTAL_")) + 6), e.formato);
    }
    rpt::Band& pe = sub.report().addBand(rpt::BandKind::PageFooter, b.fim - b.pe);
    pe.name = sub.name + QStringLiteral("ATransportar");
    montaFaixa(pe, t, fontes, b.pe, b.fim, 0, &tr);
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
        const std::vector<std::pair<double, double>> rotulos{{14.6, 33.1}, {139.2, 160.9}};
        continuacao(linhas(det, t::areaDETopo, t::areaDEAltura, largura, &ppBDE_Empresa, t::linhaDE, false),
                    t::detalhe, {0.0, t::areaDETopo, t::areaDETopo + t::areaDEAltura, 97.1, rotulos}, bdeEmpresa,
                    t::linhaDE.altura);
        continuacao(linhas(det, t::areaFETopo, t::areaFEAltura, largura, &ppBDE_OutraUF, t::linhaFE, false),
                    t::detalhe, {97.6, t::areaFETopo, t::areaFETopo + t::areaFEAltura, 203.4, rotulos}, bdeEmpresa,
                    t::linhaFE.altura);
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
        const std::vector<std::pair<double, double>> rotulos{{14.6, 43.9}};
        continuacao(linhas(det, t::areaDETopo, t::areaDEAltura, largura, &ppBDE_Empresa, t::linhaDE, true),
                    t::detalhe, {0.0, t::areaDETopo, t::areaDETopo + t::areaDEAltura, 91.5, rotulos}, bdeEmpresa,
                    t::linhaDE.altura);
        continuacao(linhas(det, t::areaFETopo, t::areaFEAltura, largura, &ppBDE_OutraUF, t::linhaFE, true),
                    t::detalhe, {92.3, t::areaFETopo, t::areaFETopo + t::areaFEAltura, 187.9, rotulos}, bdeEmpresa,
                    t::linhaFE.altura);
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
        // On every page the lines break on, "TOTAL OU TRANSPORTE" carries
        // their sum; the next page brings it forward over the município column.
        continuacao(linhas(det, t::linhasTopo, 132.3 - t::linhasTopo, r.page.printableWidth(),
                           &ppBDE_DemonstrativoCreditoICMS, t::linha, false),
                    t::detalhe, {0.0, t::linhasTopo, 132.3, 141.0, {{72.2, 106.4}}}, bde, t::linha.altura);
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
namespace {
using Abre = rpt::Report& (RelatoriosLayout::*)(const EntradaLayout&);
using Estagia = bool (ImpressaoLayout::*)(const EntradaLayout&);

QString imprime(RelatoriosLayout& r, Estagia estagia, Abre abre, const EntradaLayout& e, Saida saida,
                const QString& alvo) {
    (r.dados.*estagia)(e);
    db::ReadSnapshot leitura(QStringLiteral("Data_Base"));
    rpt::Report& rel = (r.*abre)(e);
    if (saida == Saida::Tela) {
        mostra(rel, e.parent, leitura);
        return {};
    }
    return entrega(rel.generate(), saida, alvo);
}

rpt::Document gera(RelatoriosLayout& r, Estagia estagia, Abre abre, const EntradaLayout& e) {
    (r.dados.*estagia)(e);
    db::ReadSnapshot leitura(QStringLiteral("Data_Base"));
    return (r.*abre)(e).generate();
}
}  // namespace

QString imprimeBoletim(RelatoriosLayout& r, const EntradaLayout& e, Saida saida, const QString& alvo) {
    return imprime(r, &ImpressaoLayout::estagiaBoletim, &RelatoriosLayout::abreBoletim, e, saida, alvo);
}

QString imprimeDemonstrativo(RelatoriosLayout& r, const EntradaLayout& e, Saida saida, const QString& alvo) {
    return imprime(r, &ImpressaoLayout::estagiaDemonstrativo, &RelatoriosLayout::abreDemonstrativo, e, saida, alvo);
}

rpt::Document geraBoletim(RelatoriosLayout& r, const EntradaLayout& e) {
    return gera(r, &ImpressaoLayout::estagiaBoletim, &RelatoriosLayout::abreBoletim, e);
}

rpt::Document geraDemonstrativo(RelatoriosLayout& r, const EntradaLayout& e) {
    return gera(r, &ImpressaoLayout::estagiaDemonstrativo, &RelatoriosLayout::abreDemonstrativo, e);
}

}  // namespace boletim::print
