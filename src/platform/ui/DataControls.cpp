#include "platform/ui/DataControls.h"

#include "platform/format/Messages.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

namespace ui {

namespace {
void run(const Handler& h, QObject* sender) {
    if (h)
        guard([&] { h(sender); });
}

bool isBrowsing(const db::Dataset* ds) { return ds && ds->state() == db::DataState::Browse; }

// Focus lost to a popup or another window is not leaving the control, nor
// is the focus that a refusing control takes back (keepFocus).
bool leavesControl(const QFocusEvent* e) {
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason && !focusBeingKept();
}

// Leaving a data control writes its text into the field; the exit handler
// runs only when the write was accepted.
template <typename Update>
void leaveControl(const QFocusEvent* e, const Handler& onExit, QObject* sender, Update update) {
    if (!leavesControl(e))
        return;
    bool ok = false;
    guard([&] {
        update();
        ok = true;
    });
    if (ok)
        run(onExit, sender);
}
}  // namespace


void forEachRecord(const db::Dataset& ds, const std::function<void(int)>& read) {
    if (!ds.active())
        return;
    const int n = ds.recordCount();
    for (int rec = 1; rec <= n; ++rec)
        read(rec);
}

// ---------------------------------------------------------------------------
db::Field* FieldLink::field() const {
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || fieldName.isEmpty())
        return nullptr;
    return ds->findField(fieldName);
}

bool FieldLink::active() const {
    db::Dataset* ds = dataset();
    return ds && ds->active();
}

bool FieldLink::edit() {
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || !ds->canModify())
        return false;
    if (ds->state() == db::DataState::Browse)
        ds->edit();
    return ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert;
}

void FieldLink::fieldChanged(db::Field* f) {
    if (!f || f == field())
        refresh_();
}

void FieldLink::updateData() {
    if (onUpdateData)
        onUpdateData();
}

namespace {
QString fieldText(const db::Field* f) {
    if (!f || f->isNull())
        return {};
    return f->displayText();
}

bool editable(const FieldLink& link) {
    db::Dataset* ds = link.dataset();
    db::Field* f = link.field();
    return ds && f && ds->canModify() && !f->readOnly;
}
}  // namespace

// ---------------------------------------------------------------------------
// DBGrid

namespace {
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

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
        if (!items.isEmpty() || (f && f->role() == db::Field::Role::Lookup)) {
            auto* cb = new QComboBox(parent);
            cb->setObjectName(QStringLiteral("GridChoice"));
            cb->addItems(items);
            cb->setFrame(false);
            // A choice goes to the field at once.
            QObject::connect(cb, &QComboBox::activated, cb, [this, cb] {
                auto* self = const_cast<GridDelegate*>(this);
                emit self->commitData(cb);
            });
            return cb;
        }
        auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, opt, index));
        if (e && f && f->kind() == db::FieldKind::String && f->size() > 0)
            e->setMaxLength(f->size());
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            const int i = cb->findText(text);
            cb->setCurrentIndex(i);
            return;
        }
        if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            e->setText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            if (cb->currentIndex() >= 0 && cb->currentText() != index.data(Qt::EditRole).toString())
                model->setData(index, cb->currentText(), Qt::EditRole);
            return;
        }
        if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            if (e->text() != index.data(Qt::EditRole).toString())
                model->setData(index, e->text(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    DBGrid* grid_;
};
}  // namespace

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
    const int sel = grid_->selectedIndex();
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
    const int cur = ds->recNo() - 1;
    if (cur < 0 || cur >= rows_)
        return;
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

void DatasetModel::updateData() {
    // A cell being edited writes its text before the dataset posts.
    if (grid_->state() == QAbstractItemView::EditingState) {
        QWidget* editor = QApplication::focusWidget();
        if (editor && grid_->isAncestorOf(editor))
            grid_->itemDelegate()->setModelData(editor, this, grid_->currentIndex());
    }
}

