#pragma once
// Small helpers over the SQLite C API for the host database's own code
// (schema building, routines, demo data). Errors come out as db::DbError
// worded as the host's server would word them.

#include "platform/db/Driver.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace hostdb::sql {

// Turns the last error of handle h into a DbError with an ORA code.
[[noreturn]] void raise(sqlite3* h, int rc, const QString& what = {});

// Runs one or more statements without parameters.
void exec(sqlite3* h, const QString& sql);

// A prepared statement with 1-based positional binding.
class Stmt {
public:
    Stmt(sqlite3* h, const QString& sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, double v);
    Stmt& bind(int i, int v) { return bind(i, qint64(v)); }
    Stmt& bind(int i, qint64 v);
    Stmt& bind(int i, const QString& v);  // a null or empty QString binds NULL (Oracle: '' is NULL)
    Stmt& bind(int i, const char* v) { return bind(i, QString::fromUtf8(v)); }
    Stmt& bind(int i, const QByteArray& v);
    Stmt& bindNull(int i);
    // Binds a driver value: invalid -> NULL, numbers, text, bytes.
    Stmt& bindValue(int i, const QVariant& v);

    // Steps once; true while a row is available.
    bool step();
    // Steps to completion (DML); returns the changes made.
    int run();
    void reset();

    bool isNull(int col) const;
    double real(int col) const;
    qint64 integer(int col) const;
    QString text(int col) const;
    QVariant value(int col) const;  // NULL -> invalid QVariant
    std::optional<double> optReal(int col) const;

private:
    sqlite3* h_;
    sqlite3_stmt* st_ = nullptr;
    QString sql_;
};

// First column of the first row, or nullopt when no row / NULL.
std::optional<double> scalarReal(sqlite3* h, const QString& sql);

// RAII savepoint: released on commit(), rolled back otherwise.
class Savepoint {
public:
    Savepoint(sqlite3* h, const char* name);
    ~Savepoint();
    void commit();

private:
    sqlite3* h_;
    QByteArray name_;
    bool done_ = false;
};

}  // namespace hostdb::sql
