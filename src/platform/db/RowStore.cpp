// Compact row store: cell blocks, UTF-16 text blocks, and the generic fetch of
// a cursor into it.

#include "platform/db/Driver.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace db {

void RowStore::reset(int columns)
{
    ncols_ = columns;
    rows_ = 0;
    others_.clear();
    // 2^shift_ rows per cell block.
    const int cells = std::max(kBlockCells, columns);
    if (cells != blockCells_) {
        cellBlocks_.clear();
        blockCells_ = cells;
    }
    shift_ = columns > 0 ? 0 : 30;
    while (columns > 0 && (2 << shift_) * columns <= blockCells_)
        ++shift_;
    mask_ = (1 << shift_) - 1;
    // A text handed out from the last result still shares its block: leave
    // the block to that string.
    for (QString& b : textBlocks_)
        if (!b.isDetached())
            b = QString();
    textBlock_ = 0;
    used_ = 0;
    textBase_ = nullptr;
    textRoom_ = 0;
}

char16_t* RowStore::nextTextBlock(qsizetype units)
{
    constexpr qsizetype kBlockUnits = 32767;  // 64 KiB with the header
    if (units + 1 > qsizetype(UINT32_MAX))
        throw std::length_error("text too long for the row store");
    for (;;) {
        if (textBlock_ == textBlocks_.size())
            textBlocks_.emplace_back();
        QString& b = textBlocks_[textBlock_];
        // New or left to a string: a fresh block. The first blocks are
        // small (most results are a few rows: lookups, totals), then they
        // double up to the full size.
        if (b.isEmpty())
            b.resize(std::max(std::min(kBlockUnits, qsizetype(1024) << std::min<size_t>(textBlock_, 5)), units + 1));
        if (used_ + units + 1 <= b.size()) {
            textBase_ = reinterpret_cast<char16_t*>(b.data());
            textRoom_ = b.size();
            return textBase_ + used_;
        }
        if (used_ == 0)  // a text longer than the block: a block of its own
            b.resize(units + 1);
        else {
            ++textBlock_;
            used_ = 0;
        }
    }
}

void RowStore::placeText(StoredCell& c, qsizetype units)
{
    c.tag = StoredCell::Text;
    c.block = quint32(textBlock_);
    c.text.off = quint32(used_);
    c.text.len = quint32(units);
    used_ += units + 1;
}

void RowStore::setUtf8(StoredCell& c, const char* s, qsizetype bytes)
{
    // UTF-8 never takes fewer units in UTF-16 than it has bytes.
    char16_t* const out = textSpace(bytes);
    qsizetype n = 0;
    // ASCII, the common case, is widened 16 bytes at a time, then byte by
    // byte; the first other byte hands the rest to Qt's decoder (invalid
    // sequences become U+FFFD there).
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; n + 16 <= bytes; n += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n));
        if (_mm_movemask_epi8(chunk) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + 8), _mm_unpackhi_epi8(chunk, zero));
    }
    for (; n + 8 <= bytes; n += 8) {
        const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + n));
        if (_mm_movemask_epi8(chunk) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_unpacklo_epi8(chunk, zero));
    }
#endif
    while (n < bytes && static_cast<unsigned char>(s[n]) < 0x80) {
        out[n] = char16_t(static_cast<unsigned char>(s[n]));
        ++n;
    }
    if (n < bytes) {
        QChar* end = utf8_.appendToBuffer(reinterpret_cast<QChar*>(out + n), QByteArrayView(s + n, bytes - n));
        n = reinterpret_cast<char16_t*>(end) - out;
    }
    out[n] = 0;
    placeText(c, n);
}

void RowStore::setText(StoredCell& c, QStringView s)
{
    char16_t* const out = textSpace(s.size());
    if (!s.isEmpty())
        std::memcpy(out, s.utf16(), size_t(s.size()) * sizeof(char16_t));
    out[s.size()] = 0;
    placeText(c, s.size());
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
