#pragma once
// Oracle dialect -> SQLite SQL: the statement is read by the dialect's reader
// and written by the embedded database's writer, in SQLite SQL plus the ORA_*
// functions of Functions.cpp. Translations are cached per statement text.

#include "platform/db/sql/Translation.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db::sqlite {

using sql::BlockStep;
using sql::Translation;

// Translates one statement or block; throws DbError (ORA-00900, ORA-00911,
// ORA-00907, ORA-01756, ORA-06550 ...) for text it cannot handle.
std::shared_ptr<const Translation> translate(const QString& oracleSql);

// Process-wide cache in front of translate(); dropped when the catalog changes.
std::shared_ptr<const Translation> translateCached(const QString& oracleSql);

// Name of the SQLite function that carries a catalog function.
QString mangledFunctionName(const QString& qualifiedName);

}  // namespace db::sqlite
