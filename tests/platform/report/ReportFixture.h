#pragma once
// Shared helpers of the report engine tests: one QApplication (offscreen),
// a small in-memory table as report data, and readers of the page model.

#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/report/PageModel.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rpttest {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!qApp) {
            static int argc = 1;
            static char name[] = "test_report";
            static char* argv[] = {name, nullptr};
            if (qgetenv("QT_QPA_PLATFORM").isEmpty())
                qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
    }
};
inline ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct Row {
    QString nome;
    double valor = 0;
    QString obs;
};

// NOME (text), VALOR (number), OBS (long text), one row per entry.
inline void fill(db::MemTable& t, const std::vector<Row>& rows)
{
    if (t.fieldCount() == 0) {
        t.addField(QStringLiteral("NOME"), db::FieldKind::String, 40);
        t.addField(QStringLiteral("VALOR"), db::FieldKind::Float);
        t.addField(QStringLiteral("OBS"), db::FieldKind::Memo);
    }
    t.open();
    for (const Row& r : rows) {
        t.append();
        t.fieldByName(QStringLiteral("NOME")).setAsString(r.nome);
        t.fieldByName(QStringLiteral("VALOR")).setAsFloat(r.valor);
        if (!r.obs.isEmpty())
            t.fieldByName(QStringLiteral("OBS")).setAsString(r.obs);
        t.post();
    }
}

inline std::vector<Row> numbered(int n, double valor = 1.0)
{
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({QStringLiteral("Linha %1").arg(i), valor * i, {}});
    return rows;
}

// Texts of a page produced by the element named source (all when empty).
inline std::vector<rpt::TextItem> texts(const rpt::Page& p, const QString& source = {})
{
    std::vector<rpt::TextItem> out;
    for (const auto& item : p.items)
        if (const auto* t = std::get_if<rpt::TextItem>(&item))
            if (source.isEmpty() || t->source == source)
                out.push_back(*t);
    return out;
}

inline std::vector<rpt::TextItem> texts(const rpt::Document& d, const QString& source)
{
    std::vector<rpt::TextItem> out;
    for (const auto& p : d.pages)
        for (auto& t : texts(p, source))
            out.push_back(t);
    return out;
}

inline std::vector<rpt::LineItem> lines(const rpt::Page& p, const QString& source)
{
    std::vector<rpt::LineItem> out;
    for (const auto& item : p.items)
        if (const auto* l = std::get_if<rpt::LineItem>(&item))
            if (l->source == source)
                out.push_back(*l);
    return out;
}

// Lowest bottom edge among the texts of a page produced by sources other than the footer's.
inline double bodyBottom(const rpt::Page& p, const QStringList& footerSources)
{
    double b = 0;
    for (const auto& t : texts(p))
        if (!footerSources.contains(t.source))
            b = std::max(b, t.box.bottom());
    return b;
}

}  // namespace rpttest
