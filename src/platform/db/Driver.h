#pragma once
// The driver contract under the dataset layer. Everything above this header
// (Database, Query, screens) speaks Oracle SQL with :NAME / :1 parameters and
// never learns which driver runs it. A driver translates and runs statements,
// reports columns with the field kinds an Oracle server would describe, and
// words its errors as the server does ("ORA-00942: table or view does not exist").

#include "platform/db/RowStore.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace db {

// Field kinds as the Oracle server would describe a column: NUMBER -> Float,
// DATE -> DateTime, VARCHAR2/CHAR -> String, CLOB/LONG -> Memo, BLOB/LONG RAW -> Blob.
enum class FieldKind { Unknown, Float, Integer, String, DateTime, Memo, Blob };

// Declared type of a bound parameter. Date binds the day (fraction dropped),
// DateTime the full day-based value.
enum class ParamType { Unknown, Float, Integer, String, Date, DateTime, Blob };

// Values crossing the driver: null is an invalid QVariant; numbers are double
// (or qlonglong); text is QString; binary is QByteArray; dates are day-based
// doubles (days since 1899-12-30, fraction = time of day) with the column's or
// parameter's kind saying that they are dates.
using Value = QVariant;

struct ColumnInfo {
    QString name;        // as Oracle reports it: unquoted upper case, quoted as written
    FieldKind kind = FieldKind::Unknown;
    int size = 0;        // declared width for strings (0 when unknown)
};

struct BoundParam {
    QString name;        // without the colon, as written in the statement ("EMPRESA", "1")
    ParamType type = ParamType::Unknown;
    Value value;         // invalid QVariant = NULL
};

// A database error as the server words it. code is the ORA number (942, 1, 2292,
// 20001...), message the full text starting with "ORA-nnnnn: ".
class DbError : public std::runtime_error {
public:
    DbError(int code, const QString& message, const QString& statement = {})
        : std::runtime_error(message.toStdString()), code_(code), message_(message),
          statement_(statement) {}
    int code() const { return code_; }
    const QString& message() const { return message_; }
    const QString& statement() const { return statement_; }

private:
    int code_;
    QString message_;
    QString statement_;
};

// Forward-only result of a SELECT.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    // Moves to the next row; false at the end.
    virtual bool next() = 0;
    // Value of column i of the current row, converted to the column's kind
    // (dates as day-based doubles).
    virtual Value value(int i) const = 0;
    // Resets out to the width of the result and stores every row not yet
    // read, with the values value() would give. Drivers override it to fill
    // the cells straight from their buffers.
    virtual void fetchAll(RowStore& out);
};

class Session;  // per-connection state handed to routines

// One session on a database. Session state (current company, user, role,
// transaction) stays with the connection.
class Connection {
public:
    virtual ~Connection() = default;

    // Runs a query and returns its cursor. Parameters are matched by name
    // without regard to case; a parameter of the statement without a bound
    // value is an error.
    virtual std::unique_ptr<Cursor> open(const QString& sql, const std::vector<BoundParam>& params) = 0;
    // Runs a statement or an anonymous block; returns the rows affected (0 for blocks).
    virtual long long execute(const QString& sql, const std::vector<BoundParam>& params) = 0;

    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Starts a read-only transaction whose statements all see the database
    // as it was at its first statement: reads made one after another never
    // mix in a change another session commits meanwhile. commit() or
    // rollback() ends it. A transaction must not be active.
    virtual void startSnapshot() = 0;

    // Takes a lock named key for the rest of the current transaction: work
    // that must not run twice at once (numbering a day's bulletins) waits here
    // until another session's transaction holding the same key ends. The
    // server locks the key; the embedded file holds its write lock, which
    // already serialises every writer. A transaction must be active.
    virtual void lockForTransaction(const QString& key) = 0;

    // The connection's session: the state its routines keep (package
    // variables) that outlives a rollback and is private to the connection.
    virtual Session& session() = 0;

    // The native handle (sqlite3* for the embedded driver, PGconn* for the server's).
    virtual void* nativeHandle() const = 0;
    // True when the handle belongs to someone else and must not be closed.
    virtual bool ownsHandle() const = 0;

    // The round trips the session has made: each time it waited for the
    // server's answer (a statement run, a preparation, a description, the
    // read of a pipeline's results, the session's own setup when it opens or
    // opens again). The unit of cost of an action on a network. The embedded
    // file waits for no server: it answers 0.
    virtual long long roundTrips() const { return 0; }
};

// ---------------------------------------------------------------------------
// Catalog: what a host database registers so that statements can reach C++
// routines. Registration is process-wide; every connection the embedded driver
// opens or attaches gets the routines. Names are schema-qualified and matched
// without regard to case ("ZUVRA.PKG_ZUVRA.GET_EMPRESA").

