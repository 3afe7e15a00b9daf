/*
 * Runs one procedure call of a translated block. callStep first has procedureOf look the name up
 * in the catalog and check the argument count, then evaluates the arguments as one query and
 * passes the values to the definition's function. Errors raised here carry the block's redacted
 * text, not its source.
 */
#include "platform/db/sql/Translation.h"

namespace db::sql {

const ProcedureDef& procedureOf(const BlockStep& step, const QString& redacted)
{
    const ProcedureDef* def = Catalog::instance().procedure(step.procedure);
    auto fail = [&](const QString& pls) {
        return DbError(6550, QStringLiteral("ORA-06550: line %1, column %2:\n").arg(step.line).arg(step.column)
                                 + pls.arg(step.procedure),
                       redacted);
    };
    if (!def)
        throw fail(QStringLiteral("PLS-00201: identifier '%1' must be declared"));
    if (int(step.args.size()) < def->minArgs || int(step.args.size()) > def->maxArgs)
        throw fail(QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'"));
    return *def;
}

void callStep(Connection& c, Session& session, const Translation& block, const BlockStep& step,
              const std::vector<BoundParam>& params)
{
    const QString& redacted = block.redacted;
    const ProcedureDef& def = procedureOf(step, redacted);
    RoutineArgs args;
    if (!step.args.isEmpty()) {
        // Arguments are expressions: evaluate them through a query.
        auto cur = c.open(QStringLiteral("SELECT ") + step.args.join(QLatin1String(", ")) + QStringLiteral(" FROM DUAL"),
                          params);
        // One row is read, and its columns become the arguments in their written order.
        if (cur->next())
            for (int i = 0; i < int(cur->columns().size()); ++i)
                args.push_back(cur->value(i));
    }
    try {
        def.fn(session, args);
    } catch (const DbError&) {
        // Rethrown unchanged so that its own code reaches the caller; other exceptions are wrapped
        // as ORA-06512 with the procedure's name.
        throw;
    } catch (const std::exception& e) {
        throw DbError(6512, QStringLiteral("ORA-06512: at \"%1\": %2").arg(step.procedure, QString::fromUtf8(e.what())),
                      redacted);
    }
}

}  // namespace db::sql
