// The data grid's table model: how the grid reads the dataset and how an
// open cell editor's text goes into it.

#include "platform/ui/DataControlsSupport.h"

#include "platform/format/Messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

namespace ui {

using namespace detail;

// Shows the grid's dataset as a table whose cell texts are read on demand rather than stored.
// Dataset notifications lead to a full reset, a repaint of the current row or a move of the grid's
// selection. The row count is kept from the last reset, and a dataset count that differs from it
// calls for a new one. Text goes the other way through one write routine, shared by the view's
// commits and the dataset's request for pending data, and writing_ blocks nested writes. Model
// rows start at 0, record numbers at 1.
DatasetModel::DatasetModel(DBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(grid_->shown_.size());
}

db::Field* DatasetModel::fieldOfColumn(int column) const {
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || column < 0 || column >= int(grid_->shown_.size()))
        return nullptr;
    return ds->findField(grid_->shown_[size_t(column)].fieldName);
}

void DatasetModel::reload() {
    db::Dataset* ds = dataset();
    // Taken before the reset, which loses the view's selection, and put back before
    // followDataset() runs.
    const int sel = grid_->selectedIndex();
    // The editor's text went into the dataset before it changed; an editor
    // left open would write into whatever row now has its place.
    grid_->dropEditor();
    // Columns and row count change only between begin and end, so views never match old indexes to
    // the new layout.
    beginResetModel();
    grid_->shown_ = grid_->shownColumns();
    rows_ = ds && ds->active() ? ds->recordCount() : 0;
    endResetModel();
    grid_->applyColumns();
    grid_->selCol_ = sel;
    grid_->followDataset();
}

void DatasetModel::refreshCurrentRow() {
    db::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return;
    if (rows_ != ds->recordCount()) {
        reload();
        return;
    }
    // Record 1 is row 0; a recNo() of 0 gives -1, and there is nothing to repaint.
    const int cur = ds->recNo() - 1;
    if (cur < 0 || cur >= rows_)
        return;
    // Repaints one row without a reset, so an open editor is not dropped while its record changes.
    emit dataChanged(index(cur, 0), index(cur, columnCount() - 1));
}

void DatasetModel::activeChanged(bool) { reload(); }
void DatasetModel::dataSetChanged() { reload(); }

void DatasetModel::scrolled() {
    db::Dataset* ds = dataset();
    if (!ds)
        return;
    if (rows_ != ds->recordCount())
        reload();
    else
        grid_->followDataset();
}

void DatasetModel::stateChanged(db::DataState s) {
    db::Dataset* ds = dataset();
    if (!ds)
        return;
    if (s == db::DataState::Browse && rows_ != ds->recordCount())
        reload();
    else
        refreshCurrentRow();
}

void DatasetModel::fieldChanged(db::Field*) { refreshCurrentRow(); }

// Fetches the open editor's text when the dataset asks for pending data. There is no guard here:
// an exception from a refused text goes on to the caller.
void DatasetModel::updateData() {
    if (writing_)
        return;  // asked again while a cell's text is going in
    QWidget* editor = grid_->openEditor();
    QString text;
    if (editor && cellEditorText(editor, grid_->editedCell(), text))
        writeCell(grid_->editedCell(), text);
}

void DatasetModel::writeCell(const QModelIndex& idx, const QString& text) {
    db::Dataset* ds = dataset();
    db::Field* f = fieldOfColumn(idx.column());
    if (writing_ || !ds || !f || !(flags(idx) & Qt::ItemIsEditable))
        return;
    // Set before the record moves, because moving or starting the edit may ask for pending data
    // and come back through updateData(). Done clears it on every way out, exceptions included.
    writing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{writing_};
    // The move comes before edit(), which works on the current record; row 4 is record 5.
    if (ds->recNo() - 1 != idx.row())
        ds->setRecNo(idx.row() + 1);
    if (ds->state() == db::DataState::Browse)
        ds->edit();
    // A cell takes no more than its editor does.
    const GridColumn column = grid_->column(idx.column());  // a copy: writing may rebuild the columns
    // With a maxLength of 3, "ABCDE" is written as "ABC"; 0 means no limit.
    const QString taken = column.maxLength > 0 ? text.left(column.maxLength) : text;
    // A refused text is named by the column's title, as the user sees it.
    struct Label {
        db::Field& f;
        QString before;
        ~Label() { f.displayLabel = before; }
    } label{*f, f->displayLabel};
    // The title stands in only during the write; Label's destructor restores the field's own label
    // even when the write throws.
    if (!column.title.isEmpty())
        f->displayLabel = column.title;
    if (taken.isEmpty())
        f->clear();
    else
        f->setAsString(taken);
}

// Puts the dataset into edit without writing anything, and only when the cell is on the current
// record. writing_ keeps updateData() from storing the half-typed text meanwhile, and guard
// ensures it is cleared after a failure.
void DatasetModel::startTyping(const QModelIndex& idx) {
    db::Dataset* ds = dataset();
    if (writing_ || !ds || !ds->active() || ds->state() != db::DataState::Browse || ds->recNo() - 1 != idx.row() ||
        !(flags(idx) & Qt::ItemIsEditable))
        return;
    writing_ = true;
    guard([&] { ds->edit(); });
    writing_ = false;
}

QVariant DatasetModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || idx.row() >= rows_)
        return {};
    const GridColumn& col = grid_->shown_[size_t(idx.column())];
    switch (role) {
    // Both roles return the same text, so an editor opens with what the cell shows.
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // Read in place (the row being edited shows what was typed so far).
        db::Dataset* ds = dataset();
        db::Field* f = fieldOfColumn(idx.column());
        if (!ds || !f)
            return QString();
        try {
            return ds->displayTextAt(idx.row() + 1, *f);
        } catch (const std::exception&) {
            return QString();  // a lookup that cannot resolve shows nothing
        }
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= int(grid_->shown_.size()))
        return QAbstractTableModel::headerData(section, o, role);
    const GridColumn& col = grid_->shown_[size_t(section)];
    if (role == Qt::DisplayRole) {
        // The column's title wins, then the field's label, and last the bare field name, which
        // also serves while the dataset is closed.
        if (!col.title.isEmpty())
            return col.title;
        db::Dataset* ds = dataset();
        db::Field* f = ds && ds->active() ? ds->findField(col.fieldName) : nullptr;
        if (f && !f->displayLabel.isEmpty())
            return f->displayLabel;
        return col.fieldName;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(col.titleAlignment | Qt::AlignVCenter);
    return {};
}

// The one place that decides whether a cell can be edited; writeCell(), startTyping() and
// setData() all ask it. Grid, dataset, field and column must each allow it.
Qt::ItemFlags DatasetModel::flags(const QModelIndex& idx) const {
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!idx.isValid() || grid_->readOnly_)
        return fl;
    db::Dataset* ds = dataset();
    db::Field* f = fieldOfColumn(idx.column());
    const GridColumn& col = grid_->shown_[size_t(idx.column())];
    if (ds && f && ds->canModify() && !f->readOnly && !col.readOnly)
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool DatasetModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (role != Qt::EditRole || !idx.isValid())
        return false;
    db::Field* f = fieldOfColumn(idx.column());
    if (!f || !(flags(idx) & Qt::ItemIsEditable))
        return false;
    bool ok = false;
    guard([&] {
        writeCell(idx, value.toString());
        ok = true;
    });
    // Repaints after a failure too, so a refused cell shows the dataset's text again.
    refreshCurrentRow();
    return ok;
}


}  // namespace ui
