// Demo plant generator. Deterministic: the same seed, days and end date give
// the same file. Everything goes through prepared statements inside the
// caller's transaction.

#include "hostdb/Demo.h"

#include "hostdb/Sql.h"

#include <sqlite3.h>

#include <QBuffer>
#include <QColor>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace hostdb {

namespace {

// Day zero of the stored dates, which are day counts: 1 January 1900 is 2 and 1 January 2018 is
// 43101.
const QDate kEpoch(1899, 12, 30);

// Gives the count as a double, the form in which dates are bound. The bulletin step goes the other
// way with kEpoch.addDays.
double dayOf(const QDate& d)
{
    return double(kEpoch.daysTo(d));
}

// Rounds to cents, halves away from zero. The small addend makes up for binary fractions: 1.005 *
// 100 comes out just under 100.5 and would round to 1.00, with it the result is 1.01. Working on
// the absolute value gives -1.005 the mirrored result, -1.01.
double round2(double v)
{
    const double r = std::round(std::abs(v) * 100.0 + 1e-7) / 100.0;
    return v < 0 ? -r : r;
}

// Portable deterministic random numbers (distributions of the standard
// library differ between implementations).
class Rng {
public:
    // One seed fixes the whole sequence, and every helper below draws from it through uniform().
    // Adding, removing or moving a single draw therefore changes all the data generated after it.
    explicit Rng(quint32 seed) : g_(seed) {}
    // The generator yields 0 to 2^32 - 1, so dividing by 2^32 gives a value from 0 up to but not
    // including 1. between() and pick() rely on that to stay within their ranges.
    double uniform() { return double(g_()) / 4294967296.0; }
    // Both ends are included: between(2, 6) scales by 5, cuts to 0 to 4 and adds 2. lo must not be
    // above hi.
    int between(int lo, int hi) { return lo + int(uniform() * (hi - lo + 1)); }
    double real(double lo, double hi) { return lo + uniform() * (hi - lo); }
    bool chance(double p) { return uniform() < p; }
    // The vector must not be empty. The reference points into the vector, so it holds only while
    // the vector is not resized.
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[size_t(uniform() * double(v.size()))]; }

private:
    std::mt19937 g_;
};

struct Estado {
    const char* uf;
    const char* nome;
};
const Estado kEstados[] = {
    {"AC", "ACRE"}, {"AL", "ALAGOAS"}, {"AM", "AMAZONAS"}, {"AP", "AMAPÁ"}, {"BA", "BAHIA"}, {"CE", "CEARÁ"},
    {"DF", "DISTRITO FEDERAL"}, {"ES", "ESPÍRITO SANTO"}, {"GO", "GOIÁS"}, {"MA", "MARANHÃO"},
    {"MG", "MINAS GERAIS"}, {"MS", "MATO GROSSO DO SUL"}, {"MT", "MATO GROSSO"}, {"PA", "PARÁ"},
    {"PB", "PARAÍBA"}, {"PE", "PERNAMBUCO"}, {"PI", "PIAUÍ"}, {"PR", "PARANÁ"}, {"RJ", "RIO DE JANEIRO"},
    {"RN", "RIO GRANDE DO NORTE"}, {"RO", "RONDÔNIA"}, {"RR", "RORAIMA"}, {"RS", "RIO GRANDE DO SUL"},
    {"SC", "SANTA CATARINA"}, {"SE", "SERGIPE"}, {"SP", "SÃO PAULO"}, {"TO", "TOCANTINS"},
};

struct Cidade {
    const char* nome;
    const char* uf;
    int cep;  // first postal code of the city
};
// The position matters: a city's id is its index plus one, both when the rows are inserted and
// when a company's city is looked up. Each state used here also needs a row in kOrigens, or farms
// there would be treated as lying in SP.
const Cidade kCidades[] = {
    {"PRESIDENTE PRUDENTE", "SP", 19010000}, {"ARAÇATUBA", "SP", 16010000}, {"BARRETOS", "SP", 14780000},
    {"LINS", "SP", 16400000}, {"SÃO JOSÉ DO RIO PRETO", "SP", 15010000}, {"ANDRADINA", "SP", 16900000},
    {"PRESIDENTE VENCESLAU", "SP", 19400000}, {"TUPÃ", "SP", 17600000}, {"MARÍLIA", "SP", 17500000},
    {"CAMPO GRANDE", "MS", 79002000}, {"TRÊS LAGOAS", "MS", 79600000}, {"NOVA ANDRADINA", "MS", 79750000},
    {"UBERABA", "MG", 38010000}, {"FRUTAL", "MG", 38200000}, {"RIO VERDE", "GO", 75901000},
    {"QUIRINÓPOLIS", "GO", 75860000}, {"CUIABÁ", "MT", 78005000}, {"BARRA DO GARÇAS", "MT", 78600000},
    {"UMUARAMA", "PR", 87501000}, {"PARANAVAÍ", "PR", 87701000},
};

// One kind of animal. The price is the base for the price list and for the order prices, the
// carcass weight the base for the lot weights.
struct Especie {
    int id;
    const char* nome;
    int grupo;
    const char* sexo;
    double pautaSP2018;  // fiscal price per head, Sao Paulo 2018
    double carcacaKg;    // average carcass weight
};
// Keep four species per group, group 1 first: the daily movement finds a species at (grupo - 1) *
// 4 plus 0 to 3. Ids also end up in the account numbers.
const Especie kEspecies[] = {
    {1, "BOI", 1, "M", 2550.00, 290}, {2, "NOVILHO PRECOCE", 1, "M", 2250.00, 270},
    {3, "VACA", 1, "F", 1820.00, 230}, {4, "NOVILHA PRECOCE", 1, "F", 1680.00, 215},
    {5, "BÚFALO", 2, "M", 2240.00, 280}, {6, "BÚFALO PRECOCE", 2, "M", 2100.00, 260},
    {7, "BÚFALA", 2, "F", 1820.00, 240}, {8, "BÚFALA PRECOCE", 2, "F", 1680.00, 225},
};

