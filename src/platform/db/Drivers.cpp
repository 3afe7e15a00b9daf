// The driver is chosen when a connection opens: a server address is the
// server's driver, anything else a file of the embedded database.

#include "platform/db/Driver.h"
#include "platform/db/postgresql/PgDriver.h"
#include "platform/db/sqlite/SqliteDriver.h"

namespace db {

// Drivers that cannot send queries together open them in turn.
std::vector<std::unique_ptr<Cursor>> Connection::openAll(const std::vector<Statement>& queries)
{
    std::vector<std::unique_ptr<Cursor>> out;
    out.reserve(queries.size());
    for (const Statement& q : queries)
        out.push_back(open(q.sql, q.params));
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
