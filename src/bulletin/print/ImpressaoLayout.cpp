/*
 * Prepares a bulletin or its ICMS statement for printing in two stages: rows are generated once
 * per bulletin, then the form's queries are opened for it. Each public step reloads boletim_,
 * which the private staging step and movimento() read, so these must not run before a bulletin has
 * been loaded. movimento() also reads the two bulletin queries and therefore belongs after
 * abreBoletim() or preparaBoletim(). Missing bulletins and companies end in std::runtime_error.
 */
#include "bulletin/print/ImpressaoLayout.h"

#include "bulletin/print/LayoutSQL.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace boletim::print {

namespace {

// A query created, used and released inside one routine.
std::unique_ptr<db::Query> consulta(const QStringList& sql) {
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql(sql);
    return q;
}

}  // namespace

qint64 inteiro(const db::Field& f) {
    if (f.isNull())
        return 0;
    // Rounds to the nearest whole number, since a count held as 11.9999999 would become 11 if it
    // were simply cut.
    return qint64(std::llround(f.asFloat()));
}

ImpressaoLayout::ImpressaoLayout() {
    Q_For_Empresa.setSql(sql::layout::forEmpresa());
    Q_For_OutraUF.setSql(sql::layout::forOutraUF());
    Q_For_DemonstrativoCreditoICMS.setSql(sql::layout::forDemonstrativoCreditoICMS());
}

BoletimLido ImpressaoLayout::leBoletim(double idBoletim) {
    auto q = consulta(sql::layout::boletim());
    q->paramByName(QStringLiteral("ID_BOLETIM_ABATE")).setAsFloat(idBoletim);
    q->open();
    if (q->isEmpty())
        throw std::runtime_error(QStringLiteral("Boletim de abate %1 não encontrado.")
                                     .arg(idBoletim, 0, 'f', 0)
                                     .toStdString());
    BoletimLido b;
    b.id = idBoletim;
    b.codigoEmpresa = q->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    b.dataHora = q->fieldByName(QStringLiteral("DATA")).asFloat();
    // The day without its time, so 45200.75 gives 45200. Both are kept because the bulletin's
    // staging binds the day and the statement's binds the full date and time.
    b.data = std::floor(b.dataHora);
    // Blanks and letter case are ignored, and anything but "T" counts as own slaughter.
    b.abate = q->fieldByName(QStringLiteral("TIPO_ABATE")).asString().trimmed().toUpper() == QLatin1String("T")
                  ? Abate::Terceiro
                  : Abate::Proprio;
    b.numero = q->fieldByName(QStringLiteral("NUMERO")).asFloat();
    b.ano = q->fieldByName(QStringLiteral("ANO")).asFloat();
    b.grupoEspecie = q->fieldByName(QStringLiteral("ID_GRUPO_ESPECIE")).asFloat();
    b.descricaoGrupo = q->fieldByName(QStringLiteral("DESCRICAO_GRUPO_ESPECIE")).asString();
    b.numeroAno = q->fieldByName(QStringLiteral("NUMERO_ANO")).asString();
    return b;
}

QString ImpressaoLayout::ufDaEmpresa(double codigoEmpresa) {
    auto q = consulta({QStringLiteral("SELECT UF FROM ZUVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA")});
    q->paramByName(QStringLiteral("EMPRESA")).setAsFloat(codigoEmpresa);
    q->open();
    if (q->isEmpty())
        throw std::runtime_error(
            QStringLiteral("Empresa %1 não cadastrada.").arg(codigoEmpresa, 0, 'f', 0).toStdString());
    return q->fieldByName(QStringLiteral("UF")).asString();
}

