#pragma once
// Internals shared by the embedded driver's units.

#include "platform/db/Driver.h"

#include <sqlite3.h>

#include <QString>
#include <QSet>
#include <QVariantMap>

#include <map>
#include <memory>

namespace db::sqlite {

// ---- the database's write lock held by another process beyond the busy
// wait: ORA-00054 with the one message that says so, in the user's language.
QString busyText();
inline bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// ---- day-based date-times (days since 1899-12-30, fraction = time of day)
double dayFromYmd(int y, int m, int d);                 // no validation
bool validYmd(int y, int m, int d);
void ymdFromDay(double v, int& y, int& m, int& d);
void hmsFromDay(double v, int& h, int& mi, int& s);
double nowDay();                                        // local time, whole seconds

// ---- Oracle text forms
QString numberToText(double v);                         // TO_CHAR(n) without model
QString formatNumber(double v, const QString& model, QString* error);  // TO_CHAR(n, model)
QString formatDate(double v, const QString& model, QString* error);    // TO_CHAR(d, model)
// TO_DATE(text, model); on failure returns false and sets the ORA text.
bool parseDate(const QString& text, const QString& model, double& out, QString& error);
double roundDecimal(double x, int decimals, bool truncate);

// ---- per-handle session state (shared by every connection on the handle)
struct HandleState {
    QVariantMap vars;
    std::map<QString, qint64> currval;   // sequence -> last value drawn in this session
    QSet<QString> installed;              // catalog functions installed on the handle
    int catalogVersion = -1;
    bool builtins = false;                // ORA_* functions installed
    Connection* current = nullptr;        // connection running the current statement
};

// State of a handle (created on first use, dropped when SQLite closes it).
std::shared_ptr<HandleState> handleState(sqlite3* db);

void installBuiltins(sqlite3* db);
void installCatalog(sqlite3* db, HandleState& st);
void ensureSequenceTable(sqlite3* db);

// Session view handed to catalog routines.
class SessionImpl : public Session {
public:
    // owner: the connection whose session this is (null: the handle's).
    SessionImpl(sqlite3* db, std::shared_ptr<HandleState> st, Connection* owner = nullptr);
    ~SessionImpl() override;
    Connection& connection() override;
    Value get(const QString& key) const override;
    void set(const QString& key, const Value& v) override;

private:
    sqlite3* db_;
    std::shared_ptr<HandleState> st_;
    Connection* owner_ = nullptr;
    std::unique_ptr<Connection> own_;
};

// Converts a SQLite value to a driver value (numbers as double, text QString).
Value fromSqlite(sqlite3_value* v);

}  // namespace db::sqlite
