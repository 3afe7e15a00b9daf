#pragma once
// What a driver runs for one Oracle statement: its kind, the statement in the
// target's SQL with positional parameters, the names of those parameters, the
// field kinds of computed columns and, for an anonymous block, its steps.

#include "platform/db/Driver.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace db::sql {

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
    QString sql;                       // target SQL; parameter N is params[N-1]
    QStringList params;                // upper-cased parameter names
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

// The catalog procedure a block's Call step names, its arguments counted: an
// unknown procedure or a wrong number of arguments is ORA-06550 (PLS-00201,
// PLS-00306).
const ProcedureDef& procedureOf(const BlockStep& step, const QString& redacted);

// Runs a block's Call step on c: its arguments are evaluated through c, then
// the catalog procedure it names runs with session. An unknown procedure or a
// wrong number of arguments is ORA-06550 (PLS-00201, PLS-00306); an exception
// of the procedure that is not a database error comes out as ORA-06512.
void callStep(Connection& c, Session& session, const Translation& block, const BlockStep& step,
              const std::vector<BoundParam>& params);

}  // namespace db::sql

#include <QMutex>

#include <functional>
#include <memory>

namespace db::sql {

// Translations of one target by statement text, dropped when the catalog of
// routines changes (a name may turn into a function call).
class TranslationCache {
public:
    using Translate = std::function<std::shared_ptr<const Translation>(const QString&)>;
    explicit TranslationCache(Translate translate) : translate_(std::move(translate)) {}
    std::shared_ptr<const Translation> get(const QString& oracleSql);

private:
    Translate translate_;
    QMutex mutex_;
    QHash<QString, std::shared_ptr<const Translation>> cache_;
    int version_ = -1;
};

}  // namespace db::sql