QVariant DatasetModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || idx.row() >= rows_)
        return {};
    const GridColumn& col = grid_->shown_[size_t(idx.column())];
    switch (role) {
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
    bool ok = false;
    guard([&] {
        db::Dataset* ds = dataset();
        db::Field* f = fieldOfColumn(idx.column());
        if (!ds || !f || !(flags(idx) & Qt::ItemIsEditable))
            return;
        if (ds->recNo() - 1 != idx.row())
            ds->setRecNo(idx.row() + 1);
        if (ds->state() == db::DataState::Browse)
            ds->edit();
        const QString text = value.toString();
        if (text.isEmpty())
            f->clear();
        else
            f->setAsString(text);
        ok = true;
    });
    refreshCurrentRow();
    return ok;
}

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), model_(new DatasetModel(this)) {
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    // A title click is the screen's (sorting), not a column selection.
    QObject::disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    QObject::disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) { emit titleClicked(logical); });
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setAlternatingRowColors(false);
    setWordWrap(false);
}

DBGrid::~DBGrid() {
    if (source_)
        source_->removeLink(model_);
}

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

const GridColumn& DBGrid::column(int i) const { return shown_.at(size_t(i)); }

void DBGrid::applyColumns() {
    if (shown_.size() != size_t(model_->columnCount())) {
        model_->reload();
        return;
    }
    const int charW = fontMetrics().averageCharWidth();
    for (int i = 0; i < int(shown_.size()); ++i) {
        int w = shown_[size_t(i)].width;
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
        syncing_ = true;
        setCurrentIndex(model_->index(c.row(), i));
        syncing_ = false;
    }
}

db::Field* DBGrid::selectedField() const { return model_->fieldOfColumn(selectedIndex()); }

void DBGrid::commitEditor() {
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !isAncestorOf(editor))
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::followDataset() {
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || model_->rowCount() == 0 || columnCount() == 0)
        return;
    const int row = ds->recNo() - 1;
    if (row < 0 || row >= model_->rowCount())
        return;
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
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        selCol_ = current.column();
    if (syncing_ || !current.isValid())
        return;
    db::Dataset* ds = dataset();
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
        const auto mods = e->modifiers() & ~Qt::KeypadModifier;
        if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier &&
            (ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert)) {
            guard([&] { ds->cancel(); });
            return;
        }
        if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            guard([&] { ds->insert(); });
            return;
        }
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
    QTableView::mouseDoubleClickEvent(e);
    run(onDblClick, this);
}

// ---------------------------------------------------------------------------
// DBEdit

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), link_([this] { refresh(); }) {
    link_.onUpdateData = [this] { updateRecord(); };
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
    connect(this, &QLineEdit::textChanged, this, [this] { run(onChange, this); });
    refresh();
}

DBEdit::~DBEdit() { link_.setDataSource(nullptr); }

void DBEdit::setDataSource(db::DataSource* ds) {
    link_.setDataSource(ds);
    refresh();
}

void DBEdit::setDataField(const QString& name) {
    link_.fieldName = name;
    setProperty("ui_field", name);
    refresh();
}

void DBEdit::setCharCase(CharCase c) {
    charCase_ = c;
    refresh();
}

void DBEdit::refresh() {
    loading_ = true;
    db::Field* f = link_.field();
    QString t;
    try {
        t = fieldText(f);
    } catch (const std::exception&) {
    }
    // Leave the text (and so the selection and caret) alone when it is the
    // same: going into edit on the first key reloads the field.
    const int maxLen = f && f->kind() == db::FieldKind::String && f->size() > 0 ? f->size() : 32767;
    if (maxLen != maxLength())
        setMaxLength(maxLen);
    if (t != text())
        setText(t);
    modified_ = false;
    setReadOnly(!editable(link_));
    loading_ = false;
}

