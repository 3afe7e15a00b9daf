// The data grid's view and its cell editors.

#include "platform/ui/DataControlsSupport.h"

#include "platform/format/Messages.h"

#include <QAction>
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

// ---------------------------------------------------------------------------
// DBGrid

namespace {
// Builds the editor of a grid cell and carries text between it and the model. createEditor picks a
// combo box or a line edit, setEditorData loads the cell's edit text, and setModelData hands a
// changed text to the model. Both directions go by the editor's type, so a new kind of editor
// needs a branch in setEditorData and in cellEditorText.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The column's own pick list wins over the values of the lookup dataset. An empty result means
    // there is nothing to offer: the field is a plain one, or its lookup dataset is closed, has no
    // rows or lacks the result field.
    QStringList choices(const QModelIndex& index) const {
        const GridColumn& col = grid_->column(index.column());
        if (!col.pickList.isEmpty())
            return col.pickList;
        db::Dataset* ds = grid_->dataset();
        db::Field* f = ds ? ds->findField(col.fieldName) : nullptr;
        QStringList out;
        if (f && f->role() == db::Field::Role::Lookup && f->lookupDataset()) {
            db::Dataset& lk = *f->lookupDataset();
            if (lk.active() && lk.findField(f->lookupResultField())) {
                db::Field& r = lk.fieldByName(f->lookupResultField());
                // Rows are read by record number, so the lookup dataset stays on its current
                // record while the list is built.
                guard([&] { forEachRecord(lk, [&](int rec) { out << lk.asStringAt(rec, r); }); });
            }
        }
        return out;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        const QStringList items = choices(index);
        const GridColumn& col = grid_->column(index.column());
        db::Dataset* ds = grid_->dataset();
        db::Field* f = ds ? ds->findField(col.fieldName) : nullptr;
        // A lookup field gets a combo box even when its list came back empty; falling through
        // would offer free typing on a looked-up value.
        if (!items.isEmpty() || (f && f->role() == db::Field::Role::Lookup)) {
            auto* cb = new QComboBox(parent);
            cb->setObjectName(QStringLiteral("GridChoice"));
            cb->addItems(items);
            cb->setFrame(false);
            // A choice goes to the field at once.
            QObject::connect(cb, &QComboBox::activated, cb, [this, cb] {
                // createEditor is const but emitting the signal is not, hence the cast. The
                // activated signal comes from a user's choice only, so the setCurrentIndex call in
                // setEditorData does not commit anything.
                auto* self = const_cast<GridDelegate*>(this);
                emit self->commitData(cb);
            });
            return cb;
        }
        auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, opt, index));
        // The column's limit goes before the field's: maxLength 10 on a String field of size 40
        // allows 10 characters, maxLength 0 allows 40.
        if (e && col.maxLength > 0)
            e->setMaxLength(col.maxLength);
        else if (e && f && f->kind() == db::FieldKind::String && f->size() > 0)
            e->setMaxLength(f->size());
        if (e) {
            // Typing puts the cell's row into edit.
            auto* model = qobject_cast<DatasetModel*>(grid_->model());
            // Putting the row into edit can change the model, so the cell is held as a persistent
            // index, which follows its row or turns invalid.
            const QPersistentModelIndex cell(index);
            // textEdited fires for typing but not for setText, so loading the cell's text does not
            // put the row into edit.
            QObject::connect(e, &QLineEdit::textEdited, e, [model, cell] {
                if (model && cell.isValid())
                    model->startTyping(cell);
            });
        }
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            // A text that is not in the list gives -1, which leaves the box without a choice.
            // cellEditorText then reports nothing to write, and the stored value stays.
            const int i = cb->findText(text);
            cb->setCurrentIndex(i);
            return;
        }
        if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            // What the user typed is never replaced by a refresh of the row
            // (the row going into edit as typing starts refreshes it).
            if (!e->isModified())
                e->setText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QString text;
        if (cellEditorText(editor, index, text))
            model->setData(index, text, Qt::EditRole);
    }

