// Single-field data controls: edits, memo, label, combo boxes, check box.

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

// ---------------------------------------------------------------------------
// DBEdit

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), link_([this] { refresh(); }) {
    link_.onUpdateData = [this] { updateRecord(); };
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
    // Unlike textEdited, textChanged also fires when refresh() calls setText, so onChange runs for
    // reloaded text as well as for typing.
    connect(this, &QLineEdit::textChanged, this, [this] { run(onChange, this); });
    refresh();
}

// The link's callbacks capture this, so the source is detached while the edit is still whole; a
// later notification would call refresh() on a destroyed control.
DBEdit::~DBEdit() { link_.setDataSource(nullptr); }

// refresh() takes text, length limit and read-only state from the new source; when the link yields
// no field, the edit turns empty and read-only.
void DBEdit::setDataSource(db::DataSource* ds) {
    link_.setDataSource(ds);
    refresh();
}

void DBEdit::setDataField(const QString& name) {
    link_.fieldName = name;
    setProperty("ui_field", name);
    refresh();
}

// The case applies only to what is typed from now on: refresh() shows the field's own text
// unconverted.
void DBEdit::setCharCase(CharCase c) {
    charCase_ = c;
    refresh();
}

void DBEdit::refresh() {
    loading_ = true;
    db::Field* f = link_.field();
    QString t;
    // A field whose text cannot be read leaves t empty, so the edit shows blank instead of passing
    // the exception to whoever sent the notification.
    try {
        t = fieldText(f);
    } catch (const std::exception&) {
    }
    // Leave the text (and so the selection and caret) alone when it is the
    // same: going into edit on the first key reloads the field.
    const int maxLen = f && f->kind() == db::FieldKind::String && f->size() > 0 ? f->size() : 32767;
    // The limit is set before the text, because setText cuts to the limit in force: going from a
    // field of size 10 to one of size 20, the other order would lose characters 11 to 20.
    if (maxLen != maxLength())
        setMaxLength(maxLen);
    if (t != text())
        setText(t);
    // The text now equals the field's, so nothing is left to write. This also means that any
    // refresh() drops typing that has not reached the field.
    modified_ = false;
    setReadOnly(!editable(link_));
    loading_ = false;
}

void DBEdit::userEdited() {
    if (loading_)
        return;
    // Caret and text are taken before link_.edit(), whose notifications can call refresh() and put
    // the field's old text back over what was typed.
    const int pos = cursorPosition();
    QString typed = text();
    if (charCase_ == CharCase::Upper)
        typed = typed.toUpper();
    else if (charCase_ == CharCase::Lower)
        typed = typed.toLower();
    db::Dataset* ds = link_.dataset();
    // keyPressEvent has normally started the edit already; this covers changes that come without a
    // key, such as a drop or a paste from the context menu.
    if (isBrowsing(ds)) {
        bool ok = false;
        guard([&] { ok = link_.edit(); });
        if (!ok) {
            refresh();
            return;
        }
    }
    // setText moves the caret to the end, so it is put back; otherwise typing "b" inside "AC" in
    // upper case would leave the caret after "C" rather than after "B".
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
    // Must come last, since a refresh() set off by link_.edit() clears the flag, and
    // updateRecord() would then skip this text.
    modified_ = true;
}

void DBEdit::keyPressEvent(QKeyEvent* e) {
    // Going into edit before the key changes the text (the edit state's
    // notifications reload the text).
    const bool changes = !e->text().isEmpty() && e->text().at(0).isPrint();
    const bool deletes = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    // Navigation and copying leave the dataset in Browse; only keys that can alter the text start
    // an edit. If that is refused, the key is swallowed and the text stays as it was.
    if ((changes || deletes || e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) && !isReadOnly() &&
        isBrowsing(link_.dataset())) {
        bool ok = false;
        guard([&] { ok = link_.edit(); });
        if (!ok)
            return;
    }
    // The key is used up here, so with typing pending the first Esc only restores the field's
    // text, and a second one takes its usual course.
    if (e->key() == Qt::Key_Escape && modified_) {
        // Esc drops what was typed into this edit.
        refresh();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// Writes pending text to the field, both when the link asks for it and when focus leaves.
// Exceptions go on to the caller, which decides how to show them.
void DBEdit::updateRecord() {
    if (!modified_)
        return;
    db::Field* f = link_.field();
    if (!f)
        return;
    if (!link_.edit())
        return;
    const QString t = text();
    // Cleared before the write, so that a nested call during it finds nothing pending. The catch
    // sets it again, which keeps a refused text pending for the next attempt.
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
    // A refused leave did not run onExit, so the focus coming back from it does not count as
    // entering.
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
        // With the refused text selected, the next key typed replaces it.
        selectAll();
        keepFocus(this);
        // The lambda's copy of the exception pointer keeps the exception alive until the timer
        // fires. With this as context, the call is dropped if the edit is destroyed first.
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
    // Qt sends this event in place of the second press, so without an onDblClick handler the
    // second click still reaches onClick.
    run(onDblClick ? onDblClick : onClick, this);
}

// ---------------------------------------------------------------------------
// DBMemo

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), link_([this] { refresh(); }) {
    link_.onUpdateData = [this] { updateRecord(); };
    // QPlainTextEdit has no signal for user changes alone, so loading_ is what tells a reload from
    // typing. Without that test, every refresh() that changes the text would start an edit.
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
            // The change is already in the memo when the edit starts, and the reload that edit()
            // sets off may have undone it. The typed text is put back under loading_, with the
            // caret at the end.
            if (toPlainText() != typed) {
                loading_ = true;
                setPlainText(typed);
                moveCursor(QTextCursor::End);
                loading_ = false;
            }
        }
        modified_ = true;
    });
    // Tab moves on to the next control instead of putting a tab character into the text.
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
    // Takes asString() rather than the display text the other controls show, because the memo's
    // content is written back as it stands.
    const QString t = f && !f->isNull() ? f->asString() : QString();
    // setPlainText resets the caret and the undo history, so an unchanged text is left alone.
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