void DBEdit::userEdited() {
    if (loading_)
        return;
    const int pos = cursorPosition();
    QString typed = text();
    if (charCase_ == CharCase::Upper)
        typed = typed.toUpper();
    else if (charCase_ == CharCase::Lower)
        typed = typed.toLower();
    db::Dataset* ds = link_.dataset();
    if (isBrowsing(ds)) {
        bool ok = false;
        guard([&] { ok = link_.edit(); });
        if (!ok) {
            refresh();
            return;
        }
    }
    if (typed != text()) {
        loading_ = true;
        setText(typed);
        setCursorPosition(pos);
        loading_ = false;
    } else if (text() != typed || cursorPosition() != pos) {
        setCursorPosition(pos);
    }
    if (text() != typed) {
        loading_ = true;
        setText(typed);
        setCursorPosition(pos);
        loading_ = false;
    }
    modified_ = true;
}

void DBEdit::keyPressEvent(QKeyEvent* e) {
    // Going into edit before the key changes the text (the edit state's
    // notifications reload the text).
    const bool changes = !e->text().isEmpty() && e->text().at(0).isPrint();
    const bool deletes = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    if ((changes || deletes || e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) && !isReadOnly() &&
        isBrowsing(link_.dataset())) {
        bool ok = false;
        guard([&] { ok = link_.edit(); });
        if (!ok)
            return;
    }
    if (e->key() == Qt::Key_Escape && modified_) {
        // Esc drops what was typed into this edit.
        refresh();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::updateRecord() {
    if (!modified_)
        return;
    db::Field* f = link_.field();
    if (!f)
        return;
    if (!link_.edit())
        return;
    const QString t = text();
    modified_ = false;
    try {
        if (t.isEmpty())
            f->clear();
        else
            f->setAsString(t);
    } catch (...) {
        modified_ = true;
        throw;
    }
}

void DBEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (!focusBeingKept())
        run(onEnter, this);
}

void DBEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (!leavesControl(e))
        return;
    // A text the field refuses keeps the focus here; the focus is taken back
    // at once, so no other control is entered, and the error is shown once
    // the focus change in progress is over (a modal message in the middle of
    // it would meet a half-made focus change).
    std::exception_ptr refused;
    try {
        updateRecord();
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        selectAll();
        keepFocus(this);
        QTimer::singleShot(0, this, [refused] { guard([&] { std::rethrow_exception(refused); }); });
        return;
    }
    run(onExit, this);
}

void DBEdit::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    run(onClick, this);
}

void DBEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    QLineEdit::mouseDoubleClickEvent(e);
    run(onDblClick ? onDblClick : onClick, this);
}

// ---------------------------------------------------------------------------
// DBMemo

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), link_([this] { refresh(); }) {
    link_.onUpdateData = [this] { updateRecord(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_)
            return;
        if (isBrowsing(link_.dataset())) {
            bool ok = false;
            const QString typed = toPlainText();
            guard([&] { ok = link_.edit(); });
            if (!ok) {
                refresh();
                return;
            }
            if (toPlainText() != typed) {
                loading_ = true;
                setPlainText(typed);
                moveCursor(QTextCursor::End);
                loading_ = false;
            }
        }
        modified_ = true;
    });
    setTabChangesFocus(true);
    refresh();
}

DBMemo::~DBMemo() { link_.setDataSource(nullptr); }

void DBMemo::setDataSource(db::DataSource* ds) {
    link_.setDataSource(ds);
    refresh();
}

void DBMemo::setDataField(const QString& name) {
    link_.fieldName = name;
    setProperty("ui_field", name);
    refresh();
}

void DBMemo::refresh() {
    loading_ = true;
    db::Field* f = link_.field();
    const QString t = f && !f->isNull() ? f->asString() : QString();
    if (t != toPlainText())
        setPlainText(t);
    modified_ = false;
    setReadOnly(!editable(link_));
    loading_ = false;
}

void DBMemo::updateRecord() {
    if (!modified_)
        return;
    db::Field* f = link_.field();
    if (!f || !link_.edit())
        return;
    const QString t = toPlainText();
    modified_ = false;
    if (t.isEmpty())
        f->clear();
    else
        f->setAsString(t);
}

void DBMemo::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    if (!focusBeingKept())
        run(onEnter, this);
}

void DBMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    leaveControl(e, onExit, this, [this] { updateRecord(); });
}

// ---------------------------------------------------------------------------
// DBText

DBText::DBText(QWidget* parent) : QLabel(parent), link_([this] { refresh(); }) {}
DBText::~DBText() { link_.setDataSource(nullptr); }