// Origin states of the cattle, the price list's discount on the producer's
// ICMS there, and a price factor against Sao Paulo.
struct Origem {
    const char* uf;
    // Only copied into the price list; the rates on the generated invoices do not use it.
    double desconto;
    // Applied to the species' base price for the price list and again for each order, so both show
    // the same value: BOI from MS is 2550.00 * 0.96 = 2448.00.
    double fatorPreco;
};
// SP has to stay first, as the movement starts from row 0 before it searches for the farm's state.
const Origem kOrigens[] = {
    {"SP", 0, 1.00}, {"MS", 10, 0.96}, {"MG", 0, 0.98}, {"GO", 5, 0.95}, {"MT", 10, 0.93}, {"PR", 0, 0.99},
};

// Names are put together at random from these lists, so two farmers may share one; their ids tell
// them apart.
const char* const kNomes[] = {"JOÃO", "JOSÉ", "ANTÔNIO", "FRANCISCO", "CARLOS", "PAULO", "PEDRO", "LUIZ",
                              "MARCOS", "GABRIEL", "RAFAEL", "MARIA", "ANA", "ANTÔNIA", "ADRIANA", "JULIANA",
                              "SEBASTIÃO", "GERALDO", "OSVALDO", "APARECIDA"};
const char* const kSobrenomes[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES",
                                   "PEREIRA", "LIMA", "GOMES", "RIBEIRO", "CARVALHO", "MARTINS", "ROCHA",
                                   "BARBOSA", "MOURA", "JUNQUEIRA", "PRADO", "QUEIROZ", "MENDONÇA"};
const char* const kFazendas[] = {"SANTA RITA", "SÃO JOSÉ", "BOA ESPERANÇA", "TRÊS IRMÃOS", "ÁGUA LIMPA",
                                 "SANTA MARIA", "BELA VISTA", "SÃO JOÃO", "PRIMAVERA", "SANTA HELENA",
                                 "PARAÍSO", "ESTRELA", "RIO BONITO", "CÓRREGO FUNDO", "BOM RETIRO"};

// A plant with its address, tax registrations and the settings that shape its demo data. The codes
// are repeated in the user table and in the starting invoice numbers of buildDemo, which must be
// kept in step.
struct Empresa {
    int codigo;
    const char* razao;
    const char* endereco;
    const char* numero;
    const char* cidade;
    const char* cep;
    const char* cnae;
    const char* cgc;
    const char* ie;
    double portariaCat, anoPortariaCat;
    double portariaBoletim;  // PORTARIA_BOLETIM_ABATE: 0 = full form, otherwise the ordinance form
    // The shares add up to 1 (0.55 + 0.35 + 0.10), so headPerDay is the total over the companies
    // before the daily variation.
    double participacao;     // share of the day's head
    bool contasCompletas;    // accounting set-up complete for every species
};
const Empresa kEmpresas[] = {
    {1, "FRIGORÍFICO BOA VISTA LTDA", "RODOVIA RAPOSO TAVARES KM 572", "S/N", "PRESIDENTE PRUDENTE", "19067000",
     "1011-2/01", "12.345.678/0001-90", "562.123.456.110", 60, 1994, 0, 0.55, true},
    {2, "FRIGORÍFICO VALE DO TIETÊ S.A.", "AVENIDA DOS FRIGORÍFICOS", "1200", "ARAÇATUBA", "16072000", "1011-2/01",
     "23.456.789/0001-01", "177.234.567.118", 102, 2015, 1, 0.35, true},
    {3, "ABATEDOURO RIO PRETO LTDA", "ESTRADA MUNICIPAL BRP 050", "800", "SÃO JOSÉ DO RIO PRETO", "15056000",
     "1011-2/01", "34.567.890/0001-12", "647.345.678.119", 60, 1994, 0, 0.10, false},
};

// A farmer as the movement needs him, kept in memory after his rows are written. bufalos fixes the
// species group of all his deliveries, regime lowers the rate of those from outside SP.
struct Produtor {
    int entidade;
    bool bufalos;
    bool regime;
    // Has at least one entry. The state points at static text in kOrigens or at a literal, so it
    // stays valid after the strings it was compared with are gone.
    std::vector<std::pair<int, const char*>> propriedades;  // id, UF
    // Number of the farmer's next invoice. It is advanced in the shared list, so his numbers run
    // on across orders, days and companies.
    double proximaNfp;
};

}  // namespace

