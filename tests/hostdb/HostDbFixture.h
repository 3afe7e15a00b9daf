/*
 * Builds a throwaway database file for each test, opens it once, and offers two ways in over the
 * same SQLite handle. add() and count() use the raw handle with SQLite text, where schema and
 * table form one quoted name, while exec() and row() send Oracle text through the driver
 * connection attached to it. A test describes a purchase in Purchase, passes it to add(), and uses
 * the keys in Made to find the rows again. Dates travel as day numbers from day(), and the bind
 * helpers at the end tag values for the driver.
 */
#pragma once
// A fresh host database without movements (--days 0) plus helpers that add
// one purchase of cattle with all its documents, so that each test sees only
// the rows it made.

#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "hostdb/Sql.h"

#include "platform/db/Driver.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace hostdb::test {

// Days since 30 December 1899, so 1 January 1900 is 2 and 1 January 2024 is 45292. QDate::daysTo
// gives 0 for an invalid date, which then looks like day zero.
inline double day(int y, int m, int d)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// Species of the demo reference data.
enum Especie { BOI = 1, NOVILHO_PRECOCE = 2, VACA = 3, NOVILHA_PRECOCE = 4, BUFALO = 5, BUFALA = 7 };

struct Item {
    int especie;
    double quantidade;
    // Price per unit of quantidade: 10 at 2000 makes an item total of 20000.
    double preco;
};

// The defaults describe an in-state purchase that was received and not cancelled; a test must
// still set dataAbate and fill itens, since an empty list yields documents with zero totals and no
// item rows.
struct Purchase {
    double empresa = 1;
    double dataAbate = 0;
    double emissaoNota = -1;       // entry invoice day; -1 = the slaughter day
    QString tipo = QStringLiteral("P");
    QString ufOrigem = QStringLiteral("SP");
    std::vector<Item> itens;
    // A percentage, not a fraction: amounts are multiplied by it and divided by 100.
    double aliquota = 18;          // producer invoices and entry invoice
    std::vector<double> nfpNumeros;  // producer invoice numbers; empty = one invoice
    // When false, no RECEBIMENTO_GADO row is written, and screen::entradas() then leaves the
    // purchase out.
    bool recebimento = true;
    bool cancelado = false;
    QString documentoIcms;         // settlement's ICMS document (empty = none)
    double complementoBase = 0;    // > 0 adds a complement invoice with that base
};

// Keys of the main documents add() wrote. The producer invoices, the lot and the complement
// invoice are not returned, so a test has to look those up by the order or the settlement.
struct Made {
    qint64 ordem, entidade, propriedade, notaEntrada, acerto;
    double numeroNfe;
};

class HostDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerAll();
        // A failure here ends SetUp and skips the test body, but TearDown still runs, which is why
        // h starts as null and is tested there.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("host.db"));
        DemoOptions o;
        o.days = 0;
        o.rolePassword = QStringLiteral("S3NHADETESTE");
        create(path, o);
        h = open(path);
        // The connection works on h rather than opening the file again, so rows written by add()
        // are seen by exec() and row() at once.
        conn = db::driver::attach(h);
    }
    void TearDown() override
    {
        // The connection goes first because it uses the handle closed below. The temporary
        // directory is a member and is removed later still, once the file is no longer open.
        conn.reset();
        if (h)
            sqlite3_close(h);
    }

    // Runs Oracle text through the driver.
    long long exec(const QString& sql, std::vector<db::BoundParam> params = {})
    {
        return conn->execute(sql, params);
    }
    // First row of an Oracle query, as values.
    std::vector<db::Value> row(const QString& sql, std::vector<db::BoundParam> params = {})
    {
        auto c = conn->open(sql, params);
        // Stays empty when the query has no rows, so check the size before indexing.
        std::vector<db::Value> out;
        if (c->next())
            for (size_t i = 0; i < c->columns().size(); ++i)
                out.push_back(c->value(int(i)));
        return out;
    }
    // The where text must bring its own WHERE keyword, as it is appended unchanged. Both
    // placeholders are filled in one pass, so a %1 inside the filter survives. The result is -1
    // when no value comes back, which keeps a failed count apart from zero rows.
    double count(const QString& table, const QString& where = {})
    {
        return sql::scalarReal(h, QStringLiteral("SELECT COUNT(*) FROM \"%1\" %2").arg(table, where)).value_or(-1);
    }

    // A farm (and its farmer) in a state of the reference data.
    std::pair<qint64, qint64> farmIn(const QString& uf)
    {
        // Taking the lowest farm id makes the choice repeatable: purchases from the same state
        // share one farm and farmer. Farmers with REGIME_ESPECIAL set are passed over.
        sql::Stmt s(h, QStringLiteral(R"(SELECT P."ID_PROPRIEDADE_RURAL", P."ID_ENTIDADE" FROM "ZUVRA_PEC.PROPRIEDADE_RURAL" P
            JOIN "ZUVRA_FIN.CEP" C ON C."CEP" = P."CEP" JOIN "ZUVRA_FIN.CIDADE" CI ON CI."ID_CIDADE" = C."CODIGO_CIDADE"
            JOIN "ZUVRA_VEN.ENTIDADE" E ON E."ID_ENTIDADE" = P."ID_ENTIDADE"
            WHERE CI."UF" = ? AND E."REGIME_ESPECIAL" = 0 ORDER BY 1 LIMIT 1)"));
        s.bind(1, uf);
        EXPECT_TRUE(s.step()) << "no farm in " << qPrintable(uf);
        return {s.integer(0), s.integer(1)};
    }

    Made add(const Purchase& p)
    {
        const auto [ppd, ent] = farmIn(p.ufOrigem);
        Made m{++ids, ent, ppd, 0, 0, 0};
        const qint64 oc = m.ordem;
        // Values go in by position, and the INSERT statements name no columns, so each list must
        // follow the table's column order and length exactly.
        auto run = [&](const QString& q, const std::vector<QVariant>& v) {
            sql::Stmt s(h, q);
            for (size_t i = 0; i < v.size(); ++i)
                s.bindValue(int(i) + 1, v[i]);
            s.run();
        };
        run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ORDEM_COMPRA_GADO" VALUES (?,?,?,?,?,?,?))"),
            {oc, p.empresa, p.dataAbate - 3, p.dataAbate, p.tipo, ent, ppd});
        double total = 0, qtd = 0;
        for (const auto& it : p.itens) {
            total += it.quantidade * it.preco;
            qtd += it.quantidade;
            run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO" VALUES (?,?,?,?,?,?))"),
                {++ids, oc, it.especie, it.quantidade, it.preco, it.preco});
        }
        if (p.recebimento)
            run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.RECEBIMENTO_GADO" VALUES (?,?,?,?))"), {++ids, oc, p.dataAbate - 1, qtd});
        // Producer invoices: the items spread over the given numbers.
        std::vector<double> numeros = p.nfpNumeros.empty() ? std::vector<double>{double(1000 + oc)} : p.nfpNumeros;
        for (size_t k = 0; k < numeros.size(); ++k) {
            const qint64 nfp = ++ids;
            double valor = 0;
            // Deals items out in turn: with two numbers and three items, the first invoice takes
            // items 0 and 2, the second item 1. A number beyond the item count gets an invoice of
            // value 0 without items.
            for (size_t i = k; i < p.itens.size(); i += numeros.size())
                valor += p.itens[i].quantidade * p.itens[i].preco;
            run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.NOTA_FISCAL_PRODUTOR" VALUES (?,?,?,?,?,?,?,?,?))"),
                {nfp, oc, ent, ppd, numeros[k], QStringLiteral("1"), p.dataAbate - 2, p.aliquota, valor});
            for (size_t i = k; i < p.itens.size(); i += numeros.size())
                run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR" VALUES (?,?,?,?,?))"),
                    {++ids, nfp, p.itens[i].especie, p.itens[i].quantidade, p.itens[i].quantidade * p.itens[i].preco});
        }
        const qint64 lote = ++ids;
        run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.LOTE_ABATE" VALUES (?,?,?,?))"), {lote, oc, 1, p.dataAbate});
        for (const auto& it : p.itens)
            run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.LOTE_ABATE_PRECO" VALUES (?,?,?,?,?,?))"),
                {++ids, lote, it.especie, it.quantidade, it.quantidade * 250.0, 150.0});
        // Only purchases from outside SP carry tax on the settlement: a total of 20000 at 18
        // percent stores 3600, while one from SP stores 0.
        const bool fora = p.ufOrigem != QLatin1String("SP");
        m.acerto = ++ids;
        run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ACERTO" VALUES (?,?,?,?,?,?,?,?,?,?,?))"),
            {m.acerto, oc, p.dataAbate, total, fora ? total * p.aliquota / 100 : 0.0,
             p.documentoIcms.isEmpty() ? QVariant() : QVariant(p.dataAbate - 1),
             p.documentoIcms.isEmpty() ? QVariant() : QVariant(QStringLiteral("GNRE")),
             p.documentoIcms.isEmpty() ? QVariant() : QVariant(QStringLiteral("U")),
             p.documentoIcms.isEmpty() ? QVariant() : QVariant(p.documentoIcms),
             p.documentoIcms.isEmpty() ? QVariant() : QVariant(QStringLiteral("CAMPO GRANDE")), p.cancelado ? 1 : 0});
        run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ACERTO_LOTE" VALUES (?,?))"), {m.acerto, lote});
        m.notaEntrada = ++ids;
        m.numeroNfe = double(50000 + m.notaEntrada);
        // Any negative day falls back to the slaughter day. A different day moves the purchase in
        // the entry-invoice queries, which go by issue date, but not in screen::entradas(), which
        // goes by slaughter date.
        const double emissao = p.emissaoNota < 0 ? p.dataAbate : p.emissaoNota;
        run(QStringLiteral(R"(INSERT INTO "ZUVRA_MAT.NOTA_ENTRADA" VALUES (?,?,?,'1',?,?,?,?,?,0,NULL))"),
            {m.notaEntrada, p.empresa, m.numeroNfe, emissao, ent, ppd, p.aliquota, total});
        for (const auto& it : p.itens)
            run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ITEM_ESPECIE_NOTA" VALUES (?,?,?,?,?,?,?))"),
                {++ids, m.notaEntrada, it.especie, it.quantidade, it.preco, p.aliquota, it.quantidade * it.preco});
        run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ACERTO_NOTA_FISCAL" VALUES (?,?,'N'))"), {m.acerto, m.notaEntrada});
        // The complement hangs on the same settlement, marked C instead of N. It gets a
        // TRIBUTACAO_ENTRADA row (a base of 1000 at 18 percent gives 180) but no ITEM_ESPECIE_NOTA
        // rows, so queries joining invoice items do not return it.
        if (p.complementoBase > 0) {
            const qint64 nc = ++ids;
            run(QStringLiteral(R"(INSERT INTO "ZUVRA_MAT.NOTA_ENTRADA" VALUES (?,?,?,'1',?,?,?,?,?,1,NULL))"),
                {nc, p.empresa, double(50000 + nc), emissao, ent, ppd, p.aliquota, p.complementoBase});
            run(QStringLiteral(R"(INSERT INTO "ZUVRA_MAT.TRIBUTACAO_ENTRADA" VALUES (?,1,?,?,?))"),
                {nc, p.complementoBase, p.aliquota, p.complementoBase * p.aliquota / 100});
            run(QStringLiteral(R"(INSERT INTO "ZUVRA_PEC.ACERTO_NOTA_FISCAL" VALUES (?,?,'C'))"), {m.acerto, nc});
        }
        return m;
    }

    QTemporaryDir dir;
    QString path;
    sqlite3* h = nullptr;
    std::unique_ptr<db::Connection> conn;
    // One counter serves all tables, so an id names a single row across them. It is raised before
    // use, making the first order 900001, and starts over with each test's new fixture and
    // database.
    qint64 ids = 900000;
};

inline db::BoundParam num(const char* name, double v)
{
    return {QString::fromLatin1(name), db::ParamType::Float, v};
}
// Carries a double just as num() does; only the type tag tells the driver it is a date, so pass
// results of day() through here.
inline db::BoundParam date(const char* name, double v)
{
    return {QString::fromLatin1(name), db::ParamType::Date, v};
}
inline db::BoundParam text(const char* name, const QString& v)
{
    return {QString::fromLatin1(name), db::ParamType::String, v};
}

}  // namespace hostdb::test