void DBText::setDataSource(db::DataSource* ds) {
    link_.setDataSource(ds);
    refresh();
}

void DBText::setDataField(const QString& name) {
    link_.fieldName = name;
    setProperty("ui_field", name);
    refresh();
}

void DBText::refresh() {
    QString t;
    try {
        t = fieldText(link_.field());
    } catch (const std::exception&) {
    }
    setText(t);
}

// ---------------------------------------------------------------------------
// DBComboBox

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent), link_([this] { refresh(); }) {
    link_.onUpdateData = [this] { updateRecord(); };
    setStyle(Style::DropDown);
    connect(this, &QComboBox::activated, this, [this](int i) { userChose(i); });
}

DBComboBox::~DBComboBox() { link_.setDataSource(nullptr); }

void DBComboBox::setDataSource(db::DataSource* ds) {
    link_.setDataSource(ds);
    refresh();
}

void DBComboBox::setDataField(const QString& name) {
    link_.fieldName = name;
    setProperty("ui_field", name);
    refresh();
}

void DBComboBox::setStyle(Style s) {
    setEditable(s == Style::DropDown);
    if (lineEdit()) {
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
            if (loading_)
                return;
            if (upper_ && t != t.toUpper()) {
                const int pos = lineEdit()->cursorPosition();
                lineEdit()->setText(t.toUpper());
                lineEdit()->setCursorPosition(pos);
            }
            setProperty("ui_modified", true);
            run(onChange, this);
        });
    }
    refresh();
}

void DBComboBox::setItems(const QStringList& items) {
    loading_ = true;
    clear();
    QStringList list = items;
    if (sorted_)
        list.sort();
    addItems(list);
    loading_ = false;
    refresh();
}

void DBComboBox::setSorted(bool on) {
    sorted_ = on;
    if (on) {
        QStringList list;
        for (int i = 0; i < count(); ++i)
            list << itemText(i);
        setItems(list);
    }
}

void DBComboBox::refresh() {
    loading_ = true;
    QString t;
    try {
        t = fieldText(link_.field());
    } catch (const std::exception&) {
    }
    const int i = findText(t);
    setCurrentIndex(i);
    if (isEditable())
        setEditText(t);
    setProperty("ui_modified", false);
    setEnabled(true);
    loading_ = false;
}

void DBComboBox::userChose(int index) {
    if (loading_ || index < 0)
        return;
    const QString t = itemText(index);
    bool ok = false;
    guard([&] {
        db::Field* f = link_.field();
        if (!f || !link_.edit())
            return;
        f->setAsString(t);
        ok = true;
    });
    if (!ok) {
        refresh();
        return;
    }
    setProperty("ui_modified", false);
    run(onChange, this);
}

void DBComboBox::updateRecord() {
    if (!isEditable() || !property("ui_modified").toBool())
        return;
    db::Field* f = link_.field();
    if (!f || !link_.edit())
        return;
    setProperty("ui_modified", false);
    const QString t = currentText();
    if (t.isEmpty())
        f->clear();
    else
        f->setAsString(t);
}

void DBComboBox::focusInEvent(QFocusEvent* e) {
    QComboBox::focusInEvent(e);
    if (!focusBeingKept())
        run(onEnter, this);
}

void DBComboBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    leaveControl(e, onExit, this, [this] { updateRecord(); });
}

// ---------------------------------------------------------------------------
// DBLookupComboBox

class DBLookupComboBox::ListLink : public db::DataLink {
public:
    explicit ListLink(DBLookupComboBox* box) : box_(box) {}
    void activeChanged(bool) override { box_->reloadList(); }
    void dataSetChanged() override { box_->reloadList(); }
    void scrolled() override { box_->refresh(); }

private:
    DBLookupComboBox* box_;
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent), link_([this] { refresh(); }), list_(std::make_unique<ListLink>(this)) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int i) { userChose(i); });
}

DBLookupComboBox::~DBLookupComboBox() {
    link_.setDataSource(nullptr);
    list_->setDataSource(nullptr);
}

