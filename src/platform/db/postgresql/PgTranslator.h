#pragma once
// Oracle dialect -> PostgreSQL SQL: the statement is read by the dialect's
// reader and written by the server's writer. Names are quoted as Oracle
// resolves them (upper case unless quoted), parameters are $1, $2 ..., and
// what PostgreSQL does differently ('' as NULL, || over NULLs, division of
// integers, DECODE over NULLs, dates plus days) is spelled out or left to the
// functions and operators of the "ORA" schema (see Dialect.cpp).

#include "platform/db/sql/Translation.h"

#include <memory>

namespace db::postgresql {

using sql::BlockStep;
using sql::Translation;

// Translates one statement or block; throws DbError for text it cannot handle.
std::shared_ptr<const Translation> translate(const QString& oracleSql);

// Process-wide cache in front of translate(); dropped when the catalog changes.
std::shared_ptr<const Translation> translateCached(const QString& oracleSql);

// "SCHEMA"."NAME" of a dotted Oracle name ("ZUVRA_PEC.SEQ_X", "ZUVRA.PKG_ZUVRA.GET_EMPRESA"):
// the first part is the schema, the rest one quoted name.
QString qualifiedName(const QString& dotted);

}  // namespace db::postgresql
