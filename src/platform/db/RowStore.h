#pragma once
// Compact store of the rows of a result, filled by a driver's cursor and read
// by the dataset layer. One 16-byte cell per value (null, number, integer,
// text, other) and no allocation per cell: texts are decoded once into blocks
// of UTF-16, each text followed by a terminating 0. Reading a text hands out
// a QString that shares its block (no copy); such a string keeps the block
// alive after the store moves on, and writing to it detaches it as for any
// shared QString. Values become QVariants only when asked for.

#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace db {

using Value = QVariant;

struct StoredCell {
    enum Tag : quint8 { Null, Double, Int, Text, Other };
    union {
        double d;          // Double
        qint64 i;          // Int; Other: index of the value kept aside
        struct {
            quint32 off;   // Text: position in its arena block (UTF-16 units)
            quint32 len;
        } text;
    };
    Tag tag;
    quint32 block;         // Text: arena block
};

class RowStore {
public:
    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Empties the store for a result of the given width. Memory is kept for
    // the next result unless a text handed out still shares it.
    void reset(int columns);
    int columns() const { return ncols_; }
    int rows() const { return rows_; }

    // Appends a row of null cells and returns its first cell (valid until
    // the next append).
    StoredCell* appendRow()
    {
        StoredCell* c = appendRowUnset();
        for (int k = 0; k < ncols_; ++k)
            c[k].tag = StoredCell::Null;
        return c;
    }
    // The same with the cells left unset: the caller sets every one.
    StoredCell* appendRowUnset()
    {
        const int b = rows_ >> shift_;
        if (b == int(cellBlocks_.size()))
            cellBlocks_.emplace_back(new StoredCell[size_t(blockCells_)]);
        StoredCell* c = cellBlocks_[size_t(b)].get() + size_t(rows_ & mask_) * size_t(ncols_);
        ++rows_;
        return c;
    }
    static void setNull(StoredCell& c) { c.tag = StoredCell::Null; }
    static void setDouble(StoredCell& c, double v) { c.tag = StoredCell::Double; c.d = v; }
    static void setInt(StoredCell& c, qint64 v) { c.tag = StoredCell::Int; c.i = v; }
    void setUtf8(StoredCell& c, const char* s, qsizetype bytes);
    void setText(StoredCell& c, QStringView s);
    // Any value: null, double, integer and text go to cells, the rest aside.
    void setValue(StoredCell& c, const Value& v);

    const StoredCell& at(int row, int column) const
    {
        return cellBlocks_[size_t(row >> shift_)][size_t(row & mask_) * size_t(ncols_) + size_t(column)];
    }
    QString text(const StoredCell& c) const
    {
        QString::DataPointer dp = textBlocks_[c.block].data_ptr();  // shares the block
        dp.ptr += c.text.off;
        dp.size = c.text.len;
        return QString(std::move(dp));
    }
    Value value(const StoredCell& c) const;

private:
    // Room for units + a terminator in the current text block.
    char16_t* textSpace(qsizetype units)
    {
        if (used_ + units + 1 <= textRoom_)
            return textBase_ + used_;
        return nextTextBlock(units);
    }
    char16_t* nextTextBlock(qsizetype units);
    void placeText(StoredCell& c, qsizetype units);

    // Cells live in blocks of 2^shift_ rows, texts in blocks of UTF-16: a
    // growing result neither copies nor re-faults what it already holds, and
    // the blocks of a closed result serve the next one.
    static constexpr int kBlockCells = 4096;  // 64 KiB: below malloc's mmap threshold
    int ncols_ = 0;
    int rows_ = 0;
    int shift_ = 0;
    int mask_ = 0;
    int blockCells_ = kBlockCells;
    std::vector<std::unique_ptr<StoredCell[]>> cellBlocks_;
    std::vector<QString> textBlocks_;  // each block's size is its room
    size_t textBlock_ = 0;             // block being filled
    qsizetype used_ = 0;               // fill of that block
    char16_t* textBase_ = nullptr;     // that block's data and size
    qsizetype textRoom_ = 0;
    std::vector<Value> others_;
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};

}  // namespace db