// Binds what both staging statements share and executes. The caller must already have set the
// statement and its own parameters, P_DATA among them, and have loaded boletim_; the company and
// grouping flag come from e, the rest from the bulletin.
void ImpressaoLayout::estagia(db::Query& q, const EntradaLayout& e) const {
    q.paramByName(QStringLiteral("P_BOLETIM_ABATE")).setAsFloat(boletim_.id);
    q.paramByName(QStringLiteral("P_CODIGO_EMPRESA")).setAsFloat(e.codigoEmpresa);
    q.paramByName(QStringLiteral("P_GRUPO_ESPECIE")).setAsFloat(boletim_.grupoEspecie);
    q.paramByName(QStringLiteral("P_GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(e.agrupado);
    q.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(codigoTipoAbate(boletim_.abate));
    q.execSQL();
}

bool ImpressaoLayout::estagiaBoletim(const EntradaLayout& e) {
    boletim_ = leBoletim(e.idBoletim);
    auto q = consulta(sql::layout::existeLinhaBoletim());
    q->paramByName(QStringLiteral("P_BOLETIM_ABATE")).setAsFloat(boletim_.id);
    q->open();
    // Rows already staged are left as they are, even if e now holds other choices, and false tells
    // the caller that nothing was generated.
    if (!q->isEmpty())
        return false;
    // The same query object is reused, so it is closed and given the new statement before the new
    // parameters are set.
    q->close();
    q->setSql(sql::layout::relatorioBoletim());
    q->paramByName(QStringLiteral("P_DATA")).setAsDate(boletim_.data);
    estagia(*q, e);
    return true;
}

bool ImpressaoLayout::estagiaDemonstrativo(const EntradaLayout& e) {
    boletim_ = leBoletim(e.idBoletim);
    auto q = consulta(sql::layout::existeLinhaDemonstrativo());
    q->paramByName(QStringLiteral("P_BOLETIM_ABATE")).setAsFloat(boletim_.id);
    q->open();
    if (!q->isEmpty())
        return false;
    // The company's state is looked up only when the caller gave none. This happens before
    // anything is executed, so an unknown company throws without leaving rows behind.
    const QString uf = e.ufEmpresa.isEmpty() ? ufDaEmpresa(e.codigoEmpresa) : e.ufEmpresa;
    q->close();
    q->setSql(sql::layout::relatorioDemonstrativo());
    q->paramByName(QStringLiteral("P_DATA")).setAsDateTime(boletim_.dataHora);
    q->paramByName(QStringLiteral("P_UF")).setAsString(uf);
    estagia(*q, e);
    return true;
}

void ImpressaoLayout::abreBoletim(const EntradaLayout& e) {
    boletim_ = leBoletim(e.idBoletim);
    // The certificates join the lines of the layout that has credit sections.
    const double certificados = escolheLayout(e.codigoEmpresa) == LayoutBoletim::Completo ? 1 : 0;
    for (db::Query* q : {&Q_For_Empresa, &Q_For_OutraUF}) {
        // Closing first makes open() read again with the new bulletin instead of keeping the rows
        // of the previous one.
        q->close();
        q->paramByName(QStringLiteral("ID_BOLETIM_ABATE")).setAsFloat(boletim_.id);
        q->paramByName(QStringLiteral("P_CERTIFICADOS")).setAsFloat(certificados);
        q->open();
    }
}

void ImpressaoLayout::abreDemonstrativo(const EntradaLayout& e) {
    boletim_ = leBoletim(e.idBoletim);
    Q_For_DemonstrativoCreditoICMS.close();
    Q_For_DemonstrativoCreditoICMS.paramByName(QStringLiteral("ID_BOLETIM_ABATE")).setAsFloat(boletim_.id);
    Q_For_DemonstrativoCreditoICMS.open();
}

bool ImpressaoLayout::preparaBoletim(const EntradaLayout& e) {
    // Staging comes before opening, so that the form's queries are read after the rows have been
    // generated.
    const bool gerou = estagiaBoletim(e);
    abreBoletim(e);
    return gerou;
}

bool ImpressaoLayout::preparaDemonstrativo(const EntradaLayout& e) {
    const bool gerou = estagiaDemonstrativo(e);
    abreDemonstrativo(e);
    return gerou;
}

LayoutBoletim ImpressaoLayout::escolheLayout(double codigoEmpresa) {
    auto q = consulta(sql::layout::portariaBoletimAbate());
    q->paramByName(QStringLiteral("P_CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q->open();
    // A company that is not found and one whose flag is 0 both get the full layout.
    if (!q->isEmpty() && q->fieldByName(QStringLiteral("PORTARIA_BOLETIM_ABATE")).asFloat() != 0)
        return LayoutBoletim::Portaria;
    return LayoutBoletim::Completo;
}

// Works out the herd's movement. With a previous balance of 10 and entries of 30 and 20, b is 50
// and c is 60; 40 slaughtered, 2 leaving on foot and 1 in saida1 give d = 43, so e, the closing
// balance, is 17.
Movimento ImpressaoLayout::movimento(const EntradaLayout& e) const {
    Movimento m;
    {
        auto q = consulta(sql::layout::entradasPorOrigem());
        q->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(boletim_.data);
        q->paramByName(QStringLiteral("TIPO_ABATE")).setAsString(codigoTipoAbate(boletim_.abate));
        q->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(boletim_.codigoEmpresa);
        q->paramByName(QStringLiteral("P_GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(e.agrupado);
        q->paramByName(QStringLiteral("ID_GRUPO_ESPECIE")).setAsFloat(boletim_.grupoEspecie);
        q->open();
        if (!q->isEmpty()) {
            m.desteEstado = inteiro(q->fieldByName(QStringLiteral("DESTE_ESTADO")));
            m.outroEstado = inteiro(q->fieldByName(QStringLiteral("OUTRO_ESTADO")));
        }
    }
    // A closed or empty query counts as 0, which lets a bulletin without lines from other states
    // go through without touching a missing row.
    auto campo = [](const db::Query& q, const char* nome) -> qint64 {
        if (!q.active() || q.isEmpty())
            return 0;
        return inteiro(q.fieldByName(QString::fromLatin1(nome)));
    };
    m.a = campo(Q_For_Empresa, "SALDO_BOLETIM_ANTERIOR");
    m.b = m.desteEstado + m.outroEstado;
    m.c = m.a + m.b;
    // Slaughtered head are added from both queries, whereas the previous balance and the exits are
    // read from Q_For_Empresa alone.
    m.abates = campo(Q_For_Empresa, "TOTAL_QUANTIDADE") + campo(Q_For_OutraUF, "TOTAL_QUANTIDADE");
    m.emPe = campo(Q_For_Empresa, "QTDE_SAIDA_EMPE");
    m.saida1 = campo(Q_For_Empresa, "QUANTIDADE_SAIDA1");
    m.saida2 = campo(Q_For_Empresa, "QUANTIDADE_SAIDA2");
    m.d = m.abates + m.emPe + m.saida1 + m.saida2;
    m.e = m.c - m.d;
    return m;
}

}  // namespace boletim::print
