#pragma once
// Data-aware controls: each follows a db::DataSource through a db::DataLink.
//
//   DBGrid            rows of a dataset; columns with title, width, alignment, field
//   DBEdit            one-line edit on a field (upper-case option, exit hook)
//   DBMemo            multi-line edit on a memo/text field
//   DBText            label showing a field's display text
//   DBComboBox        combo box whose text is written into a field
//   DBLookupComboBox  list from another data source (key field, list field)
//   DBCheckBox        check box on a field
//   DBCtrlGrid        a panel repeated per row of a dataset (see below)
//   DBNavigator       first/prior/next/last/insert/delete buttons
//
// Editors write their text into the field when they lose the focus and when
// the dataset asks before a post (DataLink::updateData). Handlers (onEnter,
// onExit, onChange, onClick) run behind ui::guard with the control as sender.

#include "platform/db/Dataset.h"
#include "platform/ui/Pictures.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class QToolButton;

namespace ui {

using Handler = std::function<void(QObject* sender)>;

// Calls read(recNo) for every record of an open dataset (1-based, in order)
// without moving it: read through db::Dataset::valueAt / displayTextAt. No
// event fires and the controls are told nothing. This is how the grids and
// lists read rows.
void forEachRecord(const db::Dataset& ds, const std::function<void(int recNo)>& read);


// Link of one control to one field of a data source.
class FieldLink : public db::DataLink {
public:
    explicit FieldLink(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
    QString fieldName;
    db::Dataset* dataset() const { return dataSource() ? dataSource()->dataSet() : nullptr; }
    // The field, or nullptr when the dataset is closed or has no such field.
    db::Field* field() const;
    bool active() const;
    // Puts the dataset into edit when it is browsing (false when it cannot be edited).
    bool edit();
    std::function<void()> onUpdateData;  // write pending text into the field

    void activeChanged(bool) override { refresh_(); }
    void dataSetChanged() override { refresh_(); }
    void scrolled() override { refresh_(); }
    void stateChanged(db::DataState) override { refresh_(); }
    void fieldChanged(db::Field* f) override;
    void updateData() override;

private:
    std::function<void()> refresh_;
};

// ---------------------------------------------------------------------------
// Columns of a DBGrid.
struct GridColumn {
    QString fieldName;
    QString title;                                   // the field's label when empty
    int width = 0;                                   // pixels; 0 = from the field's display width
    Qt::Alignment alignment = Qt::AlignLeft;         // cells
    Qt::Alignment titleAlignment = Qt::AlignLeft;    // title
    bool visible = true;
    bool readOnly = false;
    int maxLength = 0;                               // characters a cell takes; 0 = the field's size
    QStringList pickList;                            // drop-down choices; empty = free text
                                                     // (lookup fields drop down their list)
};

class DBGrid;

// Table model over a dataset: cells are read where they are shown, through
// db::Dataset::displayTextAt, so painting never moves the dataset.
//
// The binding rule between the grid's cell editor and the dataset lives here:
// typing into a cell puts its row into edit; the editor's text goes into the
// field when the editor hands it over and whenever the dataset asks
// (updateData: before it moves, inserts, deletes, posts or writes); a reload
// drops the editor, whose text is then in the dataset already. Writing the
// text may move or post the dataset, which asks again: that nested request is
// ignored, so no path loops.
class DatasetModel : public QAbstractTableModel, public db::DataLink {
    Q_OBJECT
public:
    explicit DatasetModel(DBGrid* grid);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void activeChanged(bool) override;
    void dataSetChanged() override;
    void scrolled() override;
    void stateChanged(db::DataState) override;
    void fieldChanged(db::Field*) override;
    // Writes the open cell editor's text into its field; a refusal propagates.
    void updateData() override;

    // Writes a cell's text into its field: the dataset moves to the cell's row
    // (when it is elsewhere) and goes into edit. Throws the field's refusal.
    void writeCell(const QModelIndex& index, const QString& text);
    // The user started typing into a cell: its row goes into edit.
    void startTyping(const QModelIndex& index);

