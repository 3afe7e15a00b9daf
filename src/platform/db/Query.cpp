// Query: statement lines, parameters, opening through the driver, execution,
// write-through of posted rows; UpdateSQL: the insert/modify/delete statements
// that carry a dataset's changes to the database.

#include "platform/db/Dataset.h"

#include "platform/format/Format.h"
#include "platform/format/Messages.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Walks a statement and calls onParam(name) for every parameter, skipping
// string literals, quoted identifiers and comments. Returns true when the
// text holds anything besides blanks and comments.
template <typename F>
bool scanSql(const QString& sql, F&& onParam)
{
    const int n = int(sql.size());
    bool hasCode = false;
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            hasCode = true;
            // '' and "" inside are the quote itself: both simply restart the scan.
            ++i;
            while (i < n && sql[i] != c)
                ++i;
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            i += 2;
            while (i < n && !(sql[i] == QLatin1Char('*') && i + 1 < n && sql[i + 1] == QLatin1Char('/')))
                ++i;
            i += 2;
        } else if (c == QLatin1Char(':')) {
            hasCode = true;
            if (i + 1 < n && (sql[i + 1] == QLatin1Char(':') || sql[i + 1] == QLatin1Char('='))) {
                i += 2;  // "::" and ":=" are not parameters
                continue;
            }
            int j = i + 1;
            if (j < n && sql[j].isDigit()) {
                while (j < n && sql[j].isDigit())
                    ++j;
            } else if (j < n && isNameStart(sql[j])) {
                while (j < n && isNameChar(sql[j]))
                    ++j;
            }
            if (j > i + 1)
                onParam(sql.mid(i + 1, j - i - 1));
            i = j;
        } else {
            if (!c.isSpace())
                hasCode = true;
            ++i;
        }
    }
    return hasCode;
}

bool isNull(const Value& v) { return !v.isValid() || v.isNull(); }

ParamType paramTypeOf(FieldKind k)
{
    switch (k) {
    case FieldKind::Float: return ParamType::Float;
    case FieldKind::Integer: return ParamType::Integer;
    case FieldKind::String:
    case FieldKind::Memo: return ParamType::String;
    case FieldKind::DateTime: return ParamType::DateTime;
    case FieldKind::Blob: return ParamType::Blob;
    case FieldKind::Unknown: break;
    }
    return ParamType::Unknown;
}