private:
    DBGrid* grid_;
};
}  // namespace

// Reads the editor's text and tells whether it has to be written. The result is false for a combo
// box without a choice, for an editor of another type and for a text equal to the cell's edit
// text: "12" left as "12" returns false, so merely opening a cell writes nothing. The text
// argument may be filled even then, so callers must go by the result.
bool detail::cellEditorText(QWidget* editor, const QModelIndex& index, QString& text) {
    if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        if (cb->currentIndex() < 0)
            return false;
        text = cb->currentText();
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        text = e->text();
    } else {
        return false;
    }
    return text != index.data(Qt::EditRole).toString();
}

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), model_(new DatasetModel(this)) {
    setModel(model_);
    // A view does not take ownership of its delegate; this one is freed through its parent, the
    // grid.
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    horizontalHeader()->setHighlightSections(false);
    // sectionClicked is emitted only for clickable sections, and titleClicked depends on it.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    // A title click is the screen's (sorting), not a column selection.
    QObject::disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    QObject::disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) { emit titleClicked(logical); });
    // setReadOnly(false) sets this same list of triggers again, so a change here has to be made
    // there too.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setAlternatingRowColors(false);
    setWordWrap(false);
}

DBGrid::~DBGrid() {
    // The model is a child object and is destroyed after this body has run. Unlinking it first
    // keeps the source from holding a pointer to a deleted link.
    if (source_)
        source_->removeLink(model_);
}

// The link belongs to the model, not to the grid, so the source's notices arrive at model_. The
// old source drops it before the new one takes it, and the reload runs for a null source too, so
// that the view does not keep the former dataset's rows.
void DBGrid::setDataSource(db::DataSource* ds) {
    if (source_)
        source_->removeLink(model_);
    source_ = ds;
    if (ds)
        ds->addLink(model_);
    model_->reload();
}

db::DataSource* DBGrid::dataSource() const { return source_; }
db::Dataset* DBGrid::dataset() const { return source_ ? source_->dataSet() : nullptr; }

// The returned reference points into columns_, so a later addColumn or setColumns can invalidate
// it.
GridColumn& DBGrid::addColumn(const QString& fieldName, const QString& title, int width, Qt::Alignment alignment) {
    GridColumn c;
    c.fieldName = fieldName;
    c.title = title;
    c.width = width;
    c.alignment = alignment;
    columns_.push_back(c);
    model_->reload();
    return columns_.back();
}

void DBGrid::setColumns(const std::vector<GridColumn>& cols) {
    columns_ = cols;
    model_->reload();
}

// Declared columns decide alone: when all of them are hidden the result is empty, and the
// dataset's fields do not step in. Without declared columns the fields of an open dataset are
// used, with numbers aligned right.
std::vector<GridColumn> DBGrid::shownColumns() const {
    std::vector<GridColumn> out;
    if (!columns_.empty()) {
        for (const auto& c : columns_)
            if (c.visible)
                out.push_back(c);
        return out;
    }
    db::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return out;
    for (const auto& f : ds->fields()) {
        if (!f->visible)
            continue;
        GridColumn c;
        c.fieldName = f->fieldName();
        if (f->kind() == db::FieldKind::Float || f->kind() == db::FieldKind::Integer)
            c.alignment = Qt::AlignRight;
        out.push_back(c);
    }
    return out;
}

int DBGrid::columnCount() const { return int(shown_.size()); }

// The index counts shown columns, not declared ones: with A, a hidden B and C declared, column 1
// is C. An index out of range throws std::out_of_range.
const GridColumn& DBGrid::column(int i) const { return shown_.at(size_t(i)); }

