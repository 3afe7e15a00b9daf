/*
 * Runs the routines' SQL through the database layer, with parameters collected in params_ under
 * their numbers as names. Binding and running are separate: the first next() opens a cursor with
 * the current bindings, and run() executes without one. RoutineTransaction opens a transaction
 * only if the connection has none, and then rolls it back unless commit() was reached.
 */
#include "hostdb/Statement.h"

#include <cmath>

namespace hostdb {

Statement::Statement(db::Connection& c, QString sql) : c_(c), sql_(std::move(sql)) {}

Statement& Statement::set(int i, db::ParamType type, db::Value v)
{
    // A new binding makes the open rows stale; dropping the cursor lets next() run the query
    // again.
    cursor_.reset();
    const QString name = QString::number(i);
    for (auto& p : params_)
        if (p.name == name) {
            p.type = type;
            p.value = std::move(v);
            return *this;
        }
    params_.push_back({name, type, std::move(v)});
    return *this;
}

Statement& Statement::bind(int i, double v)
{
    if (std::isnan(v))
        return bindNull(i);
    return set(i, db::ParamType::Float, v);
}

Statement& Statement::bind(int i, const QString& v)
{
    return set(i, db::ParamType::String, v.isEmpty() ? db::Value() : db::Value(v));
}

Statement& Statement::bindDay(int i, double day)
{
    // Floor rounds down, so 45000.75 gives 45000 and -0.25 gives -1.
    return set(i, db::ParamType::Date, std::floor(day));
}

Statement& Statement::bindNull(int i, db::ParamType type)
{
    return set(i, type, db::Value());
}

Statement& Statement::bindValue(int i, const db::Value& v)
{
    if (!v.isValid() || v.isNull())
        return bindNull(i);
    // Text stays text even if it looks like a number: "007" is not turned into 7.
    if (v.typeId() == QMetaType::QString)
        return bind(i, v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? bind(i, d) : bind(i, v.toString());
}

bool Statement::next()
{
    // The cursor is kept after the last row, so a further call does not rerun the query; reset()
    // or a new binding does.
    if (!cursor_)
        cursor_ = c_.open(sql_, params_);
    return cursor_->next();
}

long long Statement::run()
{
    cursor_.reset();
    return c_.execute(sql_, params_);
}

bool Statement::isNull(int col) const
{
    const db::Value v = value(col);
    return !v.isValid() || v.isNull();
}

double Statement::real(int col) const
{
    return value(col).toDouble();
}

qint64 Statement::integer(int col) const
{
    // Rounds instead of truncating, so 2.9999999 gives 3.
    return qint64(std::llround(value(col).toDouble()));
}

QString Statement::text(int col) const
{
    return value(col).toString();
}

db::Value Statement::value(int col) const
{
    return cursor_ ? cursor_->value(col) : db::Value();
}

std::optional<double> Statement::optReal(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return real(col);
}

RoutineTransaction::RoutineTransaction(db::Connection& c) : c_(c), own_(!c.inTransaction())
{
    if (own_)
        c_.startTransaction();
}

RoutineTransaction::~RoutineTransaction()
{
    if (!own_)
        return;
    try {
        c_.rollback();
    } catch (const db::DbError&) {
        // The failure that brought us here is the one to report.
    }
}

void RoutineTransaction::commit()
{
    if (own_)
        c_.commit();
    // Reached only if the commit did not throw; otherwise own_ stays true and the destructor rolls
    // back.
    own_ = false;
}

std::optional<double> scalar(db::Connection& c, const QString& sql, const std::vector<double>& args)
{
    Statement s(c, sql);
    for (size_t i = 0; i < args.size(); ++i)
        s.bind(int(i) + 1, args[i]);
    if (!s.next())
        return std::nullopt;
    return s.optReal(0);
}

}  // namespace hostdb
