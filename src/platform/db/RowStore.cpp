// Compact row store: cells, the UTF-16 text arena, and the generic fetch of
// a cursor into it.

#include "platform/db/Driver.h"

#include <cstring>

namespace db {

void RowStore::reset(int columns)
{
    ncols_ = columns;
    rows_ = 0;
    used_ = 0;
    others_.clear();
    // A text handed out from the last result still shares the arena: leave
    // it to that string and start a new one.
    if (!arena_.isDetached())
        arena_ = QString();
}

char16_t* RowStore::textSpace(qsizetype units)
{
    const qsizetype need = used_ + units + 1;
    if (need > arena_.size()) {
        if (need > qsizetype(UINT32_MAX))
            throw std::length_error("result texts exceed the row store");
        arena_.resize(std::max<qsizetype>({need, arena_.size() * 2, 4096}));
    }
    return reinterpret_cast<char16_t*>(arena_.data()) + used_;
}

void RowStore::setUtf8(StoredCell& c, const char* s, qsizetype bytes)
{
    // UTF-8 never takes fewer units in UTF-16 than it has bytes.
    char16_t* const out = textSpace(bytes);
    qsizetype n = 0;
    // ASCII, the common case, is copied byte by byte; the first other byte
    // hands the rest to Qt's decoder (invalid sequences become U+FFFD there).
    while (n < bytes && static_cast<unsigned char>(s[n]) < 0x80) {
        out[n] = char16_t(static_cast<unsigned char>(s[n]));
        ++n;
    }
    if (n < bytes) {
        QChar* end = utf8_.appendToBuffer(reinterpret_cast<QChar*>(out + n), QByteArrayView(s + n, bytes - n));
        n = reinterpret_cast<char16_t*>(end) - out;
    }
    out[n] = 0;
    c.tag = StoredCell::Text;
    c.text.off = quint32(used_);
    c.text.len = quint32(n);
    used_ += n + 1;
}

void RowStore::setText(StoredCell& c, QStringView s)
{
    char16_t* const out = textSpace(s.size());
    if (!s.isEmpty())
        std::memcpy(out, s.utf16(), size_t(s.size()) * sizeof(char16_t));
    out[s.size()] = 0;
    c.tag = StoredCell::Text;
    c.text.off = quint32(used_);
    c.text.len = quint32(s.size());
    used_ += s.size() + 1;
}

void RowStore::setValue(StoredCell& c, const Value& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        c.tag = StoredCell::Null;
        return;
    case QMetaType::Double:
        setDouble(c, *static_cast<const double*>(v.constData()));
        return;
    case QMetaType::LongLong:
        setInt(c, *static_cast<const qlonglong*>(v.constData()));
        return;
    case QMetaType::QString:
        setText(c, *static_cast<const QString*>(v.constData()));
        return;
    default:
        c.tag = StoredCell::Other;
        c.i = qint64(others_.size());
        others_.push_back(v);
        return;
    }
}

Value RowStore::value(const StoredCell& c) const
{
    switch (c.tag) {
    case StoredCell::Null: return {};
    case StoredCell::Double: return Value(c.d);
    case StoredCell::Int: return Value(qlonglong(c.i));
    case StoredCell::Text: return Value(text(c));
    case StoredCell::Other: return others_[size_t(c.i)];
    }
    return {};
}

// The generic fetch, for drivers without a faster one.
void Cursor::fetchAll(RowStore& out)
{
    const int n = int(columns().size());
    out.reset(n);
    while (next()) {
        StoredCell* cells = out.appendRow();
        for (int i = 0; i < n; ++i)
            out.setValue(cells[i], value(i));
    }
}

}  // namespace db