void DBLookupComboBox::setDataSource(db::DataSource* ds) {
    link_.setDataSource(ds);
    refresh();
}

void DBLookupComboBox::setDataField(const QString& name) {
    link_.fieldName = name;
    setProperty("ui_field", name);
    refresh();
}

void DBLookupComboBox::setListSource(db::DataSource* ds) {
    list_->setDataSource(ds);
    reloadList();
}

void DBLookupComboBox::setKeyField(const QString& name) {
    keyField_ = name;
    reloadList();
}

void DBLookupComboBox::setListField(const QString& name) {
    listField_ = name;
    reloadList();
}

void DBLookupComboBox::reloadList() {
    db::Dataset* ds = list_->dataSource() ? list_->dataSource()->dataSet() : nullptr;
    loading_ = true;
    clear();
    if (ds && ds->active() && !keyField_.isEmpty() && !listField_.isEmpty()) {
        guard([&] {
            db::Field& k = ds->fieldByName(keyField_);
            db::Field& t = ds->fieldByName(listField_);
            forEachRecord(*ds, [&](int rec) { addItem(ds->asStringAt(rec, t), ds->valueAt(rec, k)); });
        });
    }
    loading_ = false;
    refresh();
}

QVariant DBLookupComboBox::keyValue() const { return currentIndex() >= 0 ? currentData() : QVariant(); }

void DBLookupComboBox::setKeyValue(const QVariant& key) {
    loading_ = true;
    int found = -1;
    for (int i = 0; i < count() && key.isValid(); ++i) {
        const QVariant v = itemData(i);
        bool eq = v == key;
        if (!eq && v.canConvert<double>() && key.canConvert<double>() && v.typeId() != QMetaType::QString)
            eq = v.toDouble() == key.toDouble();
        if (eq) {
            found = i;
            break;
        }
    }
    setCurrentIndex(found);
    loading_ = false;
}

void DBLookupComboBox::refresh() {
    db::Dataset* lds = list_->dataSource() ? list_->dataSource()->dataSet() : nullptr;
    if (!link_.fieldName.isEmpty() && link_.dataSource()) {
        db::Field* f = link_.field();
        setKeyValue(f && !f->isNull() ? f->value() : QVariant());
        return;
    }
    // Unbound: shows the list dataset's current row.
    if (lds && lds->active() && !lds->isEmpty() && lds->findField(keyField_))
        setKeyValue(lds->fieldByName(keyField_).value());
    else
        setKeyValue({});
}

void DBLookupComboBox::userChose(int index) {
    if (loading_ || index < 0)
        return;
    const QVariant key = itemData(index);
    guard([&] {
        if (!link_.fieldName.isEmpty() && link_.dataSource()) {
            db::Field* f = link_.field();
            if (f && link_.edit())
                f->setValue(key);
        } else if (db::Dataset* lds = list_->dataSource() ? list_->dataSource()->dataSet() : nullptr) {
            lds->locate(keyField_, {key});
        }
    });
    refresh();
    run(onChange, this);
}

// ---------------------------------------------------------------------------
// DBCheckBox

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), link_([this] { refresh(); }) {
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (loading_)
            return;
        bool ok = false;
        guard([&] {
            db::Field* f = link_.field();
            if (!f || !link_.edit())
                return;
            f->setValue(checked ? valueChecked : valueUnchecked);
            ok = true;
        });
        if (!ok)
            refresh();
        run(onClick, this);
    });
}

DBCheckBox::~DBCheckBox() { link_.setDataSource(nullptr); }

void DBCheckBox::setDataSource(db::DataSource* ds) {
    link_.setDataSource(ds);
    refresh();
}

void DBCheckBox::setDataField(const QString& name) {
    link_.fieldName = name;
    setProperty("ui_field", name);
    refresh();
}

void DBCheckBox::refresh() {
    loading_ = true;
    db::Field* f = link_.field();
    bool on = false;
    if (f && !f->isNull()) {
        const QVariant v = f->value();
        on = v == valueChecked || (v.typeId() != QMetaType::QString && valueChecked.typeId() != QMetaType::QString &&
                                   v.toDouble() == valueChecked.toDouble());
    }
    setChecked(on);
    loading_ = false;
}