// A PL/SQL block ("BEGIN ...", "DECLARE ...") rather than one statement.
bool isBlock(const QString& sql)
{
    QString first;
    const QString t = sql.trimmed();
    for (QChar c : t) {
        if (!c.isLetter())
            break;
        first += c;
    }
    return first.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 ||
           first.compare(QLatin1String("DECLARE"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList parseParamNames(const QString& sql)
{
    // Screens and printouts set the same statements again and again (a
    // lookup per printed row): the names of a text are scanned once.
    static QMutex mutex;
    static QHash<QString, QStringList> cache;
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(sql);
        if (it != cache.constEnd())
            return it.value();
    }
    QStringList names;
    scanSql(sql, [&](const QString& name) {
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    });
    QMutexLocker lock(&mutex);
    if (cache.size() >= 1000)
        cache.clear();
    cache.insert(sql, names);
    return names;
}

// ===========================================================================
// Param

void Param::setAsDate(double day)
{
    type_ = ParamType::Date;
    setValue(std::floor(day));
}

double Param::asFloat() const
{
    if (isNull())
        return 0;
    bool ok = false;
    const double d = value_.toDouble(&ok);
    if (ok)
        return d;
    double out = 0;
    if (fmt::tryStrToFloat(value_.toString(), out))
        return out;
    throw Error(msg::text(msg::Id::ParamInvalidFloat, {value_.toString(), name_}));
}

QString Param::asString() const
{
    if (isNull())
        return QString();
    switch (type_) {
    case ParamType::Date:
        return fmt::dateToStr(value_.toDouble());
    case ParamType::DateTime:
        return fmt::dateTimeToStr(value_.toDouble());
    case ParamType::Float:
        return fmt::floatToStr(value_.toDouble());
    default:
        return value_.toString();
    }
}

// ===========================================================================
// Query

Query::Query(const QString& name) : Dataset(name) {}

Query::~Query() { close(); }

void Query::setDatabaseName(const QString& alias)
{
    if (alias == databaseName_)
        return;
    close();
    databaseName_ = alias;
}

Database* Query::database() const { return Database::find(databaseName_); }

void Query::reparse()
{
    close();
    sqlText_ = sql_.join(QLatin1Char('\n'));
    const QStringList names = parseParamNames(sqlText_);
    std::vector<Param> next;
    next.reserve(size_t(names.size()));
    for (const QString& n : names) {
        Param* old = findParam(n);
        next.push_back(old ? std::move(*old) : Param(n));
    }
    params_ = std::move(next);
}

void Query::setSql(const QStringList& lines)
{
    sql_ = lines;
    reparse();
}

void Query::setSqlText(const QString& text) { setSql(text.split(QLatin1Char('\n'))); }

QString Query::sqlLine(int i) const
{
    if (i < 0 || i >= sql_.size())
        throw Error(msg::text(msg::Id::SqlLineOutOfRange, {QString::number(i), displayName()}));
    return sql_[i];
}

void Query::addSql(const QString& line)
{
    sql_ << line;
    reparse();
}

void Query::insertSql(int i, const QString& line)
{
    if (i < 0 || i > sql_.size())
        throw Error(msg::text(msg::Id::SqlLineOutOfRange, {QString::number(i), displayName()}));
    sql_.insert(i, line);
    reparse();
}

void Query::deleteSql(int i)
{
    if (i < 0 || i >= sql_.size())
        throw Error(msg::text(msg::Id::SqlLineOutOfRange, {QString::number(i), displayName()}));
    sql_.removeAt(i);
    reparse();
}

void Query::clearSql()
{
    sql_.clear();
    reparse();
}

Param& Query::param(int i)
{
    if (i < 0 || i >= int(params_.size()))
        throw Error(msg::text(msg::Id::ParamIndexOutOfRange, {QString::number(i), displayName()}));
    return params_[size_t(i)];
}

Param* Query::findParam(const QString& name)
{
    QStringView n = QStringView(name).trimmed();
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    // As written first (the common case, and cheap), then without regard to case.
    for (Param& p : params_)
        if (QStringView(p.name()) == n)
            return &p;
    for (Param& p : params_)
        if (QStringView(p.name()).compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& Query::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    throw Error(msg::text(msg::Id::ParamNotFound, {name, displayName()}));
}

std::vector<BoundParam> Query::boundParams() const
{
    std::vector<BoundParam> out;
    out.reserve(params_.size());
    for (const Param& p : params_) {
        if (!p.bound())
            throw Error(msg::text(msg::Id::ParamNoValue, {p.name(), displayName()}));
        out.push_back(BoundParam{p.name(), p.dataType(), p.isNull() ? Value() : p.value()});
    }
    return out;
}

void Query::doOpen(std::vector<ColumnInfo>& columns, std::vector<Row>&)
{
    Database* db = database();
    if (!db)
        throw Error(msg::text(msg::Id::DatabaseNotFound, {databaseName_, displayName()}));
    std::unique_ptr<Cursor> cursor = std::move(ready_);
    if (!cursor)
        cursor = db->connection().open(sqlText(), boundParams());
    columns = cursor->columns();
    // Every row is fetched now, into the compact store.
    cursor->fetchAll(rowStore());
}

long long Query::execSQL()
{
    Database* db = database();
    if (!db)
        throw Error(msg::text(msg::Id::DatabaseNotFound, {databaseName_, displayName()}));
    const std::vector<BoundParam> bound = boundParams();
    rowsAffected_ = db->connection().execute(sqlText(), bound);
    return rowsAffected_;
}

void Query::writeThrough(UpdateStatus kind, Row& row) { Dataset::writeThrough(kind, row); }

void openTogether(const std::vector<Query*>& queries)
{
    std::vector<Query*> toOpen;
    std::vector<Statement> statements;
    Database* db = nullptr;
    for (Query* q : queries) {
        if (q->active())
            continue;
        Database* own = q->database();
        if (!own)
            throw Error(msg::text(msg::Id::DatabaseNotFound, {q->databaseName(), q->displayName()}));
        if (db && own != db)
            throw Error(QStringLiteral("Consultas de bancos de dados diferentes não podem ser abertas juntas (%1).")
                            .arg(q->displayName()));
        db = own;
        toOpen.push_back(q);
        statements.push_back(Statement{q->sqlText(), q->boundParams()});
    }
    if (toOpen.empty())
        return;
    std::vector<std::unique_ptr<Cursor>> cursors = db->connection().openAll(statements);
    for (size_t i = 0; i < toOpen.size(); ++i)
        toOpen[i]->ready_ = std::move(cursors[i]);
    try {
        for (Query* q : toOpen)
            q->open();
    } catch (...) {
        for (Query* q : toOpen)
            q->ready_.reset();
        throw;
    }
}

// ===========================================================================
// UpdateSQL

namespace {

// A stored value and the value the dataset read for it are the same: numbers
// and dates to their last digits (a number may come back through a decimal
// column as a double), text as text, null as null or empty text.
bool sameValue(const Value& stored, const Value& read)
{
    const bool storedNull = isNull(stored) || (stored.typeId() == QMetaType::QString && stored.toString().isEmpty());
    const bool readNull = isNull(read) || (read.typeId() == QMetaType::QString && read.toString().isEmpty());
    if (storedNull || readNull)
        return storedNull == readNull;
    const auto number = [](const Value& v, bool* ok) {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            *ok = true;
            return v.toDouble();
        default:
            *ok = false;
            return 0.0;
        }
    };
    bool a = false, b = false;
    const double x = number(stored, &a), y = number(read, &b);
    if (a && b)
        return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
    if (stored.typeId() == QMetaType::QByteArray || read.typeId() == QMetaType::QByteArray)
        return stored.toByteArray() == read.toByteArray();
    return stored.toString() == read.toString();
}

}  // namespace

// The row an update or delete is about to write must still hold what the
// dataset read: the columns the modify statement sets, compared with the old
// values of the fields it sets them from. Another session that changed one of
// them meanwhile would otherwise see its change overwritten without a word.
// The row is read for update, so the check holds until the write commits.
// Statements of another shape (no "update T set ... where" / "delete from T
// where") are judged by their row count only.
void UpdateSQL::checkUnchanged(Connection& conn, const Dataset& ds, const QString& sql,
                               const std::vector<BoundParam>& params, const std::vector<Value>& oldValues) const
{
    static const QRegularExpression target(
        QStringLiteral(R"(^\s*(?:update|delete(?:\s+/\*.*?\*/)?\s+from)(?:\s+/\*.*?\*/)?\s+([\w.$#"]+)\s+(?:set\s+.*?\s+)?where\s+(.+)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression setPart(
        QStringLiteral(R"(\bset\s+(.*?)\s+where\s)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression assignment(QStringLiteral(R"((?:^|,)\s*([\w$#]+)\s*=\s*:([\w$#]+)\s*(?=,|$))"));
    const QRegularExpressionMatch m = target.match(sql);
    const QRegularExpressionMatch sets = setPart.match(modifySQL.join(QLatin1Char('\n')));
    if (!m.hasMatch() || !sets.hasMatch())
        return;

    // Stored column -> the dataset column whose old value it must still hold.
    QStringList columns;
    std::vector<int> sources;
    auto it = assignment.globalMatch(sets.captured(1).trimmed());
    while (it.hasNext()) {
        const QRegularExpressionMatch a = it.next();
        const Field* f = ds.findField(a.captured(2));
        if (!f || f->role() != Field::Role::Data || f->column_ < 0 || size_t(f->column_) >= oldValues.size())
            continue;
        columns << a.captured(1);
        sources.push_back(f->column_);
    }
    if (columns.isEmpty())
        return;

    const QString where = m.captured(2);
    std::vector<BoundParam> whereParams;
    scanSql(where, [&](const QString& name) {
        for (const BoundParam& p : whereParams)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return;  // named twice: bound once
        for (const BoundParam& p : params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                whereParams.push_back(p);
                return;
            }
    });
    auto cursor = conn.open(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                m.captured(1) + QStringLiteral(" WHERE ") + where + QStringLiteral(" FOR UPDATE"),
                            whereParams);
    if (!cursor->next())
        throw Error(msg::text(msg::Id::UpdateRowChanged));
    for (int i = 0; i < int(sources.size()); ++i)
        if (!sameValue(cursor->value(i), oldValues[size_t(sources[size_t(i)])]))
            throw Error(msg::text(msg::Id::UpdateRowChanged));
}

void UpdateSQL::apply(Dataset& ds, UpdateStatus kind)
{
    const int ri = ds.currentIndex();
    if (ri < 0)
        throw Error(msg::text(msg::Id::DatasetNoCurrentRow, {ds.displayName()}));
    const bool editing = ds.state() == DataState::Edit || ds.state() == DataState::Insert;
    const std::vector<Value> values = editing ? ds.editBuffer_.values : ds.valuesOf(ri);
    std::vector<Value> old = ds.state() == DataState::Insert ? std::vector<Value>(values.size()) : ds.oldValuesAt(ri);
    execute(ds, kind, values, old);
}

void UpdateSQL::execute(Dataset& ds, UpdateStatus kind, const std::vector<Value>& values,
                        const std::vector<Value>& oldValues) const
{
    const QStringList* lines = nullptr;
    switch (kind) {
    case UpdateStatus::Inserted: lines = &insertSQL; break;
    case UpdateStatus::Modified: lines = &modifySQL; break;
    case UpdateStatus::Deleted: lines = &deleteSQL; break;
    case UpdateStatus::Unmodified: return;
    }
    const QString sql = lines->join(QLatin1Char('\n'));
    QStringList names;
    const bool hasCode = scanSql(sql, [&](const QString& name) {
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    });
    if (!hasCode)
        return;  // a statement made only of comments sends nothing

    std::vector<BoundParam> params;
    params.reserve(size_t(names.size()));
    for (const QString& name : names) {
        const bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const Field* f = nullptr;
        if (old)
            f = ds.findField(name.mid(4));
        const bool useOld = f != nullptr;
        if (!f)
            f = ds.findField(name);
        if (!f || f->role() != Field::Role::Data || f->column_ < 0)
            throw Error(msg::text(msg::Id::UpdateParamNoField, {name, ds.displayName()}));
        const auto& src = useOld ? oldValues : values;
        Value v = size_t(f->column_) < src.size() ? src[size_t(f->column_)] : Value();
        params.push_back(BoundParam{name, paramTypeOf(f->kind()), isNull(v) ? Value() : v});
    }
    Database* db = Database::find(databaseName);
    if (!db)
        throw Error(msg::text(msg::Id::UpdateDatabaseNotFound, {databaseName, ds.displayName()}));
    if (kind != UpdateStatus::Inserted && !isBlock(sql))
        checkUnchanged(db->connection(), ds, sql, params, oldValues);
    const long long changed = db->connection().execute(sql, params);
    // An update or delete of a row that another workstation deleted, or whose
    // key it changed, finds no row: the change would be lost without a word.
    // A block reports no row count and is not judged by it.
    if (changed == 0 && kind != UpdateStatus::Inserted && !isBlock(sql))
        throw Error(msg::text(msg::Id::UpdateRowChanged));
}

}  // namespace db