    void reload();            // columns and rows from the dataset
    void refreshCurrentRow();
    db::Dataset* dataset() const { return dataSource() ? dataSource()->dataSet() : nullptr; }
    db::Field* fieldOfColumn(int column) const;

private:
    DBGrid* grid_;
    int rows_ = 0;   // record count the view was last told of
    bool writing_ = false;  // a cell's text is going into the dataset
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(db::DataSource* ds);
    db::DataSource* dataSource() const;
    db::Dataset* dataset() const;

    // Columns: with none declared, one column per visible field of the dataset.
    GridColumn& addColumn(const QString& fieldName, const QString& title = {}, int width = 0,
                          Qt::Alignment alignment = Qt::AlignLeft);
    void setColumns(const std::vector<GridColumn>& cols);
    // The shown columns (declared ones that are visible, or the default ones).
    int columnCount() const;
    const GridColumn& column(int i) const;
    GridColumn& declaredColumn(int i) { return columns_[size_t(i)]; }
    int declaredColumnCount() const { return int(columns_.size()); }
    void applyColumns();  // call after changing declared columns in place

    void setReadOnly(bool r);
    bool isReadOnly() const { return readOnly_; }

    // The selected column (0-based among the shown columns).
    int selectedIndex() const;
    void setSelectedIndex(int i);
    db::Field* selectedField() const;

    using QTableView::edit;  // opens a cell editor

    // Writes the text of an open cell editor into its field and closes it; a
    // refused text propagates and leaves the editor open.
    void commitEditor();
    // The open cell editor (null when none) and the cell it edits.
    QWidget* openEditor() const;
    QModelIndex editedCell() const { return editing_; }

    // Hooks with the grid as sender.
    Handler onEnter, onExit, onDblClick;
    // Asked before a cell editor opens on a cell (row, shown column) by a
    // user's action (typing, F2, a double-click): false keeps the cell closed.
    std::function<bool(int row, int column, QAbstractItemView::EditTrigger trigger)> canEditCell;

signals:
    void titleClicked(int column);   // a click on a column title

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DatasetModel;
    void followDataset();   // select the dataset's current row
    void dropEditor();      // closes an open cell editor without writing its text
    std::vector<GridColumn> shownColumns() const;

    std::vector<GridColumn> columns_;
    std::vector<GridColumn> shown_;
    DatasetModel* model_;
    db::DataSource* source_ = nullptr;
    bool readOnly_ = false;
    bool syncing_ = false;
    QPersistentModelIndex editing_;  // the cell of the open editor
    bool inside_ = false;
    int selCol_ = 0;
};

// ---------------------------------------------------------------------------
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class CharCase { Normal, Upper, Lower };
    explicit DBEdit(QWidget* parent = nullptr);
    ~DBEdit() override;

    void setDataSource(db::DataSource* ds);
    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataField(const QString& name);
    const QString& dataField() const { return link_.fieldName; }
    db::Field* field() const { return link_.field(); }

    void setCharCase(CharCase c);
    CharCase charCase() const { return charCase_; }

    // Writes the typed text into the field (when it was changed); throws the
    // field's conversion error.
    void updateRecord();
    bool textModified() const { return modified_; }

    // Exit handler: runs after the text was written when the edit loses the
    // focus. The detail template detaches it (std::exchange) and runs it itself.
    Handler onExit, onEnter, onClick, onDblClick, onChange;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();
    void userEdited();
    FieldLink link_;
    CharCase charCase_ = CharCase::Normal;
    bool modified_ = false;
    bool loading_ = false;
};

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    ~DBMemo() override;
    void setDataSource(db::DataSource* ds);
    void setDataField(const QString& name);
    db::Field* field() const { return link_.field(); }
    void updateRecord();
    Handler onExit, onEnter;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void refresh();
    FieldLink link_;
    bool modified_ = false;
    bool loading_ = false;
};

// Label on a field: shows the display text (the field's display format).
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);
    ~DBText() override;
    void setDataSource(db::DataSource* ds);
    void setDataField(const QString& name);

private:
    void refresh();
    FieldLink link_;
};