// ---------------------------------------------------------------------------
// DBCtrlGrid

DBCtrlGrid::DBCtrlGrid(QWidget* parent) : QWidget(parent) {
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Panel"));
    panel_->setAutoFillBackground(true);
    bar_ = new QScrollBar(Qt::Vertical, this);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (syncing_)
            return;
        top_ = v;
        placePanel();
        update();
    });
    setRowLayout(8, 29);
}

DBCtrlGrid::~DBCtrlGrid() { setDataSource(nullptr); }

void DBCtrlGrid::setDataSource(db::DataSource* ds) {
    db::DataLink::setDataSource(ds);
    if (ds)
        sync(true);
}

void DBCtrlGrid::setRowLayout(int rowCount, int rowHeight) {
    rows_ = qMax(1, rowCount);
    rowHeight_ = qMax(8, rowHeight);
    const int w = width() > 0 ? width() : 200;
    resize(w, rows_ * rowHeight_ + 2);
    placePanel();
}

void DBCtrlGrid::activeChanged(bool) { sync(true); }
void DBCtrlGrid::dataSetChanged() { sync(true); }

void DBCtrlGrid::sync(bool) {
    db::Dataset* ds = dataset();
    // The controls on the panel (data-aware children), once known.
    controls_.clear();
    for (QWidget* c : panel_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controls_.push_back(c);
    const int n = ds && ds->active() ? ds->recordCount() : 0;
    const int cur = ds && ds->active() ? ds->recNo() - 1 : -1;
    syncing_ = true;
    if (cur >= 0) {
        if (cur < top_)
            top_ = cur;
        else if (cur >= top_ + rows_)
            top_ = cur - rows_ + 1;
    }
    top_ = std::clamp(top_, 0, qMax(0, n - rows_));
    bar_->setRange(0, qMax(0, n - rows_));
    bar_->setPageStep(rows_);
    bar_->setValue(top_);
    bar_->setVisible(n > rows_);
    syncing_ = false;
    placePanel();
    update();
}

void DBCtrlGrid::placePanel() {
    const int barW = bar_->isVisible() ? bar_->sizeHint().width() : 0;
    const int w = width() - barW - 2;
    bar_->setGeometry(width() - barW - 1, 1, barW, height() - 2);
    db::Dataset* ds = dataset();
    const int cur = ds && ds->active() && !ds->isEmpty() ? ds->recNo() - 1 : -1;
    panel_->resize(w, rowHeight_);
    if (cur < 0 || cur < top_ || cur >= top_ + rows_) {
        panel_->move(1, 1);
        panel_->setVisible(cur >= 0 ? false : true);
        panel_->setEnabled(cur >= 0);
        return;
    }
    panel_->setEnabled(true);
    panel_->move(1, 1 + (cur - top_) * rowHeight_);
    panel_->setVisible(true);
}

void DBCtrlGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    db::Dataset* ds = dataset();
    const int cur = ds && ds->active() ? ds->recNo() - 1 : -1;
    const int n = ds && ds->active() ? ds->recordCount() : 0;
    for (int r = 0; r < rows_; ++r) {
        const int rec = top_ + r;
        const int y = 1 + r * rowHeight_;
        p.setPen(QColor(0xc0, 0xc0, 0xc0));
        p.drawLine(1, y + rowHeight_ - 1, width() - 2, y + rowHeight_ - 1);
        if (rec == cur || rec >= n)
            continue;
        for (size_t i = 0; i < controls_.size(); ++i) {
            QWidget* c = controls_[i];
            if (!c->isVisibleTo(panel_))
                continue;
            // The other rows show the controls' fields as text, read in place.
            const QString name = c->property("ui_field").toString();
            db::Field* f = name.isEmpty() ? nullptr : ds->findField(name);
            QString text;
            if (f) {
                try {
                    text = ds->displayTextAt(rec + 1, *f);
                } catch (const std::exception&) {
                    // a lookup that cannot resolve shows nothing
                }
            }
            QRect g = c->geometry().translated(1, y);
            p.fillRect(g, Qt::white);
            p.setPen(QColor(0xa0, 0xa0, 0xa0));
            p.drawRect(g.adjusted(0, 0, -1, -1));
            p.setFont(c->font());
            p.setPen(c->palette().color(QPalette::Text));
            p.drawText(g.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        }
    }
}

void DBCtrlGrid::mousePressEvent(QMouseEvent* e) {
    db::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return;
    const int rec = top_ + (int(e->position().y()) - 1) / rowHeight_;
    if (rec >= 0 && rec < ds->recordCount() && rec != ds->recNo() - 1)
        guard([&] { ds->setRecNo(rec + 1); });
}

void DBCtrlGrid::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placePanel();
}