void DBGrid::applyColumns() {
    // Widths are set only when the grid and the model agree on the number of columns; otherwise
    // the model reloads instead.
    if (shown_.size() != size_t(model_->columnCount())) {
        model_->reload();
        return;
    }
    const int charW = fontMetrics().averageCharWidth();
    for (int i = 0; i < int(shown_.size()); ++i) {
        int w = shown_[size_t(i)].width;
        // A width of 0 is worked out from the field. With an average character of 7 pixels, a
        // String field of size 50 without a display width counts as 30 characters, giving 30 * 7 +
        // 8 = 218 pixels. An Integer field counts as 10 characters, giving 78. No derived width
        // goes below 64.
        if (w <= 0) {
            db::Field* f = model_->fieldOfColumn(i);
            int chars = f ? (f->displayWidth > 0 ? f->displayWidth : (f->kind() == db::FieldKind::String ? qMin(f->size(), 30) : 10)) : 10;
            w = qMax(64, chars * charW + 8);
        }
        setColumnWidth(i, w);
    }
}

void DBGrid::setReadOnly(bool r) {
    readOnly_ = r;
    if (r && state() == QAbstractItemView::EditingState)
        setCurrentIndex(currentIndex());  // closes the editor
    setEditTriggers(r ? QAbstractItemView::NoEditTriggers
                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

// selCol_ stands in while the view has no current cell, so the chosen column is not lost then.
int DBGrid::selectedIndex() const {
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.column() : selCol_;
}

void DBGrid::setSelectedIndex(int i) {
    if (i < 0 || i >= columnCount())
        return;
    selCol_ = i;
    const QModelIndex c = currentIndex();
    if (c.isValid()) {
        // syncing_ tells currentChanged that the move comes from code: it still records the
        // column, but neither writes an open editor's text nor moves the dataset.
        syncing_ = true;
        setCurrentIndex(model_->index(c.row(), i));
        syncing_ = false;
    }
}

db::Field* DBGrid::selectedField() const { return model_->fieldOfColumn(selectedIndex()); }

void DBGrid::commitEditor() {
    if (!openEditor())
        return;
    // The write has to come before the close: an exception from it skips dropEditor, so the typed
    // text is still there to correct.
    model_->updateData();
    dropEditor();
}

// editing_ is not cleared when an editor closes, so the view's state decides whether it still
// counts. Being persistent, it turns invalid when its row is removed or the model is reset.
QWidget* DBGrid::openEditor() const {
    if (state() != QAbstractItemView::EditingState || !editing_.isValid())
        return nullptr;
    return indexWidget(editing_);
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Qt also calls this for events whose trigger is not enabled, such as a mere change of the
    // current cell, and those must not reach canEditCell. AllEditTriggers is what the one-argument
    // edit() passes.
    const bool byUser = trigger == AllEditTriggers || editTriggers().testFlag(trigger);
    if (canEditCell && byUser && index.isValid() && !openEditor() && (model_->flags(index) & Qt::ItemIsEditable)) {
        bool allowed = true;
        guard([&] { allowed = canEditCell(index.row(), index.column(), trigger); });
        if (!allowed)
            return false;
    }
    const bool opened = QTableView::edit(index, trigger, event);
    // A true result does not prove that an editor is open: a click on a selected cell only starts
    // a timer, and the delegate may have consumed the event. Only the editing state makes this the
    // edited cell.
    if (opened && state() == QAbstractItemView::EditingState)
        editing_ = index;
    return opened;
}

// Esc in a cell editor of a window that Esc closes ends the cell's typing
// with its text handed in, as leaving the cell does: the window's Esc then
// closes it and writes the line. Elsewhere Esc drops the typed text.
void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint == QAbstractItemDelegate::RevertModelCache && editor && editor == openEditor()) {
        bool escFecha = false;
        // Only enabled actions count, so a window whose Esc action is switched off lets Esc drop
        // the typed text.
        for (const QAction* a : window()->findChildren<QAction*>())
            escFecha = escFecha || (a->isEnabled() && a->shortcuts().contains(QKeySequence(Qt::Key_Escape)));
        if (escFecha) {
            guard([&] { model_->updateData(); });
            hint = QAbstractItemDelegate::NoHint;
        }
    }
    QTableView::closeEditor(editor, hint);
}

