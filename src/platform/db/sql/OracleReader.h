#pragma once
// Reader of the Oracle dialect, shared by every target's writer: tokens
// (literals, quoted identifiers, comments and :params respected), a tree
// grouped by parentheses, the keyword and name rules, Oracle's names for
// unaliased expressions, and the statements that need no writer (blocks,
// COMMIT, ROLLBACK, SET ROLE).

#include "platform/db/sql/Translation.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace db::sql {

enum class T { Ident, QIdent, Str, Num, Param, Op, LParen, RParen, Comma, Semi, Dot, Outer };

struct Tok {
    T t;
    QString text;  // as written (identifiers and keywords: upper-cased in up)
    QString up;
    int pos = 0;   // offset in the source
    int end = 0;
};

// Throws DbError "ORA-<code>: <text>" naming the statement.
[[noreturn]] void fail(int code, const QString& text, const QString& sql);

std::vector<Tok> tokenize(const QString& s);

// Parenthesis tree: a group node holds the tokens between its parentheses.
struct Node {
    Tok tok;
    bool group = false;
    std::vector<Node> kids;
    int endPos = 0;  // for groups: offset after ')'
};

using Seq = std::vector<Node>;

Seq buildTree(const std::vector<Tok>& toks, const QString& sql);

inline int nodeStart(const Node& n) { return n.tok.pos; }
inline int nodeEnd(const Node& n) { return n.group ? n.endPos : n.tok.end; }

// Keywords that never start an operand.
const QSet<QString>& keywords();
bool isKw(const Node& n, const char* kw);
bool isKeyword(const Node& n);
bool isName(const Node& n);  // identifier usable as a name or alias
QString nameOf(const Tok& t);  // quoted as written, unquoted upper case
QString quoteId(const QString& name);
QString quoteStr(const QString& s);

// Splits a sequence at top-level tokens of type t.
std::vector<Seq> splitBy(const Seq& s, T t);
Seq slice(const Seq& s, size_t from, size_t to);

// Oracle's name for an unaliased expression: its text, upper case, no blanks.
QString oracleExprName(const Seq& s);

// Top-level AND conjuncts of a condition (the AND of a BETWEEN stays); the
// whole condition when an OR stands at its top level.
std::vector<Seq> conjuncts(const Seq& where, bool* topOrOut = nullptr);

// A statement as read: everything but the target SQL is filled in. For a
// SELECT, INSERT, UPDATE or DELETE (kind Other until a writer sets it) the
// tree is what a writer turns into its SQL.
struct ReadStatement {
    std::shared_ptr<Translation> tr;
    Seq tree;
    bool needsWriter = false;
};

// Throws DbError (ORA-00900, ORA-00911, ORA-00907, ORA-01756, ORA-06550 ...)
// for text that is not a statement of the dialect.
ReadStatement read(const QString& oracleSql);

}  // namespace db::sql
