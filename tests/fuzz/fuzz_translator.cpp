// Random statement text through the Oracle dialect translator, then preparing
// the translation on an in-memory database: no crash, no sanitizer finding.

#include "platform/db/Driver.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "platform/db/sqlite/Translator.h"

#include <sqlite3.h>

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Opens the in-memory database on the first call and returns the same handle for each later input.
// The lambda behind the static runs once, so the three schemas, the function and the table are
// registered a single time and stay until the process ends. Inputs share this state, which works
// because their statements are prepared but never stepped.
sqlite3* database()
{
    static sqlite3* db = [] {
        for (const char* s : {"ZUVRA", "ZUVRA_PEC", "ZUVRA_FIS"})
            db::Catalog::instance().addSchema(QString::fromLatin1(s));
        db::Catalog::instance().addFunction({QStringLiteral("ZUVRA.PKG_ZUVRA.GET_EMPRESA"), 0, 0, db::FieldKind::Float,
                                             [](db::Session&, const db::RoutineArgs&) { return db::Value(1.0); }});
        sqlite3* h = nullptr;
        sqlite3_open(":memory:", &h);
        sqlite3_exec(h,
                     "CREATE TABLE \"ZUVRA_PEC.BOLETIM_ABATE\" (ID NUMBER PRIMARY KEY, NUMERO NUMBER, DATA DATE, "
                     "TIPO VARCHAR2(1));",
                     nullptr, nullptr, nullptr);
        db::sqlite::prepareHandle(h);
        return h;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Returns before the database is touched, so an oversized input costs nothing; exactly 4096
    // bytes is still translated.
    if (size > 4096)
        return 0;
    sqlite3* db = database();
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        auto tr = db::sqlite::translate(sql);
        if (!tr->sql.isEmpty()) {
            const QByteArray u = tr->sql.toUtf8();
            sqlite3_stmt* st = nullptr;
            // Prepare only: running random statements could take unbounded time.
            sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr);
            // When preparing fails, st stays null, and sqlite3_finalize accepts null, so SQLite
            // refusing a translation is an ordinary outcome. A DbError from translate is one too;
            // any other exception escapes and ends the run.
            sqlite3_finalize(st);
        }
    } catch (const db::DbError&) {
    }
    return 0;
}