// Combo box on a field. DropDownList allows only the listed items; DropDown
// (editable) takes any text. The choice is written into the field at once;
// typed text when the box loses the focus.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    enum class Style { DropDown, DropDownList };
    explicit DBComboBox(QWidget* parent = nullptr);
    ~DBComboBox() override;
    void setDataSource(db::DataSource* ds);
    void setDataField(const QString& name);
    db::Field* field() const { return link_.field(); }
    void setStyle(Style s);
    void setItems(const QStringList& items);
    void setSorted(bool on);
    void setCharCase(bool upper) { upper_ = upper; }
    void updateRecord();
    Handler onChange, onEnter, onExit;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void refresh();
    void userChose(int index);
    FieldLink link_;
    bool loading_ = false;
    bool sorted_ = false;
    bool upper_ = false;
};

// Lookup list: items are the rows of listSource; listField is shown,
// keyField is the value. With a data field, the choice stores the key into
// it; without one, the choice moves listSource's dataset to the chosen row.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    ~DBLookupComboBox() override;
    void setDataSource(db::DataSource* ds);
    void setDataField(const QString& name);
    void setListSource(db::DataSource* ds);
    void setKeyField(const QString& name);
    void setListField(const QString& name);
    QVariant keyValue() const;
    void setKeyValue(const QVariant& key);   // selects the matching entry (no field write)
    void reloadList();
    Handler onChange;

private:
    class ListLink;
    void refresh();
    void userChose(int index);
    FieldLink link_;
    std::unique_ptr<ListLink> list_;
    QString keyField_, listField_;
    bool loading_ = false;
};

class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    ~DBCheckBox() override;
    void setDataSource(db::DataSource* ds);
    void setDataField(const QString& name);
    QVariant valueChecked = 1.0, valueUnchecked = 0.0;
    Handler onClick;

private:
    void refresh();
    FieldLink link_;
    bool loading_ = false;
};

// ---------------------------------------------------------------------------
// Repeating-row grid: panel() is the layout of one row; put data-aware
// controls on it (on the same data source). The real controls stand on the
// current row; the other rows show the same controls' fields as text. A click
// on a row makes it current. Rows are rowHeight high; rowCount are visible,
// a scroll bar reaches the rest.
class DBCtrlGrid : public QWidget, public db::DataLink {
    Q_OBJECT
public:
    explicit DBCtrlGrid(QWidget* parent = nullptr);
    ~DBCtrlGrid() override;
    void setDataSource(db::DataSource* ds);
    db::Dataset* dataset() const { return dataSource() ? dataSource()->dataSet() : nullptr; }
    void setRowLayout(int rowCount, int rowHeight);
    int rowCount() const { return rows_; }
    int rowHeight() const { return rowHeight_; }
    QWidget* panel() const { return panel_; }
    int topRow() const { return top_; }   // 0-based record index of the first shown row

    void activeChanged(bool) override;
    void dataSetChanged() override;
    void scrolled() override { sync(false); }
    void stateChanged(db::DataState) override { sync(false); }
    void fieldChanged(db::Field*) override { update(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void sync(bool reread);  // reread: the rows changed (they are read when painted)
    void placePanel();
    QWidget* panel_;
    class QScrollBar* bar_;
    int rows_ = 8;
    int rowHeight_ = 29;
    int top_ = 0;
    std::vector<QWidget*> controls_;
    bool syncing_ = false;
};

// Record navigator.
class DBNavigator : public QWidget, public db::DataLink {
    Q_OBJECT
public:
    enum Button { First = 1, Prior = 2, Next = 4, Last = 8, Insert = 16, Delete = 32, All = 63 };
    explicit DBNavigator(QWidget* parent = nullptr);
    ~DBNavigator() override;
    void setDataSource(db::DataSource* ds);
    void setVisibleButtons(int buttons);
    bool confirmDelete = true;          // asks to confirm the deletion first
    QToolButton* button(Button b) const;
    void click(Button b);

    void activeChanged(bool) override { updateButtons(); }
    void dataSetChanged() override { updateButtons(); }
    void scrolled() override { updateButtons(); }
    void stateChanged(db::DataState) override { updateButtons(); }

private:
    void updateButtons();
    std::vector<std::pair<Button, QToolButton*>> buttons_;
};

}  // namespace ui