// Arguments and results of routines use the same Value conventions.
using RoutineArgs = std::vector<Value>;

// Raised by a routine to signal an application error (ORA-20000..20999) or
// any other server error; the driver passes code and message through.
using RoutineError = DbError;

struct FunctionDef {
    QString name;                         // "ZUVRA.PKG_ZUVRA.GET_EMPRESA"
    int minArgs = 0;
    int maxArgs = 0;
    FieldKind resultKind = FieldKind::Float;
    std::function<Value(Session&, const RoutineArgs&)> fn;
};

struct ProcedureDef {
    QString name;                         // "ZUVRA.PKG_ZUVRA.SET_EMPRESA"
    int minArgs = 0;
    int maxArgs = 0;
    std::function<void(Session&, const RoutineArgs&)> fn;
    // The server holds a function of the same name that does the same work:
    // on the server a block's call runs it there, as one statement with the
    // argument expressions in it, inside the caller's transaction, and fn
    // runs only on the embedded file.
    bool onServer = false;
};

// Per-connection state the routines read and write, plus a way back into the
// same connection to run SQL (inside the caller's transaction).
class Session {
public:
    virtual ~Session() = default;
    virtual Connection& connection() = 0;
    // Free-form per-connection variables ("EMPRESA", "USER", "ROLE" ...).
    virtual Value get(const QString& key) const = 0;
    virtual void set(const QString& key, const Value& v) = 0;
};

// Role check for "SET ROLE name IDENTIFIED BY password": returns normally when
// accepted, throws DbError (ORA-01979 invalid password for role, ORA-01924 role
// not granted or does not exist) otherwise.
using RoleCheck = std::function<void(Session&, const QString& role, const QString& password)>;

class Catalog {
public:
    static Catalog& instance();
    void addFunction(FunctionDef def);
    void addProcedure(ProcedureDef def);
    void setRoleCheck(RoleCheck check);

    const FunctionDef* function(const QString& name) const;
    const ProcedureDef* procedure(const QString& name) const;
    const RoleCheck& roleCheck() const;
    std::vector<const FunctionDef*> functions() const;

    // Schemas whose tables live in the database as "SCHEMA.TABLE" (see the
    // embedded driver): a dotted name whose first part is a schema is a table.
    void addSchema(const QString& name);
    bool isSchema(const QString& name) const;
    // The registered schemas, in the order of registration.
    const QStringList& schemas() const { return schemas_; }
    // Bumped by every registration; translations cached under an older
    // version are discarded.
    int version() const;

private:
    Catalog() = default;
    // deques keep the addresses of registered definitions stable.
    std::deque<FunctionDef> functions_;
    std::deque<ProcedureDef> procedures_;
    QStringList schemas_;
    RoleCheck roleCheck_;
    int version_ = 0;
};

// ---------------------------------------------------------------------------
// Statement trace: a process-wide sink that sees every statement a driver is
// asked to run, with its bound values (the statements a block's routines run
// included), and every transaction a driver begins or ends. For diagnostics
// and replays; off unless a sink is set. Sinks run on the calling thread
// and must not run statements themselves. The server's driver also reports
// each round trip as it happens: after the event of the statement that
// causes it, before that of a transaction (reported once begun or ended).
namespace trace {

struct Event {
    enum class Kind { Statement, Begin, Snapshot, Commit, Rollback, RoundTrip };
    Kind kind = Kind::Statement;
    QString sql;                     // Statement: the Oracle text as given; RoundTrip: what was waited for
    std::vector<BoundParam> params;  // Statement: its bound values
    long long roundTrips = 0;        // RoundTrip: the connection's round trips so far, this one included
};
using Sink = std::function<void(const Event&)>;

// Sets the sink (an empty one turns the trace off).
void setSink(Sink sink);
bool active();
// Called by the drivers.
void statement(const QString& sql, const std::vector<BoundParam>& params);
void transaction(Event::Kind kind);
// A wait for the server's answer ("exec", "prepare", "describe", "pipeline",
// "connect"); total is the connection's count with this one.
void roundTrip(const char* what, long long total);

}  // namespace trace

// ---------------------------------------------------------------------------
// Driver entry points.
namespace driver {

// Attach to a native handle that someone else owns (sqlite3*, or the PGconn*
// of a server connection this process opened). Closing the
// returned connection never closes the handle.
std::unique_ptr<Connection> attach(void* nativeHandle);

// Connect from a name=value parameter list. "SERVER NAME" chooses the driver:
// a server address ("postgresql://host/db" or "host=... dbname=...") opens a
// session on the server, anything else is the embedded database's file.
std::unique_ptr<Connection> connect(const QStringList& params);

}  // namespace driver

}  // namespace db
