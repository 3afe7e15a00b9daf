/*
 * Reads Oracle SQL text into a form that a writer can work on. read() tokenizes the text and
 * decides by the first word: blocks are split into steps by parseBlock, COMMIT, ROLLBACK and SET
 * ROLE are filled in directly, and other statements become a parenthesis tree from buildTree with
 * needsWriter set. The helpers between them test, split and name the nodes of such a tree. Tokens
 * keep their start and end offsets in the source, which parseBlock and the password masking use to
 * cut text out of the original. Errors leave as DbError with Oracle's codes.
 */
#include "platform/db/sql/OracleReader.h"

#include <algorithm>

namespace db::sql {

// ---------------------------------------------------------------------------
// Tokens

void fail(int code, const QString& text, const QString& sql)
{
    // Always throws, so callers need no return after it. The code is padded to five digits: 911
    // gives "ORA-00911".
    throw DbError(code, QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text), sql);
}

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentChar(QChar c)
{
    // Digits are accepted here but not as a first character. Parameter names are tested with this
    // function alone, so :1 is a valid parameter.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

}  // namespace

// Splits the text into tokens whose range runs from the first character to one past the last.
// Blanks and comments yield no token but still count in the offsets, so the ranges always refer to
// the unchanged source.
std::vector<Tok> tokenize(const QString& s)
{
    std::vector<Tok> out;
    const int n = int(s.size());
    int i = 0;
    auto push = [&](T t, int from, int to, QString text) {
        // Stores the text both as written and in upper case. Strings and quoted identifiers do not
        // go through push, because their second copy must keep its case.
        Tok k{t, text, text.toUpper(), from, to};
        out.push_back(std::move(k));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = close < 0 ? n : close + 2;
            continue;
        }
        const int start = i;
        if (c == QLatin1Char('\'')) {
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the string: 'it''s' yields the
                    // text it's. Without this test the string would end at the first of the two.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                v += s[i++];
            }
            if (!closed)
                fail(1756, QStringLiteral("quoted string not properly terminated"), s);
            Tok k{T::Str, v, v, start, i};
            out.push_back(std::move(k));
            continue;
        }
        if (c == QLatin1Char('"')) {
            const int close = int(s.indexOf(QLatin1Char('"'), i + 1));
            if (close < 0)
                fail(1740, QStringLiteral("missing double quote in identifier"), s);
            const QString v = s.mid(i + 1, close - i - 1);
            if (v.isEmpty())
                fail(1741, QStringLiteral("illegal zero-length identifier"), s);
            i = close + 1;
            Tok k{T::QIdent, v, v, start, i};
            out.push_back(std::move(k));
            continue;
        }
        // A number may start with a point, as in .5. A sign is not part of it: -5 gives an
        // operator and a number.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            // A point followed by a second point is left alone, so "1..5" reads as 1, a dot and
            // .5, while "1." keeps its point.
            if (i < n && s[i] == QLatin1Char('.') && !(i + 1 < n && s[i + 1] == QLatin1Char('.'))) {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                // The exponent is taken only if a digit follows: 1e5 is one number, but in "1e"
                // the number ends at 1 and e becomes an identifier. i moves only after this test,
                // so nothing has to be undone.
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(T::Num, start, i, s.mid(start, i - start));
            continue;
        }
        if (isIdentStart(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            push(T::Ident, start, i, s.mid(start, i - start));
            continue;
        }
        // The range includes the colon, the text does not. ":=" fails this test because '=' cannot
        // be part of a name, and it is picked up by the operators below.
        if (c == QLatin1Char(':') && i + 1 < n && isIdentChar(s[i + 1])) {
            ++i;
            while (i < n && isIdentChar(s[i]))
                ++i;
            push(T::Param, start, i, s.mid(start + 1, i - start - 1));
            continue;
        }
        if (c == QLatin1Char('(')) {
            // "(+)" right after a column marks an outer join.
            int j = i + 1;
            while (j < n && s[j].isSpace())
                ++j;
            // The check on the previous token and the look-ahead for ")" keep ordinary parentheses
            // apart: "X ( + )" is the outer join mark, while "F(+5)" opens a normal group.
            if (j < n && s[j] == QLatin1Char('+') && !out.empty()
                && (out.back().t == T::Ident || out.back().t == T::QIdent)) {
                int k = j + 1;
                while (k < n && s[k].isSpace())
                    ++k;
                if (k < n && s[k] == QLatin1Char(')')) {
                    i = k + 1;
                    push(T::Outer, start, i, QStringLiteral("(+)"));
                    continue;
                }
            }
            ++i;
            push(T::LParen, start, i, QStringLiteral("("));
            continue;
        }
        auto two = [&](const char* op) {
            return i + 1 < n && s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1]);
        };
        // Pairs are tried before single characters; otherwise "<=" would come out as "<" and "=".
        if (two("||") || two("<>") || two("!=") || two("^=") || two("<=") || two(">=") || two(":=")) {
            i += 2;
            push(T::Op, start, i, s.mid(start, 2));
            continue;
        }
        ++i;
        switch (c.unicode()) {
        case ')': push(T::RParen, start, i, QStringLiteral(")")); break;
        case ',': push(T::Comma, start, i, QStringLiteral(",")); break;
        case ';': push(T::Semi, start, i, QStringLiteral(";")); break;
        case '.': push(T::Dot, start, i, QStringLiteral(".")); break;
        case '=': case '<': case '>': case '+': case '-': case '*': case '/':
            push(T::Op, start, i, QString(c));
            break;
        // Also reached by '!', '^', '|' or ':' standing alone, since these are accepted only as
        // part of a longer token.
        default:
            fail(911, QStringLiteral("invalid character"), s);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Parenthesis tree: a group node holds the tokens between its parentheses.

Seq buildTree(const std::vector<Tok>& toks, const QString& sql)
{
    // stack[0] collects the statement's top level, and each open parenthesis adds a list on top of
    // it. The size is therefore one more than the number of open parentheses, and opens holds the
    // matching "(" tokens.
    std::vector<Seq> stack(1);
    std::vector<Tok> opens;
    for (const Tok& t : toks) {
        if (t.t == T::LParen) {
            // Allows 200 nested levels and refuses the next one, which bounds the depth of
            // recursive walks over the tree such as oracleExprName.
            if (stack.size() > 200)
                fail(900, QStringLiteral("invalid SQL statement"), sql);
            stack.emplace_back();
            opens.push_back(t);
        } else if (t.t == T::RParen) {
            if (stack.size() == 1)
                fail(933, QStringLiteral("SQL command not properly ended"), sql);
            Node g;
            // A group carries the "(" as its token and the position after the ")" as endPos, so
            // together they span the whole source text of the group.
            g.tok = opens.back();
            g.group = true;
            g.kids = std::move(stack.back());
            g.endPos = t.end;
            opens.pop_back();
            stack.pop_back();
            stack.back().push_back(std::move(g));
        } else {
            Node nd;
            nd.tok = t;
            stack.back().push_back(std::move(nd));
        }
    }
    if (stack.size() != 1)
        fail(907, QStringLiteral("missing right parenthesis"), sql);
    return std::move(stack[0]);
}


// ---------------------------------------------------------------------------
// Keywords that never start an operand.

const QSet<QString>& keywords()
{
    // Words missing here count as names: NULL and SYSDATE, for example, pass isName. Adding a word
    // changes what may serve as an alias or as a procedure name in a block.
    static const QSet<QString> k = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "IS", "LIKE", "BETWEEN", "EXISTS",
        "WHEN", "THEN", "ELSE", "END", "AS", "ON", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER",
        "FULL", "CROSS", "NATURAL", "USING", "GROUP", "BY", "ORDER", "HAVING", "UNION", "ALL",
        "INTERSECT", "MINUS", "DISTINCT", "UNIQUE", "ASC", "DESC", "NULLS", "ESCAPE", "SET",
        "VALUES", "INTO", "INSERT", "UPDATE", "DELETE", "OVER", "PARTITION", "FOR", "WITH",
        "CASE", "PRIOR", "CONNECT", "START", "ANY", "SOME", "MERGE", "RETURNING"};
    return k;
}