void DBGrid::dropEditor() {
    // NoHint keeps closeEditor out of its Esc branch, which would write the text.
    if (QWidget* editor = openEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::followDataset() {
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || model_->rowCount() == 0 || columnCount() == 0)
        return;
    // Records count from 1 and rows from 0: record 3 is row 2. A record number of 0 gives -1 and
    // selects nothing.
    const int row = ds->recNo() - 1;
    if (row < 0 || row >= model_->rowCount())
        return;
    // std::clamp needs a lower bound not above the upper one, which the test for zero columns
    // guarantees.
    const int col = std::clamp(selectedIndex(), 0, columnCount() - 1);
    const QModelIndex target = model_->index(row, col);
    if (currentIndex() == target)
        return;
    syncing_ = true;
    setCurrentIndex(target);
    syncing_ = false;
    scrollTo(target);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The text of the cell being left goes in first. A refused text is shown
    // once, its editor closed, and the grid goes back to the dataset's row.
    bool refused = false;
    if (!syncing_ && openEditor()) {
        // Taken as refused until updateData returns: an exception skips the line that clears the
        // flag.
        refused = true;
        guard([&] {
            model_->updateData();
            refused = false;
        });
        if (refused)
            dropEditor();
    }
    QTableView::currentChanged(current, previous);
    if (refused) {
        // The step back waits for the event loop, so that the current cell is not changed again
        // inside the notice of its own change.
        QTimer::singleShot(0, this, [this] { followDataset(); });
        return;
    }
    if (current.isValid())
        selCol_ = current.column();
    if (syncing_ || !current.isValid())
        return;
    db::Dataset* ds = dataset();
    // A move along the same row leaves the dataset alone: row 4 is already record 5.
    if (!ds || !ds->active() || current.row() == ds->recNo() - 1)
        return;
    const int row = current.row();
    guard([&] { ds->setRecNo(row + 1); });
    // A post that failed keeps the dataset where it was: so does the grid.
    QTimer::singleShot(0, this, [this] { followDataset(); });
}

void DBGrid::keyPressEvent(QKeyEvent* e) {
    db::Dataset* ds = dataset();
    const bool editing = state() == QAbstractItemView::EditingState;
    if (ds && ds->active() && !readOnly_ && ds->canModify() && !editing) {
        // Keys from the numeric keypad carry an extra modifier, which is dropped so that its
        // arrows and Insert work like the others.
        const auto mods = e->modifiers() & ~Qt::KeypadModifier;
        // With no cell editor open, Esc cancels the whole row's edit or insert. In other states it
        // goes on to the base class.
        if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier &&
            (ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert)) {
            guard([&] { ds->cancel(); });
            return;
        }
        if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            guard([&] { ds->insert(); });
            return;
        }
        // Down on the last record appends a row, except while that record is itself an untouched
        // insert; otherwise repeated presses would pile up empty rows.
        if (e->key() == Qt::Key_Down && mods == Qt::NoModifier && ds->recNo() == ds->recordCount() &&
            !(ds->state() == db::DataState::Insert && !ds->modified())) {
            guard([&] { ds->append(); });
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    // inside_ stays set while a cell editor has the focus, so coming back from the editor does not
    // run onEnter again.
    if (!inside_ && !focusBeingKept()) {
        inside_ = true;
        run(onEnter, this);
    }
}

void DBGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    QWidget* now = QApplication::focusWidget();
    if (now && isAncestorOf(now))
        return;  // into a cell editor
    if (!leavesControl(e))
        return;
    inside_ = false;
    run(onExit, this);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt's handling comes first, so the cell editor may already be open when the hook runs.
    QTableView::mouseDoubleClickEvent(e);
    run(onDblClick, this);
}


}  // namespace ui
