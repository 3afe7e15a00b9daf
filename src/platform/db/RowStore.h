#pragma once
// Compact store of the rows of a result, filled by a driver's cursor and read
// by the dataset layer. One 16-byte cell per value (null, number, integer,
// text, other) and no allocation per cell: the texts of all rows are decoded
// once into one UTF-16 arena, each followed by a terminating 0. Reading a
// text hands out a QString that shares the arena (no copy); such a string
// keeps the arena alive after the store moves on, and writing to it detaches
// it as for any shared QString. Values become QVariants only when asked for.

#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace db {

using Value = QVariant;

struct StoredCell {
    enum Tag : quint8 { Null, Double, Int, Text, Other };
    union {
        double d;          // Double
        qint64 i;          // Int; Other: index of the value kept aside
        struct {
            quint32 off;   // Text: position in the arena (UTF-16 units)
            quint32 len;
        } text;
    };
    Tag tag;
};

class RowStore {
public:
    // Empties the store for a result of the given width. Memory is kept for
    // the next result unless a text handed out still shares the arena.
    void reset(int columns);
    int columns() const { return ncols_; }
    int rows() const { return rows_; }

    // Appends a row of null cells and returns its first cell (valid until
    // the next append).
    StoredCell* appendRow()
    {
        const size_t at = size_t(rows_) * size_t(ncols_);
        if (cells_.size() < at + size_t(ncols_))
            cells_.resize(std::max(at + size_t(ncols_), cells_.size() * 2));
        ++rows_;
        StoredCell* c = cells_.data() + at;
        for (int k = 0; k < ncols_; ++k)
            c[k].tag = StoredCell::Null;
        return c;
    }
    static void setDouble(StoredCell& c, double v) { c.tag = StoredCell::Double; c.d = v; }
    static void setInt(StoredCell& c, qint64 v) { c.tag = StoredCell::Int; c.i = v; }
    void setUtf8(StoredCell& c, const char* s, qsizetype bytes);
    void setText(StoredCell& c, QStringView s);
    // Any value: null, double, integer and text go to cells, the rest aside.
    void setValue(StoredCell& c, const Value& v);

    const StoredCell& at(int row, int column) const { return cells_[size_t(row) * size_t(ncols_) + size_t(column)]; }
    QString text(const StoredCell& c) const
    {
        QString::DataPointer dp = arena_.data_ptr();  // shares the arena
        dp.ptr += c.text.off;
        dp.size = c.text.len;
        return QString(std::move(dp));
    }
    Value value(const StoredCell& c) const;

private:
    char16_t* textSpace(qsizetype units);  // room for units + terminator at used_

    int ncols_ = 0;
    int rows_ = 0;
    std::vector<StoredCell> cells_;  // capacity kept across results
    QString arena_;                  // its size is the room; used_ is the fill
    qsizetype used_ = 0;
    std::vector<Value> others_;
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};

}  // namespace db
