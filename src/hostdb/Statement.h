#pragma once
// A statement of the host routines, written once in the Oracle dialect and run
// on the database layer's connection (the embedded file or the server), with
// positional parameters :1, :2 ... bound by number.

#include "platform/db/Driver.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace hostdb {

class Statement {
public:
    Statement(db::Connection& c, QString sql);

    Statement& bind(int i, double v);
    Statement& bind(int i, qint64 v) { return bind(i, double(v)); }
    Statement& bind(int i, int v) { return bind(i, double(v)); }
    Statement& bind(int i, const QString& v);  // a null or empty text binds NULL ('' is NULL)
    Statement& bind(int i, const char* v) { return bind(i, QString::fromUtf8(v)); }
    // A day (date column): the fraction is dropped.
    Statement& bindDay(int i, double day);
    Statement& bindNull(int i, db::ParamType type = db::ParamType::Float);
    // A value as the routines carry it: null, number or text.
    Statement& bindValue(int i, const db::Value& v);

    // Moves to the next row (the first call runs the query); false at the end.
    bool next();
    // Runs a statement that returns no rows; returns the rows it changed.
    long long run();
    // Forgets the rows of the last run (bindings stay).
    void reset() { cursor_.reset(); }

    bool isNull(int col) const;
    double real(int col) const;  // NULL -> 0
    qint64 integer(int col) const;
    QString text(int col) const;
    db::Value value(int col) const;
    std::optional<double> optReal(int col) const;

private:
    db::Connection& c_;
    QString sql_;
    std::vector<db::BoundParam> params_;
    std::unique_ptr<db::Cursor> cursor_;

    Statement& set(int i, db::ParamType type, db::Value v);
};

// Runs a routine's work atomically. Inside the caller's transaction it adds
// nothing: the block that calls the routine undoes a failed call (savepoint).
// Outside one it runs in a transaction of its own, begun with the target's
// write lock, committed by commit() and rolled back otherwise.
class RoutineTransaction {
public:
    explicit RoutineTransaction(db::Connection& c);
    ~RoutineTransaction();
    RoutineTransaction(const RoutineTransaction&) = delete;
    RoutineTransaction& operator=(const RoutineTransaction&) = delete;
    void commit();

private:
    db::Connection& c_;
    bool own_ = false;
};

// First column of the first row, or nullopt when there is no row or it is NULL.
std::optional<double> scalar(db::Connection& c, const QString& sql, const std::vector<double>& args = {});

}  // namespace hostdb
