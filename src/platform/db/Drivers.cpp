// The driver is chosen when a connection opens: a server address is the
// server's driver, anything else a file of the embedded database.

#include "platform/db/Driver.h"
#include "platform/db/postgresql/PgDriver.h"
#include "platform/db/sqlite/SqliteDriver.h"

namespace db {

namespace {

// The rows of a cursor read to the end, served again.
class ReadCursor : public Cursor {
public:
    explicit ReadCursor(Cursor& c) : columns_(c.columns())
    {
        const int n = int(columns_.size());
        while (c.next()) {
            std::vector<Value>& row = rows_.emplace_back();
            for (int i = 0; i < n; ++i)
                row.push_back(c.value(i));
        }
    }
    const std::vector<ColumnInfo>& columns() const override { return columns_; }
    bool next() override { return ++row_ < int(rows_.size()); }
    Value value(int i) const override
    {
        return row_ >= 0 && row_ < int(rows_.size()) && i >= 0 && i < int(columns_.size()) ? rows_[size_t(row_)][size_t(i)]
                                                                                            : Value();
    }

private:
    std::vector<ColumnInfo> columns_;
    std::vector<std::vector<Value>> rows_;
    int row_ = -1;
};

}  // namespace

// Drivers that cannot send queries together open them in turn.
std::vector<std::unique_ptr<Cursor>> Connection::openAll(const std::vector<Statement>& queries)
{
    std::vector<std::unique_ptr<Cursor>> out;
    out.reserve(queries.size());
    for (const Statement& q : queries) {
        std::unique_ptr<Cursor> c = open(q.sql, q.params);
        out.push_back(std::make_unique<ReadCursor>(*c));
    }
    return out;
}

namespace driver {

// A handle of a server session opened in this process, else the embedded
// database's handle.
std::unique_ptr<Connection> attach(void* nativeHandle)
{
    if (auto c = postgresql::attachHandle(nativeHandle))
        return c;
    return sqlite::attachHandle(nativeHandle);
}

std::unique_ptr<Connection> connect(const QStringList& params)
{
    QString name;
    for (const QString& line : params) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("SERVER NAME"), Qt::CaseInsensitive) == 0) {
            name = line.mid(eq + 1).trimmed();
            break;
        }
    }
    if (postgresql::isServerAddress(name))
        return postgresql::connect(name);
    return sqlite::connectFile(name);
}

}  // namespace driver
}  // namespace db
