#pragma once
// Oracle dialect -> SQLite SQL. A statement is tokenized (literals, quoted
// identifiers, comments and :params respected), grouped by parentheses and
// re-emitted with every Oracle construct the module uses rewritten into SQLite
// SQL plus the ORA_* functions of Functions.cpp. Translations are cached per
// statement text.

#include "platform/db/Driver.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db::sqlite {

struct Translation;

// One statement of an anonymous block.
struct BlockStep {
    enum class Kind { Null, Commit, Rollback, Sql, Call };
    Kind kind = Kind::Null;
    QString text;           // the statement (Sql) as written
    QString procedure;      // upper-cased name (Call)
    QStringList args;       // argument expressions as written (Call)
    int line = 1;           // line of the step inside the block (for ORA-06550)
    int column = 1;
};

struct Translation {
    enum class Kind { Query, Insert, Update, Delete, Block, SetRole, Commit, Rollback, Other };
    Kind kind = Kind::Other;
    QString source;                    // the statement as given
    QString sql;                       // SQLite SQL; parameters are ?1, ?2 ...
    QStringList params;                // upper-cased parameter names, ?N = params[N-1]
    QHash<QString, FieldKind> exprKinds;  // result column name -> kind of computed columns
    // Computed columns whose kind follows a column (NVL(d, ...), MIN(d),
    // TRUNC(d), d + 1): the driver reads the column's declared type through
    // "SELECT column FROM from" once per prepared statement.
    struct KindProbe {
        QString name;
        QString column;
        QString from;
        FieldKind fallback = FieldKind::Unknown;
    };
    std::vector<KindProbe> probes;
    QString target;                    // DML target table ("ZUVRA_PEC.BOLETIM_ABATE")
    bool usesSequences = false;
    std::vector<BlockStep> steps;      // Block
    QString role, password;            // SetRole (password as written, never shown)
    QString redacted;                  // statement text safe to show in errors
};

// Translates one statement or block; throws DbError (ORA-00900, ORA-00911,
// ORA-00907, ORA-01756, ORA-06550 ...) for text it cannot handle.
std::shared_ptr<const Translation> translate(const QString& oracleSql);

// Process-wide cache in front of translate(); dropped when the catalog changes.
std::shared_ptr<const Translation> translateCached(const QString& oracleSql);

// Name of the SQLite function that carries a catalog function.
QString mangledFunctionName(const QString& qualifiedName);

}  // namespace db::sqlite