// Draws a 240 by 96 picture in memory and returns it as PNG bytes. variant picks the colour and
// shortens the bars: for variant 2 the last bar is 120 - 50 - 10 = 60 wide.
QByteArray demoLogo(int variant)
{
    static const QColor colors[] = {QColor(0x1f, 0x4e, 0x79), QColor(0x8b, 0x1a, 0x1a), QColor(0x2e, 0x6b, 0x30)};
    // abs and the remainder keep the index within the three colours for negative or large
    // variants.
    const QColor c = colors[size_t(std::abs(variant)) % 3];
    QImage img(240, 96, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is saved.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 4, 232, 88), 14, 14);
        // A stylised head with horns.
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(28, 30, 40, 48));
        // The second moveTo starts a separate outline, so one path holds both horns. With no pen
        // set they are filled shapes only.
        QPainterPath horns;
        horns.moveTo(30, 40);
        horns.cubicTo(10, 30, 12, 12, 26, 14);
        horns.cubicTo(24, 26, 34, 32, 40, 34);
        horns.moveTo(66, 40);
        horns.cubicTo(86, 30, 84, 12, 70, 14);
        horns.cubicTo(72, 26, 62, 32, 56, 34);
        p.drawPath(horns);
        // Bars standing for the company's name.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(100, 24 + i * 18, 120 - i * 25 - variant * 5, 10), 4, 4);
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// Writes reference data first, then farmers, then the daily movement and last the bulletins, so
// that a row's parents exist before it. Ids are counted here instead of being taken from the
// database sequences, which is why the two sequences of the bulletins are set at the end.
void buildDemo(sqlite3* h, const DemoOptions& options)
{
    using sql::Stmt;
    // Shared by all later steps. The reference data draws nothing from it, so the first draw
    // belongs to the first farmer.
    Rng rng(options.seed);

    // --- reference data ------------------------------------------------------
    {
        Stmt s(h, QStringLiteral(R"(INSERT INTO "ZUVRA_MAT.ESTADO"("UF","DESCRICAO","CODIGO_REGIAO_UF") VALUES (?,?,?))"));
        for (const auto& e : kEstados) {
            // Region code of the slaughter bulletin: "DE" the plants' own state.
            s.bind(1, e.uf).bind(2, e.nome).bind(3, QString::fromLatin1(e.uf) == QLatin1String("SP") ? "DE" : "FE");
            s.run();
        }
    }
    // Collects the codes of the farm cities for placing farms later; the companies' own codes are
    // inserted but not added here.
    std::vector<std::pair<QString, QString>> ceps;  // cep, uf
    {
        Stmt c(h, QStringLiteral(R"(INSERT INTO "ZUVRA_FIN.CIDADE"("ID_CIDADE","DESCRICAO","UF") VALUES (?,?,?))"));
        Stmt p(h, QStringLiteral(R"(INSERT INTO "ZUVRA_FIN.CEP"("CEP","CODIGO_CIDADE","LOGRADOURO") VALUES (?,?,?))"));
        int id = 0;
        for (const auto& ci : kCidades) {
            c.bind(1, ++id).bind(2, QString::fromUtf8(ci.nome)).bind(3, ci.uf);
            c.run();
            // Three codes per city, ten apart: 19010000, 19010010 and 19010020 for the first one.
            // The first is the rural zone, the others are numbered side roads.
            for (int k = 0; k < 3; ++k) {
                const QString cep = QStringLiteral("%1").arg(ci.cep + k * 10, 8, 10, QLatin1Char('0'));
                p.bind(1, cep).bind(2, id).bind(3, k == 0 ? QStringLiteral("ZONA RURAL") : QStringLiteral("ESTRADA VICINAL %1").arg(k));
                p.run();
                ceps.push_back({cep, QString::fromLatin1(ci.uf)});
            }
        }
        // Postal codes of the companies' addresses.
        for (const auto& e : kEmpresas) {
            // Found by name: ARAÇATUBA is the second row and gets 2. A company city missing from
            // kCidades would leave 0, an id no city has.
            int cityId = 0;
            for (size_t i = 0; i < std::size(kCidades); ++i)
                if (QString::fromUtf8(kCidades[i].nome) == QString::fromUtf8(e.cidade))
                    cityId = int(i) + 1;
            p.bind(1, e.cep).bind(2, cityId).bind(3, QString::fromUtf8(e.endereco));
            p.run();
        }
    }
    {
        // The two ids are the grupo values in kEspecies, and the movement derives them from a
        // farmer's bufalos flag.
        Stmt g(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.GRUPO_ESPECIE"("ID_GRUPO_ESPECIE","DESCRICAO") VALUES (?,?))"));
        g.bind(1, 1).bind(2, "BOVINOS");
        g.run();
        g.bind(1, 2).bind(2, "BUBALINOS");
        g.run();
        Stmt e(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ESPECIE_GADO"("ID_ESPECIE_GADO","DESCRICAO","ID_GRUPO_ESPECIE","SEXO") VALUES (?,?,?,?))"));
        for (const auto& es : kEspecies) {
            e.bind(1, es.id).bind(2, QString::fromUtf8(es.nome)).bind(3, es.grupo).bind(4, es.sexo);
            e.run();
        }
        Stmt p(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.PAUTA_COMPRA_GADO"("ID_ESPECIE_GADO","UF","VALOR_PAUTA","DESCONTO_ICMS") VALUES (?,?,?,?))"));
        for (const auto& es : kEspecies)
            for (const auto& o : kOrigens) {
                // One price for each pair of species and origin state. The movement repeats this
                // formula, so a change here has to be made there as well.
                p.bind(1, es.id).bind(2, o.uf).bind(3, round2(es.pautaSP2018 * o.fatorPreco)).bind(4, o.desconto);
                p.run();
            }
    }
    {
        // The state is a literal in the statement, so the parameters shift by one after the city:
        // number 6 is CEP, not UF.
        Stmt e(h, QStringLiteral(R"(INSERT INTO "ZUVRA_FIS.EMPRESA"("CODIGO_EMPRESA","RAZAO_SOCIAL","ENDERECO","NUMERO",
            "CIDADE","UF","CEP","CAE","CNAE","CGC","INSCRICAO_ESTADUAL","PORTARIA_CAT","ANO_PORTARIA_CAT","LOGOTIPO")
            VALUES (?,?,?,?,?,'SP',?,?,?,?,?,?,?,?))"));
        Stmt p(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.PARAMETROS"("CODIGO_EMPRESA","PORTARIA_BOLETIM_ABATE",
            "BOLETIM_ABATE_PORTARIA_CAT","BOLETIM_ABATE_PORTARIA_CAT_ANO","CTB_ONLINE") VALUES (?,?,?,?,1))"));
        Stmt c(h, QStringLiteral(R"(INSERT INTO "ZUVRA_FIS.CONTA_CONTABIL_ESPECIE"("CODIGO_EMPRESA","ID_ESPECIE_GADO",
            "CONTA_DEBITO","CONTA_CREDITO") VALUES (?,?,?,?))"));
        // Numbers the companies from 0 in table order, which gives each of the three a logo of
        // another colour.
        int variant = 0;
        for (const auto& em : kEmpresas) {
            e.bind(1, em.codigo).bind(2, QString::fromUtf8(em.razao)).bind(3, QString::fromUtf8(em.endereco))
                .bind(4, em.numero).bind(5, QString::fromUtf8(em.cidade)).bind(6, em.cep).bind(7, "151").bind(8, em.cnae)
                .bind(9, em.cgc).bind(10, em.ie).bind(11, em.portariaCat).bind(12, em.anoPortariaCat)
                .bind(13, demoLogo(variant++));
            e.run();
            p.bind(1, em.codigo).bind(2, em.portariaBoletim);
            // Only a company on the ordinance form gets the number and year, here company 2. The
            // others need explicit nulls, because SQLite keeps earlier bindings when a statement
            // is run again.
            if (em.portariaBoletim != 0)
                p.bind(3, 102.0).bind(4, 2015.0);
            else
                p.bindNull(3).bindNull(4);
            p.run();
            for (const auto& es : kEspecies) {
                // The small plant never finished its set-up for buffalo: its
                // postings of buffalo fail (the accounting inconsistency path).
                if (!em.contasCompletas && es.grupo == 2)
                    continue;
                // The species id fills the last three digits: species 5 is debited to 1.1.4.01.005
                // and credited to 2.1.1.03.005, the same in every company that has the row.
                c.bind(1, em.codigo).bind(2, es.id).bind(3, QStringLiteral("1.1.4.01.%1").arg(es.id, 3, 10, QLatin1Char('0')))
                    .bind(4, QStringLiteral("2.1.1.03.%1").arg(es.id, 3, 10, QLatin1Char('0')));
                c.run();
            }
        }
    }
    {
        struct U {
            const char* user;
            const char* nome;
            // These are refusals, as in the table: 1 takes the right away, 0 leaves it.
            int noIns, noUpd, noDel;
            std::vector<int> empresas;
        };
        // Three levels to try the module with: ADMIN may do everything in all companies, FISCAL
        // may not delete and sees companies 1 and 2, CONSULTA only reads company 1.
        const std::vector<U> users = {
            {"ADMIN", "ADMINISTRADOR DO SISTEMA", 0, 0, 0, {1, 2, 3}},
            {"FISCAL", "ANALISTA FISCAL", 0, 0, 1, {1, 2}},
            {"CONSULTA", "USUÁRIO DE CONSULTA", 1, 1, 1, {1}},
        };
        Stmt u(h, QStringLiteral(R"(INSERT INTO "ZUVRA.USUARIO"("USUARIO","NOME","ATIVO") VALUES (?,?,1))"));
        Stmt p(h, QStringLiteral(R"(INSERT INTO "ZUVRA.PERMISSAO_USUARIO"("USUARIO","PROGRAMA","NO_INSERT","NO_UPDATE","NO_DELETE") VALUES (?,3287,?,?,?))"));
        Stmt g(h, QStringLiteral(R"(INSERT INTO "ZUVRA.USUARIO_EMPRESA"("USUARIO","CODIGO_EMPRESA") VALUES (?,?))"));
        for (const auto& x : users) {
            u.bind(1, x.user).bind(2, QString::fromUtf8(x.nome));
            u.run();
            p.bind(1, x.user).bind(2, x.noIns).bind(3, x.noUpd).bind(4, x.noDel);
            p.run();
            for (int e : x.empresas) {
                g.bind(1, x.user).bind(2, e);
                g.run();
            }
        }
    }

    // --- farmers and their farms -------------------------------------------
    std::vector<Produtor> produtores;
    {
        Stmt ent(h, QStringLiteral(R"(INSERT INTO "ZUVRA_VEN.ENTIDADE"("ID_ENTIDADE","NOME","CPF_CNPJ","INSCRICAO_ESTADUAL","REGIME_ESPECIAL") VALUES (?,?,?,?,?))"));
        Stmt forn(h, QStringLiteral(R"(INSERT INTO "ZUVRA_MAT.FORNECEDOR"("CODIGO_FORNECEDOR","ID_ENTIDADE") VALUES (?,?))"));
        Stmt prop(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.PROPRIEDADE_RURAL"("ID_PROPRIEDADE_RURAL","NOME","ID_ENTIDADE","CEP","INSCRICAO_ESTADUAL") VALUES (?,?,?,?,?))"));
        // Splits the codes by side of the state border. Both lists must end up with entries, since
        // pick() needs them; kCidades gives 27 codes in SP and 33 outside.
        std::vector<std::pair<QString, QString>> cepsSP, cepsFora;
        for (const auto& c : ceps)
            (c.second == QLatin1String("SP") ? cepsSP : cepsFora).push_back(c);
        int propId = 0;
        for (int i = 1; i <= 240; ++i) {
            Produtor p;
            p.entidade = i;
            // About 29 of the 240 farmers keep buffalo and about 24 have the special regime. The
            // choice is made once per farmer and holds for all his deliveries.
            p.bufalos = rng.chance(0.12);
            p.regime = rng.chance(0.10);
            p.proximaNfp = rng.between(100, 900);
            const QString nome = QString::fromUtf8(kNomes[rng.between(0, int(std::size(kNomes)) - 1)]) + QLatin1Char(' ')
                                 + QString::fromUtf8(kSobrenomes[rng.between(0, int(std::size(kSobrenomes)) - 1)])
                                 + QLatin1Char(' ')
                                 + QString::fromUtf8(kSobrenomes[rng.between(0, int(std::size(kSobrenomes)) - 1)]);
            // Only the shape of the number is produced; the last two digits are drawn like the
            // others and not computed from them.
            const QString cpf = QStringLiteral("%1.%2.%3-%4")
                                    .arg(rng.between(100, 999))
                                    .arg(rng.between(100, 999))
                                    .arg(rng.between(100, 999))
                                    .arg(rng.between(10, 99));
            ent.bind(1, i).bind(2, nome).bind(3, cpf).bind(4, QString::number(rng.between(100000000, 999999999)))
                .bind(5, p.regime ? 1 : 0);
            ent.run();
            // Entity and supplier share the number, which lets the entry invoices below use the
            // entity id as supplier code.
            forn.bind(1, i).bind(2, i);
            forn.run();
            // Decided per farmer, not per farm: a farmer with two farms has both in SP or both
            // outside, though outside they may lie in different states.
            const bool fora = rng.chance(0.30);
            const int nProps = rng.chance(0.25) ? 2 : 1;
            for (int k = 0; k < nProps; ++k) {
                const auto& c = fora ? rng.pick(cepsFora) : rng.pick(cepsSP);
                prop.bind(1, ++propId)
                    .bind(2, QStringLiteral("FAZENDA ") + QString::fromUtf8(kFazendas[rng.between(0, int(std::size(kFazendas)) - 1)]))
                    .bind(3, i).bind(4, c.first).bind(5, QString::number(rng.between(100000000, 999999999)));
                prop.run();
                // UF pointer into the static table of origins.
                const char* uf = "SP";
                for (const auto& o : kOrigens)
                    if (c.second == QLatin1String(o.uf))
                        uf = o.uf;
                p.propriedades.push_back({propId, uf});
            }
            produtores.push_back(std::move(p));
        }
    }

    // With no days the database keeps its reference data and farmers. Leaving before the sequences
    // are set does no harm, as no bulletin id has been used.
    if (options.days <= 0)
        return;

    // --- daily movement -------------------------------------------------------
    Stmt insOc(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ORDEM_COMPRA_GADO"("ID_ORDEM_COMPRA_GADO","CODIGO_EMPRESA","DATA_ORDEM","DATA_ABATE","TIPO_ABATE","ID_ENTIDADE","ID_PROPRIEDADE_RURAL") VALUES (?,?,?,?,?,?,?))"));
    // The statements are prepared once ahead of the loops and reused for each row, which spares
    // parsing the SQL thousands of times.
    Stmt insIoc(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO"("ID_ITEM_ORDEM_COMPRA_GADO","ID_ORDEM_COMPRA_GADO","ID_ESPECIE_GADO","QUANTIDADE","VALOR_UNITARIO","VALOR_PAUTA") VALUES (?,?,?,?,?,?))"));
    Stmt insRg(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.RECEBIMENTO_GADO"("ID_RECEBIMENTO_GADO","ID_ORDEM_COMPRA_GADO","DATA_RECEBIMENTO","QUANTIDADE") VALUES (?,?,?,?))"));
    Stmt insNfp(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.NOTA_FISCAL_PRODUTOR"("ID_NOTA_FISCAL_PRODUTOR","ID_ORDEM_COMPRA_GADO","ID_ENTIDADE","ID_PROPRIEDADE_RURAL","NUMERO_NOTA_FISCAL_PRODUTOR","SERIE","DATA_EMISSAO","ALIQUOTA_ICMS","VALOR_TOTAL") VALUES (?,?,?,?,?,?,?,?,?))"));
    Stmt insInfp(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR"("ID_ITEM_NOTA_FISCAL_PRODUTOR","ID_NOTA_FISCAL_PRODUTOR","ID_ESPECIE_GADO","QUANTIDADE","VALOR") VALUES (?,?,?,?,?))"));
    Stmt insLote(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.LOTE_ABATE"("ID_LOTE_ABATE","ID_ORDEM_COMPRA_GADO","NUMERO_LOTE","DATA_ABATE") VALUES (?,?,?,?))"));
    Stmt insLap(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.LOTE_ABATE_PRECO"("ID_LOTE_ABATE_PRECO","ID_LOTE_ABATE","ID_ESPECIE_GADO_NOTA","QUANTIDADE","PESO","PRECO_ARROBA") VALUES (?,?,?,?,?,?))"));
    Stmt insAc(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ACERTO"("ID_ACERTO","ID_ORDEM_COMPRA_GADO","DATA_ACERTO","VALOR_BRUTO","ICMS_ORIGEM","DATA_ICMS","ESPECIE_ICMS","SERIE_ICMS","DOCUMENTO_ICMS","CIDADE_ICMS","CANCELADO") VALUES (?,?,?,?,?,?,?,?,?,?,0))"));
    Stmt insAl(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ACERTO_LOTE"("ID_ACERTO","ID_LOTE_ABATE") VALUES (?,?))"));
    // The series is a literal, so parameter 4 is the issue date; the last parameter marks a
    // complement invoice with 1.
    Stmt insNe(h, QStringLiteral(R"(INSERT INTO "ZUVRA_MAT.NOTA_ENTRADA"("SEQUENCIAL_NOTA_ENTRADA","CODIGO_EMPRESA","NOTA_ENTRADA","SERIE","DATA_EMISSAO","CODIGO_FORNECEDOR","ID_PROPRIEDADE_RURAL","ALIQUOTA_ICMS","VALOR_TOTAL","COMPLEMENTO") VALUES (?,?,?,'1',?,?,?,?,?,?))"));
    Stmt insIt(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ITEM_ESPECIE_NOTA"("ID_ITEM_ESPECIE_NOTA","SEQUENCIAL_NOTA_ENTRADA","ID_ESPECIE_GADO","QUANTIDADE","VALOR_UNITARIO","ALIQUOTA_ICMS","VALOR_TOTAL") VALUES (?,?,?,?,?,?,?))"));
    Stmt insAnf(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ACERTO_NOTA_FISCAL"("ID_ACERTO","SEQUENCIAL_NOTA_ENTRADA","TIPO_NOTA") VALUES (?,?,?))"));
    Stmt insTrib(h, QStringLiteral(R"(INSERT INTO "ZUVRA_MAT.TRIBUTACAO_ENTRADA"("SEQUENCIAL_NOTA_ENTRADA","CODIGO_TIPO_IMPOSTO","BASE_CALCULO","ALIQUOTA","IMPOSTO_CREDITADO") VALUES (?,1,?,?,?))"));
    // The grouping flag is a literal between the group and the kind, so the kind is parameter 7.
    Stmt insBol(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.BOLETIM_ABATE"("ID_BOLETIM_ABATE","CODIGO_EMPRESA","DATA","NUMERO","ANO","ID_GRUPO_ESPECIE","AGRUPADO_GRUPO_ESPECIE","TIPO_ABATE","SALDO_PROXIMO_BOLETIM","OBSERVACAO") VALUES (?,?,?,?,?,?,1,?,?,?))"));
    Stmt insCert(h, QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO"("ID_BOLETIM_ABATE_CERTIFICADO","ID_BOLETIM_ABATE","TIPO","NUMERO_CERTIFICADO","UF","VALOR_CREDITO") VALUES (?,?,?,?,?,?))"));

    // Last id given out per table; the increment comes before use, so the first id is 1.
    qint64 idOc = 0, idIoc = 0, idRg = 0, idNfp = 0, idInfp = 0, idLote = 0, idLap = 0, idAc = 0, idNe = 0, idIt = 0,
           idBol = 0, idCert = 0;
    // Last invoice number used per company: the first invoice of company 1 becomes 15001. Ordinary
    // and complement invoices take numbers from the same count.
    std::map<int, qint64> notaEntrada = {{1, 15000}, {2, 42000}, {3, 3100}};

    // Without a valid end date the data ends today, so the same seed gives other dates tomorrow.
    const QDate end = options.endDate.isValid() ? options.endDate : QDate::currentDate();
    // The end day is one of the days: 1 gives a start equal to the end, 60 a start 59 days before
    // it.
    const QDate start = end.addDays(-(options.days - 1));

    // Movement per company, kind, day and group: entries (by slaughter day)
    // and slaughtered head (by the entry invoice's day).
    struct Mov {
        double entradas = 0, abatidos = 0;
    };
    // Missing keys start at zero, so a day with only late invoices still gets an entry. The
    // bulletins are built from these totals alone, without reading the inserted rows back.
    std::map<std::tuple<int, QChar, qint64, int>, Mov> mov;

    for (QDate d = start; d <= end; d = d.addDays(1)) {
        if (d.dayOfWeek() == 7)
            continue;  // no slaughter on Sundays
        const double day = dayOf(d);
        for (const auto& em : kEmpresas) {
            // Head still to be bought for this company and day. With headPerDay 400, company 1
            // aims at 220 and gets between 187 and 253, half of that on a Saturday.
            double meta = options.headPerDay * em.participacao * rng.real(0.85, 1.15);
            if (d.dayOfWeek() == 6)
                meta *= 0.5;
            // Lot numbers start again at 1 for each company and day.
            int lote = 0;
            // Each pass is one complete purchase: order, receipt, producer invoices, lot,
            // settlement and entry invoice.
            while (meta > 0) {
                const Produtor& prod = rng.pick(produtores);
                const auto& propriedade = prod.propriedades[size_t(rng.between(0, int(prod.propriedades.size()) - 1))];
                const QString ufOrigem = QString::fromLatin1(propriedade.second);
                // Follows the farm's state, not the farmer; it decides the rate, the origin tax
                // and whether a complement invoice is possible.
                const bool fora = ufOrigem != QLatin1String("SP");
                const Origem* origem = &kOrigens[0];
                for (const auto& o : kOrigens)
                    if (ufOrigem == QLatin1String(o.uf))
                        origem = &o;
                const QChar tipo = rng.chance(0.12) ? QLatin1Char('T') : QLatin1Char('P');
                const int grupo = prod.bufalos ? 2 : 1;
                // One or two species of the farmer's group.
                std::vector<std::pair<const Especie*, int>> itens;
                // Index into kEspecies: for group 2 and a draw of 1 it is 5, BÚFALO PRECOCE.
                const int first = (grupo - 1) * 4 + rng.between(0, 3);
                // The day's remainder caps the lot. With 5.3 head left the cap is 6, so 6 are
                // bought, meta falls to -0.7 and the loop ends. At least one head is bought, so
                // the loop always moves on.
                const int total = std::min(rng.between(12, 36), std::max(1, int(std::ceil(meta))));
                if (total >= 8 && rng.chance(0.4)) {
                    int second = (grupo - 1) * 4 + rng.between(0, 3);
                    // Two items of one species are avoided by taking the next one in the group,
                    // wrapping at its end: if both draws give 7, the second becomes 4 + (3 + 1) %
                    // 4 = 4.
                    if (second == first)
                        second = (grupo - 1) * 4 + (first - (grupo - 1) * 4 + 1) % 4;
                    // The first species gets between half and three quarters: of 20 head 10 to 15,
                    // leaving 5 to 10. The second is never empty, as a split needs at least 8
                    // head.
                    const int q1 = total / 2 + rng.between(0, total / 4);
                    itens.push_back({&kEspecies[first], q1});
                    itens.push_back({&kEspecies[second], total - q1});
                } else {
                    itens.push_back({&kEspecies[first], total});
                }
                meta -= total;
                // Rates: 18 % inside Sao Paulo, 12 % from other states, 7 % for a
                // farmer under special regime outside the state.
                const double aliquota = !fora ? 18.0 : (prod.regime ? 7.0 : 12.0);

                const qint64 oc = ++idOc;
                // The order is dated 2 to 6 days before the slaughter and the receipt one day
                // before, so cattle are received after they were ordered.
                insOc.bind(1, oc).bind(2, em.codigo).bind(3, day - rng.between(2, 6)).bind(4, day).bind(5, QString(tipo))
                    .bind(6, prod.entidade).bind(7, propriedade.first);
                insOc.run();
                std::vector<double> precos;
                double valorBruto = 0;
                for (const auto& [es, q] : itens) {
                    const double pauta = round2(es->pautaSP2018 * origem->fatorPreco);
                    // The agreed price lies between 92 and 112 percent of the list price. precos
                    // runs parallel to itens, and later steps find a price by the same index.
                    const double preco = round2(pauta * rng.real(0.92, 1.12));
                    precos.push_back(preco);
                    // Summed from rounded lines, the same product that the entry invoice items
                    // store, so the invoice total equals the sum of its items.
                    valorBruto += round2(preco * q);
                    insIoc.bind(1, ++idIoc).bind(2, oc).bind(3, es->id).bind(4, q).bind(5, preco).bind(6, pauta);
                    insIoc.run();
                }
                insRg.bind(1, ++idRg).bind(2, oc).bind(3, day - 1).bind(4, total);
                insRg.run();
                // Producer invoices: one per species, sometimes one species split in two.
                Produtor& mp = const_cast<Produtor&>(prod);
                // Stays zero for purchases inside SP.
                double icmsOrigem = 0;
                for (size_t k = 0; k < itens.size(); ++k) {
                    const auto& [es, q] = itens[k];
                    const int partes = (q >= 20 && rng.chance(0.3)) ? 2 : 1;
                    int resto = q;
                    for (int pt = 0; pt < partes; ++pt) {
                        // The last part takes what is left, so an odd count loses nothing: 25 head
                        // become 12 and 13.
                        const int qq = pt + 1 == partes ? resto : q / 2;
                        resto -= qq;
                        const double valor = round2(precos[k] * qq);
                        const qint64 nfp = ++idNfp;
                        insNfp.bind(1, nfp).bind(2, oc).bind(3, prod.entidade).bind(4, propriedade.first)
                            .bind(5, mp.proximaNfp++).bind(6, "1").bind(7, day - rng.between(1, 3)).bind(8, aliquota)
                            .bind(9, valor);
                        insNfp.run();
                        insInfp.bind(1, ++idInfp).bind(2, nfp).bind(3, es->id).bind(4, qq).bind(5, valor);
                        insInfp.run();
                        // The tax is rounded per invoice and then added, so the settlement agrees
                        // with the single invoices: 10000.00 at 12 percent adds 1200.00.
                        if (fora)
                            icmsOrigem += round2(valor * aliquota / 100.0);
                    }
                }
                // Entries count on the slaughter day, even when the invoice comes later.
                mov[{em.codigo, tipo, qint64(day), grupo}].entradas += total;
                // Slaughter lot, settlement and the plant's entry invoice.
                const qint64 lt = ++idLote;
                insLote.bind(1, lt).bind(2, oc).bind(3, ++lote).bind(4, day);
                insLote.run();
                for (const auto& [es, q] : itens) {
                    // Weight varies by a tenth around the average: 10 BOI at 290 kg give 2610 to
                    // 3190 kg. The price per arroba bound below is drawn on its own and is not
                    // derived from the price per head.
                    const double peso = round2(q * es->carcacaKg * rng.real(0.9, 1.1));
                    insLap.bind(1, ++idLap).bind(2, lt).bind(3, es->id).bind(4, q).bind(5, peso)
                        .bind(6, round2(rng.real(140, 165)));
                    insLap.run();
                }
                const qint64 ac = ++idAc;
                insAc.bind(1, ac).bind(2, oc).bind(3, day).bind(4, round2(valorBruto)).bind(5, icmsOrigem);
                // About two in five purchases from other states carry a tax payment document,
                // dated the day before the slaughter.
                if (fora && rng.chance(0.4)) {
                    int cityIdx = 0;
                    // The search does not stop at the first match, so the last city listed for the
                    // state is used, NOVA ANDRADINA for MS.
                    for (size_t i = 0; i < std::size(kCidades); ++i)
                        if (QString::fromLatin1(kCidades[i].uf) == ufOrigem)
                            cityIdx = int(i);
                    // The document number joins a six-digit and a four-digit part into ten digits,
                    // which needs 64 bits: 999999 * 10000 is beyond a 32-bit int.
                    insAc.bind(6, day - 1).bind(7, "GNRE").bind(8, "U")
                        .bind(9, QString::number(qint64(rng.between(100000, 999999)) * 10000 + rng.between(0, 9999)))
                        .bind(10, QString::fromUtf8(kCidades[cityIdx].nome));
                } else {
                    // Clears the document of an earlier settlement, which would otherwise stay
                    // bound and be stored again.
                    insAc.bindNull(6).bindNull(7).bindNull(8).bindNull(9).bindNull(10);
                }
                insAc.run();
                insAl.bind(1, ac).bind(2, lt);
                insAl.run();
                // Most entry invoices are issued on the slaughter day, some the next
                // day (the head waits in the balance carried to the next bulletin).
                QDate emissao = d;
                // A late invoice moves to the next day, past a Sunday to Monday. If that is beyond
                // the period it returns to the slaughter day: with a period ending on Sunday,
                // Saturday's invoice would reach Monday and goes back to Saturday.
                if (d < end && rng.chance(0.08)) {
                    emissao = d.addDays(1);
                    if (emissao.dayOfWeek() == 7)
                        emissao = emissao.addDays(1);
                    if (emissao > end)
                        emissao = d;
                }
                const qint64 ne = ++idNe;
                insNe.bind(1, ne).bind(2, em.codigo).bind(3, ++notaEntrada[em.codigo]).bind(4, dayOf(emissao))
                    .bind(5, prod.entidade).bind(6, propriedade.first).bind(7, aliquota).bind(8, round2(valorBruto))
                    .bind(9, 0);
                insNe.run();
                for (size_t k = 0; k < itens.size(); ++k) {
                    const auto& [es, q] = itens[k];
                    insIt.bind(1, ++idIt).bind(2, ne).bind(3, es->id).bind(4, q).bind(5, precos[k]).bind(6, aliquota)
                        .bind(7, round2(precos[k] * q));
                    insIt.run();
                }
                insAnf.bind(1, ac).bind(2, ne).bind(3, "N");
                insAnf.run();
                // Counted on the invoice's day, unlike the entries. For 20 head slaughtered on
                // Friday and invoiced on Saturday, Friday's balance is 20 higher and Saturday's
                // falls by 20 again.
                mov[{em.codigo, tipo, qint64(dayOf(emissao)), grupo}].abatidos += total;
                // Now and then a complement invoice for a price difference of an
                // other-state purchase, with its ICMS credit.
                if (fora && rng.chance(0.03)) {
                    // Between 1 and 4 percent of the purchase value. A base of 500.00 at 12
                    // percent gives a credit of 60.00. No items are written and no head is
                    // counted, since no further cattle arrived.
                    const double base = round2(valorBruto * rng.real(0.01, 0.04));
                    const qint64 nc = ++idNe;
                    insNe.bind(1, nc).bind(2, em.codigo).bind(3, ++notaEntrada[em.codigo]).bind(4, dayOf(emissao))
                        .bind(5, prod.entidade).bind(6, propriedade.first).bind(7, aliquota).bind(8, base).bind(9, 1);
                    insNe.run();
                    insTrib.bind(1, nc).bind(2, base).bind(3, aliquota).bind(4, round2(base * aliquota / 100.0));
                    insTrib.run();
                    insAnf.bind(1, ac).bind(2, nc).bind(3, "C");
                    insAnf.run();
                }
            }
        }
    }

    // --- bulletins, as the generation would have made them (grouped) --------
    // One chain per company, kind and species group: numbers from 1 each
    // year, each bulletin's carried balance is its predecessor's plus the
    // day's entries less the day's slaughter; the balance goes on across the
    // year's end (the first bulletin of a year carries the last one's of the
    // year before). The last day is left to generate.
    using Cadeia = std::tuple<int, QChar, int, int>;  // company, kind, group, year
    using Saldo = std::tuple<int, QChar, int>;        // company, kind, group
    std::map<Cadeia, double> numeros;
    std::map<Saldo, double> saldos;
    const qint64 ultimo = qint64(dayOf(end));
    // Iterate by day so that numbers follow the calendar.
    std::map<qint64, std::vector<std::tuple<int, QChar, int, Mov>>> porDia;
    // The totals are ordered by company first, so they are regrouped by day before numbers are
    // given.
    for (const auto& [key, m] : mov) {
        const auto& [emp, tipo, day, grupo] = key;
        porDia[day].push_back({emp, tipo, grupo, m});
    }
    for (auto& [day, lista] : porDia) {
        if (day >= ultimo)
            continue;
        // The order within a day decides which bulletin gets which id and which random draws, so
        // it has to be fixed.
        std::sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) {
            return std::make_tuple(std::get<0>(a), std::get<1>(a).unicode(), std::get<2>(a))
                   < std::make_tuple(std::get<0>(b), std::get<1>(b).unicode(), std::get<2>(b));
        });
        const QDate d = kEpoch.addDays(day);
        for (const auto& [emp, tipo, grupo, m] : lista) {
            const Cadeia cadeia{emp, tipo, grupo, d.year()};
            // A reference, so the new balance is kept for the chain's next bulletin; a chain
            // without one starts at zero.
            auto& saldo = saldos[Saldo{emp, tipo, grupo}];
            // From zero, 120 entries less 100 slaughtered leave 20; 90 less 110 on the next day
            // bring it back to 0. It does not go negative, because head are invoiced on their
            // slaughter day or later.
            saldo = saldo + m.entradas - m.abatidos;
            auto& numero = numeros[cadeia];
            const qint64 bol = ++idBol;
            insBol.bind(1, bol).bind(2, emp).bind(3, double(day)).bind(4, ++numero).bind(5, d.year()).bind(6, grupo)
                .bind(7, QString(tipo)).bind(8, saldo);
            if (rng.chance(0.02))
                insBol.bind(9, QStringLiteral("Abate acompanhado pelo Serviço de Inspeção Federal. Sem ocorrências."));
            else
                insBol.bindNull(9);
            insBol.run();
            // The two kinds of certificate are drawn separately, so a bulletin may have both, one
            // or none. They share one id count.
            if (rng.chance(0.10)) {
                insCert.bind(1, ++idCert).bind(2, bol).bind(3, 1)
                    .bind(4, QStringLiteral("%1").arg(rng.between(10000, 99999))).bind(5, "SP")
                    .bind(6, round2(rng.real(800, 9000)));
                insCert.run();
            }
            // Now and then a certificate of credit for the tax ledger.
            if (rng.chance(0.05)) {
                insCert.bind(1, ++idCert).bind(2, bol).bind(3, 0)
                    .bind(4, QStringLiteral("%1").arg(rng.between(10000, 99999))).bind(5, "MS")
                    .bind(6, round2(rng.real(300, 4000)));
                insCert.run();
            }
        }
    }

    // Sets each sequence to the last id used above, so that ids the module takes from it do not
    // clash with the demo rows. The count is 0 when no bulletin was made, as with a single day of
    // data.
    Stmt seq(h, QStringLiteral(R"(UPDATE "ORA_SEQUENCES" SET "LAST_VALUE" = ? WHERE "NAME" = ?)"));
    seq.bind(1, idBol).bind(2, "ZUVRA_PEC.SQ_BOLETIM_ABATE");
    seq.run();
    seq.bind(1, idCert).bind(2, "ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO");
    seq.run();
}

}  // namespace hostdb