bool isKw(const Node& n, const char* kw)
{
    // Quoted identifiers have another token type, so "FROM" in double quotes is never taken for
    // the keyword.
    return !n.group && n.tok.t == T::Ident && n.tok.up == QLatin1String(kw);
}

bool isKeyword(const Node& n)
{
    return !n.group && n.tok.t == T::Ident && keywords().contains(n.tok.up);
}

bool isName(const Node& n)  // identifier usable as a name or alias
{
    return !n.group && ((n.tok.t == T::Ident && !keywords().contains(n.tok.up)) || n.tok.t == T::QIdent);
}

// Oracle folds unquoted names to upper case and keeps quoted ones: emp becomes EMP, "emp" stays
// emp.
QString nameOf(const Tok& t) { return t.t == T::QIdent ? t.text : t.up; }

QString quoteId(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quoteStr(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Splits a sequence at top-level tokens of type t.
std::vector<Seq> splitBy(const Seq& s, T t)
{
    // Starts with one part, so the result is never empty: no separator gives one part, two give
    // three, and an empty input gives one empty part. Separators inside a group are not seen, as
    // the group is a single node here.
    std::vector<Seq> parts(1);
    for (const Node& n : s) {
        if (!n.group && n.tok.t == t)
            parts.emplace_back();
        else
            parts.back().push_back(n);
    }
    return parts;
}

Seq slice(const Seq& s, size_t from, size_t to)
{
    // Both ends are clamped to the size, so slice(s, 2, 10) of five nodes gives the last three.
    // from must not exceed to.
    return Seq(s.begin() + std::ptrdiff_t(std::min(from, s.size())),
               s.begin() + std::ptrdiff_t(std::min(to, s.size())));
}

// Oracle's name for an unaliased expression: its text, upper case, no blanks.
QString oracleExprName(const Seq& s)
{
    // Built from tokens, so blanks and comments vanish: nvl(a, 'x') becomes NVL(A,'X'). A quoted
    // identifier contributes its text in its own case and without the quotes.
    QString out;
    for (const Node& n : s) {
        if (n.group) {
            out += QLatin1Char('(') + oracleExprName(n.kids) + QLatin1Char(')');
        } else if (n.tok.t == T::Str) {
            out += quoteStr(n.tok.text).toUpper();
        } else if (n.tok.t == T::QIdent) {
            out += n.tok.text;
        } else if (n.tok.t == T::Param) {
            out += QLatin1Char(':') + n.tok.up;
        } else {
            out += n.tok.up;
        }
    }
    return out;
}

// Top-level AND conjuncts of a condition (the AND of a BETWEEN stays); the
// whole condition when an OR stands at its top level.
std::vector<Seq> conjuncts(const Seq& where, bool* topOrOut)
{
    std::vector<Seq> conj(1);
    bool topOr = false;
    // Counts the BETWEENs still waiting for their AND. In "A BETWEEN 1 AND 2 AND B = 3" the first
    // AND lowers the count and stays in the conjunct, and the second one splits, giving two parts.
    int betweens = 0;
    for (const Node& n : where) {
        if (isKw(n, "BETWEEN"))
            ++betweens;
        if (isKw(n, "OR"))
            topOr = true;
        if (isKw(n, "AND")) {
            if (betweens > 0) {
                --betweens;
            } else {
                conj.emplace_back();
                continue;
            }
        }
        conj.back().push_back(n);
    }
    // With an OR at the top level the pieces between the ANDs are not conditions that must each
    // hold, so the split is discarded and the whole condition is returned as one part.
    if (topOr)
        conj.assign(1, where);
    if (topOrOut)
        *topOrOut = topOr;
    return conj;
}

// ---------------------------------------------------------------------------
// Blocks

namespace {

// Splits BEGIN ... END into steps, first into token lists at the semicolons and then by the first
// word of each list. Anything it does not recognise ends in a thrown error, so no step is silently
// dropped.
void parseBlock(const QString& sql, const std::vector<Tok>& toks, Translation& tr)
{
    auto blockError = [&](const Tok* at, const QString& what) {
        int line = 1, col = 1;
        if (at) {
            for (int k = 0; k < at->pos && k < sql.size(); ++k) {
                if (sql[k] == QLatin1Char('\n')) {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
        }
        fail(6550, QStringLiteral("line %1, column %2:\nPLS-00103: %3").arg(line).arg(col).arg(what), sql);
    };
    if (toks[0].up == QLatin1String("DECLARE"))
        blockError(&toks[0], QStringLiteral("declarations are not supported"));
    // BEGIN ... END [;]
    size_t last = toks.size();
    if (last > 0 && toks[last - 1].t == T::Semi)
        --last;
    if (last < 2 || toks[last - 1].up != QLatin1String("END") || toks[last - 1].t != T::Ident)
        blockError(last > 0 ? &toks[last - 1] : nullptr, QStringLiteral("Encountered the end of input when expecting END"));
    std::vector<std::vector<const Tok*>> stmts(1);
    int depth = 0;
    // Skips BEGIN at index 0 and stops before END. For "BEGIN A; B; END;" last is 6, so i runs
    // from 1 to 4 and the lists are A, B and an empty one.
    for (size_t i = 1; i + 1 < last; ++i) {
        const Tok& t = toks[i];
        if (t.t == T::LParen)
            ++depth;
        else if (t.t == T::RParen)
            --depth;
        if (t.t == T::Semi && depth == 0) {
            stmts.emplace_back();
            continue;
        }
        stmts.back().push_back(&t);
    }
    // Each semicolon opens a new list, so the last list must be empty; tokens in it mean that the
    // final statement lacks its semicolon. The empty list is then removed, which leaves "BEGIN
    // END" with no steps.
    if (!stmts.back().empty())
        blockError(stmts.back().back(), QStringLiteral("Encountered the symbol \"END\" when expecting \";\""));
    stmts.pop_back();
    for (const auto& st : stmts) {
        if (st.empty())
            blockError(nullptr, QStringLiteral("Encountered the symbol \";\""));
        BlockStep step;
        const Tok& f = *st.front();
        // Cut from the source and not joined from tokens, so spacing, case and inner comments stay
        // as written.
        step.text = sql.mid(f.pos, st.back()->end - f.pos);
        const QString& u = f.up;
        // NULL, COMMIT and ROLLBACK are not in keywords(), so they must be tested before the call
        // branch, which would otherwise take them as procedure names.
        if (f.t == T::Ident && u == QLatin1String("NULL") && st.size() == 1) {
            step.kind = BlockStep::Kind::Null;
        } else if (f.t == T::Ident && u == QLatin1String("COMMIT") && st.size() == 1) {
            step.kind = BlockStep::Kind::Commit;
        } else if (f.t == T::Ident && u == QLatin1String("ROLLBACK") && st.size() == 1) {
            step.kind = BlockStep::Kind::Rollback;
        } else if (f.t == T::Ident
                   && (u == QLatin1String("INSERT") || u == QLatin1String("UPDATE") || u == QLatin1String("DELETE"))) {
            step.kind = BlockStep::Kind::Sql;
        } else if (f.t == T::Ident && !keywords().contains(u) && u != QLatin1String("BEGIN")
                   && u != QLatin1String("IF") && u != QLatin1String("DECLARE")) {
            // name (. name)* [ ( args ) ]
            size_t k = 0;
            QStringList names{u};
            ++k;
            // Only unquoted parts are joined, in upper case: pkg.proc becomes PKG.PROC. A quoted
            // part ends the loop and is then refused because it is not "(".
            while (k + 1 < st.size() && st[k]->t == T::Dot && st[k + 1]->t == T::Ident) {
                names << st[k + 1]->up;
                k += 2;
            }
            step.kind = BlockStep::Kind::Call;
            step.procedure = names.join(QLatin1Char('.'));
            if (k < st.size()) {
                if (st[k]->t != T::LParen || st.back()->t != T::RParen)
                    blockError(st[k], QStringLiteral("Encountered the symbol \"%1\"").arg(st[k]->text));
                // d is the parenthesis depth within the call, and only commas at depth 1 separate
                // arguments. "P(F(1, 2), :X)" therefore gives "F(1, 2)" and ":X", each cut from
                // the source and trimmed.
                int d = 0;
                int argStart = st[k]->end;
                for (size_t m = k; m < st.size(); ++m) {
                    const Tok& t = *st[m];
                    if (t.t == T::LParen) {
                        ++d;
                    } else if (t.t == T::RParen) {
                        --d;
                        if (d == 0) {
                            if (m + 1 != st.size())
                                blockError(st[m + 1], QStringLiteral("Encountered the symbol \"%1\"").arg(st[m + 1]->text));
                            const QString a = sql.mid(argStart, t.pos - argStart).trimmed();
                            // "P()" must give no arguments, so an empty text is skipped while the
                            // list is empty. In "P(1,)" the list already has an entry, so the
                            // empty text is added and the check below rejects it.
                            if (!a.isEmpty() || !step.args.isEmpty())
                                step.args << a;
                        }
                    } else if (t.t == T::Comma && d == 1) {
                        step.args << sql.mid(argStart, t.pos - argStart).trimmed();
                        argStart = t.end;
                    }
                }
                for (const QString& a : step.args)
                    if (a.isEmpty())
                        blockError(st[k], QStringLiteral("Encountered the symbol \",\""));
            }
        } else {
            blockError(&f, QStringLiteral("Encountered the symbol \"%1\"").arg(f.text));
        }
        tr.steps.push_back(std::move(step));
    }
}

}  // namespace

ReadStatement read(const QString& oracleSql)
{
    ReadStatement out;
    auto tr = std::make_shared<Translation>();
    // out.tr and tr share one object, so what is filled in through tr later is also what the
    // caller receives.
    out.tr = tr;
    tr->source = oracleSql;
    tr->redacted = oracleSql;
    std::vector<Tok> toks = tokenize(oracleSql);
    if (toks.empty())
        fail(900, QStringLiteral("invalid SQL statement"), oracleSql);
    // Empty if the text does not start with a plain word, as in "(SELECT ...", which then takes
    // the general path to the tree.
    const QString first = toks[0].t == T::Ident ? toks[0].up : QString();
    if (first == QLatin1String("BEGIN") || first == QLatin1String("DECLARE")) {
        tr->kind = Translation::Kind::Block;
        parseBlock(oracleSql, toks, *tr);
        return out;
    }
    // A statement may carry one trailing ';'.
    if (toks.back().t == T::Semi)
        toks.pop_back();
    if (toks.empty())
        fail(900, QStringLiteral("invalid SQL statement"), oracleSql);
    // Blocks have already returned, so a semicolon left at this point stands inside or between
    // statements.
    for (const Tok& t : toks)
        if (t.t == T::Semi)
            fail(911, QStringLiteral("invalid character"), oracleSql);
    if (first == QLatin1String("COMMIT") || first == QLatin1String("ROLLBACK")) {
        if (toks.size() > 2 || (toks.size() == 2 && toks[1].up != QLatin1String("WORK")))
            fail(900, QStringLiteral("invalid SQL statement"), oracleSql);
        tr->kind = first == QLatin1String("COMMIT") ? Translation::Kind::Commit : Translation::Kind::Rollback;
        return out;
    }
    if (first == QLatin1String("SET")) {
        // SET ROLE role IDENTIFIED BY password
        if (toks.size() >= 2 && toks[1].up == QLatin1String("ROLE")) {
            tr->kind = Translation::Kind::SetRole;
            const bool nameOk = toks.size() >= 3 && (toks[2].t == T::Ident || toks[2].t == T::QIdent);
            if (!nameOk)
                fail(1919, QStringLiteral("role does not exist"), oracleSql);
            tr->role = toks[2].t == T::QIdent ? toks[2].text : toks[2].up;
            if (toks.size() == 3) {
                tr->redacted = oracleSql;
                return out;
            }
            if (toks.size() == 6 && toks[3].up == QLatin1String("IDENTIFIED") && toks[4].up == QLatin1String("BY")
                && (toks[5].t == T::Ident || toks[5].t == T::QIdent)) {
                // Taken as written, without upper-casing, unlike an unquoted role name.
                tr->password = toks[5].text;
                // The password never shows in an error text.
                tr->redacted = oracleSql.left(toks[5].pos) + QStringLiteral("********") + oracleSql.mid(toks[5].end);
                return out;
            }
            // Does not go through fail(), which would attach the full statement. The error text
            // instead stops before the sixth token, or is just "SET ROLE" if there are fewer
            // tokens.
            throw DbError(933, QStringLiteral("ORA-00933: SQL command not properly ended"),
                          toks.size() > 5 ? oracleSql.left(toks[5].pos) + QStringLiteral("********") : QStringLiteral("SET ROLE"));
        }
        fail(922, QStringLiteral("missing or invalid option"), oracleSql);
    }
    out.tree = buildTree(toks, oracleSql);
    // Tells the caller that the translation is not finished: its SQL must still be written from
    // the tree. The branches that return earlier have no tree.
    out.needsWriter = true;
    return out;
}

}  // namespace db::sql