// A null or missing field, or one whose display text throws, shows as an empty label. The label
// only reads, so its link has no onUpdateData.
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
    // activated comes only from a choice by the user, not from the setCurrentIndex call in
    // refresh().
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
    // There is a line edit only while the box is editable; in the other styles, choosing from the
    // list is the only input.
    if (lineEdit()) {
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
            if (loading_)
                return;
            if (upper_ && t != t.toUpper()) {
                const int pos = lineEdit()->cursorPosition();
                // setText does not emit textEdited, so this does not call the handler again; it
                // does move the caret, which is then put back.
                lineEdit()->setText(t.toUpper());
                lineEdit()->setCursorPosition(pos);
            }
            // Marks typed text that is not in the field yet. updateRecord() writes only when it is
            // set; refresh() and an accepted choice clear it.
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
    // The default sort is case-sensitive, so "Zebra" comes before "apple".
    if (sorted_)
        list.sort();
    addItems(list);
    loading_ = false;
    // clear() also dropped the shown value, so it is read from the field again and looked up among
    // the new items.
    refresh();
}

void DBComboBox::setSorted(bool on) {
    sorted_ = on;
    // Switching sorting on reorders the items already there; switching it off leaves them sorted,
    // as their earlier order is not kept.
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
    // A value not among the items gives -1. With items "Red" and "Blue" and a field holding
    // "Green", an editable box still shows "Green" through setEditText, while a fixed list shows
    // no choice. The edit text is set after the index, which would overwrite it.
    const int i = findText(t);
    setCurrentIndex(i);
    if (isEditable())
        setEditText(t);
    setProperty("ui_modified", false);
    setEnabled(true);
    loading_ = false;
}

// A choice goes into the field at once, without waiting for the focus to leave. If there is no
// field, the edit is refused or the write throws, ok stays false and the box returns to the
// field's value without running onChange.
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
    // Opening, closing or changed data can alter the rows, so the items are rebuilt. A mere move
    // keeps them and only selects again, which matters to an unbound box.
    void activeChanged(bool) override { box_->reloadList(); }
    void dataSetChanged() override { box_->reloadList(); }
    void scrolled() override { box_->refresh(); }

private:
    // Not owned: the box owns this link through list_ and so outlives it.
    DBLookupComboBox* box_;
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent), link_([this] { refresh(); }), list_(std::make_unique<ListLink>(this)) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int i) { userChose(i); });
}

// Both links call back into the box, so both are detached before its members go.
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
    // The source and the two field names may be set in any order; the list stays empty until all
    // are there and the dataset is open.
    if (ds && ds->active() && !keyField_.isEmpty() && !listField_.isEmpty()) {
        guard([&] {
            db::Field& k = ds->fieldByName(keyField_);
            db::Field& t = ds->fieldByName(listField_);
            // Each item shows the list field's text and carries the key as its data, where
            // keyValue() and setKeyValue() look for it.
            forEachRecord(*ds, [&](int rec) { addItem(ds->asStringAt(rec, t), ds->valueAt(rec, k)); });
        });
    }
    loading_ = false;
    // QComboBox selects the first item added to an empty list by itself, so the selection has to
    // be set again from the key.
    refresh();
}

QVariant DBLookupComboBox::keyValue() const { return currentIndex() >= 0 ? currentData() : QVariant(); }

// Only selects the item and does not write to the field. An invalid key skips the search and
// leaves nothing selected; among duplicate keys the first wins.
void DBLookupComboBox::setKeyValue(const QVariant& key) {
    loading_ = true;
    int found = -1;
    for (int i = 0; i < count() && key.isValid(); ++i) {
        const QVariant v = itemData(i);
        bool eq = v == key;
        // Lets keys match across types: an item key of 5 matches "5". Item keys that are strings
        // are left out, so "05" does not match 5.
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
    // A bound box follows its field alone: a null field selects nothing, whatever row the list
    // dataset is on.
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
    // Bound, the chosen key is written to the field; unbound, the choice moves the list dataset to
    // the row with that key.
    guard([&] {
        if (!link_.fieldName.isEmpty() && link_.dataSource()) {
            db::Field* f = link_.field();
            if (f && link_.edit())
                f->setValue(key);
        } else if (db::Dataset* lds = list_->dataSource() ? list_->dataSource()->dataSet() : nullptr) {
            lds->locate(keyField_, {key});
        }
    });
    // Selects from the data again, so after a refused write the earlier key is back. onChange runs
    // in either case.
    refresh();
    run(onChange, this);
}

// ---------------------------------------------------------------------------
// DBCheckBox

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), link_([this] { refresh(); }) {
    // clicked comes only from the user, unlike toggled, which setChecked in refresh() would also
    // emit. The value is written at once, so nothing is pending when the record is posted.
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
        // The box has already flipped when clicked arrives, so a refused write must turn it back
        // before onClick runs.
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
        // Non-string values are also compared as numbers, so 1 matches a valueChecked of 1 held in
        // another numeric type; strings must be equal. Anything else, null included, shows as
        // unchecked.
        on = v == valueChecked || (v.typeId() != QMetaType::QString && valueChecked.typeId() != QMetaType::QString &&
                                   v.toDouble() == valueChecked.toDouble());
    }
    setChecked(on);
    loading_ = false;
}


}  // namespace ui
