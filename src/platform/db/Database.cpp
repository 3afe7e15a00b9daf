// Database component: registry by alias, parameter list, attachment to a
// foreign handle or a connection of its own, transactions and its datasets.

#include "platform/db/Dataset.h"
#include "platform/format/Messages.h"

#include <algorithm>
#include <utility>

namespace db {

namespace {

// The list is created inside the first Database constructor, so it exists for databases built
// during static initialisation and is destroyed after them.
std::vector<Database*>& registry()
{
    static std::vector<Database*> all;
    return all;
}

// Name part of a "name=value" line, without surrounding blanks.
QString lineName(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

}  // namespace

Database::Database() { registry().push_back(this); }

Database::~Database()
{
    // Closing a dataset runs event handlers that may throw, and an exception must not leave a
    // destructor.
    try {
        closeDatasets();
    } catch (...) {
    }
    // After such a failure some datasets are still registered. Clearing their pointer keeps them
    // from unregistering with a destroyed database.
    for (Dataset* ds : datasets_)
        ds->registeredDb_ = nullptr;
    datasets_.clear();
    conn_.reset();  // an attached handle is only let go, never closed
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Database::setAliasName(const QString& alias) { alias_ = alias; }

const QString& Database::aliasName() const { return alias_; }

// Returns the first match in order of creation, compared without case. A database with no alias is
// skipped, so an empty name finds nothing.
Database* Database::find(const QString& alias)
{
    const QString a = alias.trimmed();
    for (Database* db : registry())
        if (!db->alias_.isEmpty() && (db->alias_ == a || db->alias_.compare(a, Qt::CaseInsensitive) == 0))
            return db;
    return nullptr;
}

void Database::setParams(const QStringList& lines)
{
    if (connected())
        throw Error(msg::text(msg::Id::DatabaseConnectedParams, {alias_}));
    params_ = lines;
}

const QStringList& Database::params() const { return params_; }

QString Database::paramValue(const QString& name) const
{
    const QString n = name.trimmed();
    for (const QString& line : params_) {
        if (lineName(line).compare(n, Qt::CaseInsensitive) == 0) {
            const int eq = line.indexOf(QLatin1Char('='));
            // The value is everything after the first equals sign, untrimmed: "a=b=c" gives "b=c".
            // A line without the sign and a missing name both give a null string; hasParam tells
            // them apart.
            return eq < 0 ? QString() : line.mid(eq + 1);
        }
    }
    return QString();
}

bool Database::hasParam(const QString& name) const
{
    const QString n = name.trimmed();
    return std::any_of(params_.begin(), params_.end(),
                       [&](const QString& line) { return lineName(line).compare(n, Qt::CaseInsensitive) == 0; });
}

// Lets go of the present connection first, so a null handle amounts to a detach.
void Database::attach(void* nativeHandle)
{
    if (conn_)
        detach();
    if (!nativeHandle)
        return;
    conn_ = driver::attach(nativeHandle);
    attached_ = true;
}

// Datasets are closed only with a connection of our own; releasing an attached handle leaves them
// open.
void Database::detach()
{
    if (!conn_)
        return;
    if (!attached_) {
        // A connection of our own is closed with its datasets.
        close();
        return;
    }
    conn_.reset();  // the attached connection never closes the foreign handle
    attached_ = false;
}

bool Database::isAttached() const { return attached_ && conn_; }

bool Database::connected() const { return conn_ != nullptr; }

Connection& Database::connection()
{
    if (conn_)
        return *conn_;
    if (params_.isEmpty())
        throw Error(msg::text(msg::Id::DatabaseNoParams, {alias_}));
    // Runs while conn_ is still null, so the handler may call setParams, which refuses once
    // connected. An entirely empty list was already refused above.
    if (beforeConnect)
        beforeConnect(*this);
    // Stored before onConnect runs, so a handler that calls connection() gets this one instead of
    // connecting again. If the driver throws, conn_ stays null and the next call tries again.
    conn_ = driver::connect(params_);
    attached_ = false;
    // The handler's failure reaches the caller; the connection stays open.
    if (onConnect)
        onConnect(*this);
    return *conn_;
}

void Database::close()
{
    // Datasets close first, while the connection still exists.
    closeDatasets();
    conn_.reset();
    attached_ = false;
}

// Connects when needed, whereas commit and rollback throw without a connection instead of opening
// a new one.
void Database::startTransaction() { connection().startTransaction(); }

void Database::commit()
{
    if (!conn_)
        throw Error(msg::text(msg::Id::DatabaseNotConnected, {alias_}));
    conn_->commit();
}

void Database::rollback()
{
    if (!conn_)
        throw Error(msg::text(msg::Id::DatabaseNotConnected, {alias_}));
    conn_->rollback();
}

bool Database::inTransaction() const { return conn_ && conn_->inTransaction(); }

ReadSnapshot::ReadSnapshot(Database& database) { begin(database); }

// An unknown alias gives an object that does nothing.
ReadSnapshot::ReadSnapshot(const QString& alias)
{
    if (Database* d = Database::find(alias))
        begin(*d);
}

void ReadSnapshot::begin(Database& database)
{
    Connection& c = database.connection();
    // Inside a transaction already under way conn_ stays null, so end does not roll back the
    // caller's work.
    if (c.inTransaction())
        return;
    c.startSnapshot();
    conn_ = &c;
}

ReadSnapshot::~ReadSnapshot() { end(); }

void ReadSnapshot::end()
{
    if (!conn_)
        return;
    // Emptying conn_ first makes a second call harmless: an explicit end followed by the
    // destructor rolls back once.
    Connection* c = std::exchange(conn_, nullptr);
    try {
        c->rollback();
    } catch (...) {
        // Nothing was written; a connection that failed meanwhile has no
        // transaction left to end.
    }
}

const std::vector<Dataset*>& Database::datasets() const { return datasets_; }

void Database::closeDatasets()
{
    // Each close unregisters its dataset and so changes datasets_, hence the copy.
    const std::vector<Dataset*> copy = datasets_;
    for (Dataset* ds : copy)
        ds->close();
}

void Database::registerDataset(Dataset* ds)
{
    if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end())
        datasets_.push_back(ds);
}

void Database::unregisterDataset(Dataset* ds)
{
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), ds), datasets_.end());
}

}  // namespace db