void DBCtrlGrid::wheelEvent(QWheelEvent* e) {
    if (bar_->isVisible())
        QCoreApplication::sendEvent(bar_, e);
}

// ---------------------------------------------------------------------------
// DBNavigator

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const std::pair<Button, Picture> defs[] = {{First, Picture::First}, {Prior, Picture::Prior},
                                               {Next, Picture::Next},   {Last, Picture::Last},
                                               {Insert, Picture::Add},  {Delete, Picture::Remove}};
    const char* names[] = {"First", "Prior", "Next", "Last", "Insert", "Delete"};
    int i = 0;
    for (auto [b, pic] : defs) {
        auto* tb = new QToolButton(this);
        tb->setObjectName(QString::fromLatin1(names[i++]));
        tb->setIcon(picture(pic));
        tb->setAutoRaise(false);
        tb->setFocusPolicy(Qt::NoFocus);
        tb->setFixedSize(24, 24);
        connect(tb, &QToolButton::clicked, this, [this, b = b] { click(b); });
        l->addWidget(tb);
        buttons_.emplace_back(b, tb);
    }
    updateButtons();
}

DBNavigator::~DBNavigator() { setDataSource(nullptr); }

void DBNavigator::setDataSource(db::DataSource* ds) {
    db::DataLink::setDataSource(ds);
    updateButtons();
}

void DBNavigator::setVisibleButtons(int mask) {
    for (auto& [b, tb] : buttons_)
        tb->setVisible(mask & b);
}

QToolButton* DBNavigator::button(Button b) const {
    for (auto& [k, tb] : buttons_)
        if (k == b)
            return tb;
    return nullptr;
}

void DBNavigator::click(Button b) {
    db::Dataset* ds = dataSource() ? dataSource()->dataSet() : nullptr;
    if (!ds || !ds->active())
        return;
    QToolButton* tb = button(b);
    if (tb && !tb->isEnabled())
        return;
    guard([&] {
        switch (b) {
        case First: ds->first(); break;
        case Prior: ds->prior(); break;
        case Next: ds->next(); break;
        case Last: ds->last(); break;
        case Insert: ds->insert(); break;
        case Delete:
            if (ds->isEmpty())
                return;
            if (confirmDelete && ask(msg::text(msg::Id::DeleteRecordQuestion), QMessageBox::Ok | QMessageBox::Cancel,
                                     DialogService::Icon::Question) != QMessageBox::Ok)
                return;
            if (ds->state() == db::DataState::Insert)
                ds->cancel();
            else
                ds->remove();
            break;
        case All: break;
        }
    });
    updateButtons();
}

void DBNavigator::updateButtons() {
    db::Dataset* ds = dataSource() ? dataSource()->dataSet() : nullptr;
    const bool active = ds && ds->active();
    const bool empty = !active || ds->isEmpty();
    for (auto& [b, tb] : buttons_) {
        bool on = active;
        switch (b) {
        case First:
        case Prior: on = active && !empty && ds->recNo() > 1; break;
        case Next:
        case Last: on = active && !empty && ds->recNo() < ds->recordCount(); break;
        case Insert: on = active && ds->canModify(); break;
        case Delete: on = active && !empty && ds->canModify(); break;
        default: break;
        }
        tb->setEnabled(on);
    }
}

}  // namespace ui
