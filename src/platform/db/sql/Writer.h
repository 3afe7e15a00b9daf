#pragma once
// Writer of a statement read in the Oracle dialect into a target's SQL. The
// walk over the tree, and with it every rule of the dialect (Oracle's names
// for result columns, field kinds, '' as NULL, || skipping NULLs, '/' as a
// division of numbers, DECODE matching NULL with NULL, (+) outer joins, DUAL,
// DELETE without FROM, sequences, SYSDATE, package functions without
// parentheses, schema-qualified names, ROWNUM limits) is written here once;
// each target derives a writer that spells the pieces in its own SQL.

#include "platform/db/sql/OracleReader.h"

#include <optional>

namespace db::sql {

struct Expr {
    Expr() = default;
    Expr(QString t, FieldKind k = FieldKind::Unknown, QString p = {}, QString tr = {})
        : text(std::move(t)), kind(k), probe(std::move(p)), truncOf(std::move(tr)) {}
    QString text;
    FieldKind kind = FieldKind::Unknown;
    QString probe;  // column whose declared type decides the kind
    QString truncOf;  // TRUNC(column) with one argument: the column reference
};

// An entry of an emitted condition: an operand (a folded chain) or an
// operator/keyword between operands.
struct Operand {
    bool term = false;
    QString truncOf;  // the operand is TRUNC(truncOf) of a plain column
};

class Writer {
public:
    Writer(const QString& sql, Translation& tr) : sql_(sql), tr_(tr) {}
    virtual ~Writer() = default;

    // Writes the statement's SQL into the translation (and its kind, target,
    // parameters and result kinds).
    void write(const Seq& s);

protected:
    // ---- what each target spells in its own way
    virtual QString placeholder(int n) const = 0;                 // parameter n (from 1)
    virtual QString tableName(const QString& schema, const QString& table) const = 0;
    virtual QString dual() const = 0;                              // a one-row table with DUMMY
    virtual QString nullText() const = 0;                          // the literal ''
    virtual QString sysdate() const = 0;
    virtual QString currentUser() const = 0;
    virtual QString sequence(const QString& name, bool next) const = 0;
    // A catalog routine (package function) with its arguments.
    virtual QString catalogCall(const QString& name, const std::vector<Expr>& a) const = 0;
    // Whether catalog procedures that the server implements (onServer) may be
    // called as functions: on the server they are functions returning void.
    virtual bool callsServerProcedures() const { return false; }
    virtual QString divide(const Expr& a, const Expr& b) const = 0;
    // a || b || ...: NULLs skipped, NULL when every part is NULL or empty.
    virtual QString concatenate(const std::vector<Expr>& parts) const = 0;
    virtual QString decode(const std::vector<Expr>& a) const = 0;
    // A built-in function of the dialect with its arguments checked; kind is
    // the result's kind (TO_CHAR of a date comes with a[0].kind DateTime).
    virtual QString function(const QString& name, const std::vector<Expr>& a, FieldKind kind) const = 0;
    // "FOR UPDATE [NOWAIT]" at the end of a SELECT ("" when the target has no row locks).
    virtual QString forUpdate(bool nowait) const = 0;
    // Alias given to a FROM subquery that has none ("" when none is needed).
    virtual QString subqueryAlias() { return {}; }
    // Rewrites of a written condition for the target's planner.
    virtual void predicate(QStringList&, std::vector<Operand>&) {}
    // Between the inner tables of a FROM list that outer joins follow: the
    // joins' conditions may name any of them.
    virtual QString innerJoinSeparator() const { return QStringLiteral(", "); }
    // An operand of LIKE: Oracle compares the text of a number or a date.
    virtual QString likeOperand(const QString& operand) const { return operand; }

    const QString& sql_;
    Translation& tr_;

    [[noreturn]] void unsupported(const QString& what) const;

private:
    int depth_ = 0;
    // Aliases seen on columns marked with (+) while emitting a WHERE conjunct.
    std::vector<QString>* outerSink_ = nullptr;
    bool inOver_ = false;
    // True while a condition (WHERE, ON, HAVING) is emitted: comparisons at
    // its boolean level may be rewritten for index use.
    bool predicate_ = false;
    QString currentFrom_;  // FROM clause of the SELECT whose items are emitted

    struct PredicateScope {
        PredicateScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
        ~PredicateScope() { flag_ = saved_; }
        bool& flag_;
        bool saved_;
    };
    // A condition: WHERE, ON and HAVING bodies.
    Expr cond(const Seq& s)
    {
        PredicateScope scope(predicate_, true);
        return expr(s);
    }

    QString param(const Tok& t);

    // ---- expressions
    Expr expr(const Seq& s);
    std::optional<Expr> primary(const Seq& s, size_t& i);
    Expr nameChain(const Seq& s, size_t& i);
    Expr call(const QString& name, const Node& args, const Seq& s, size_t& i);
    QString over(const Seq& s, size_t& i);
    std::vector<Expr> args(const Node& group);

    // ---- statements
    QString statement(const Seq& s);
    QString query(const Seq& s);                 // SELECT / compound / WITH
    QString selectPart(const Seq& s);            // one SELECT ... [ORDER BY]
    QString selectItems(const Seq& s);
    QString fromClause(const Seq& from, const Seq* where, QString& whereOut);
    QString tableRef(const Seq& item, bool dmlTarget, QString* aliasOut = nullptr);
    QString dml(const Seq& s);
    bool rownumLimit(const Seq& condition, QString& rows);

    static bool endsOperand(const Node& n);
};

// Reads a statement and, when it needs one, writes it with the target's writer W.
template <class W>
std::shared_ptr<const Translation> translateWith(const QString& oracleSql)
{
    ReadStatement st = read(oracleSql);
    if (st.needsWriter) {
        W w(oracleSql, *st.tr);
        w.write(st.tree);
    }
    return st.tr;
}

}  // namespace db::sql
