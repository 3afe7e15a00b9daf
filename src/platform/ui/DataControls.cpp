// Data links of the controls, the repeating-row grid and the navigator.
// DatasetModel.cpp and DBGrid.cpp hold the data grid, DataEdits.cpp the
// single-field controls.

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


void forEachRecord(const db::Dataset& ds, const std::function<void(int)>& read) {
    if (!ds.active())
        return;
    // The count is taken once, so the callback must not add or remove records.
    const int n = ds.recordCount();
    for (int rec = 1; rec <= n; ++rec)
        read(rec);
}

// ---------------------------------------------------------------------------
db::Field* FieldLink::field() const {
    db::Dataset* ds = dataset();
    // The name is resolved on every call and no field pointer is kept, so reopening the dataset or
    // changing fieldName needs no further step here.
    if (!ds || !ds->active() || fieldName.isEmpty())
        return nullptr;
    return ds->findField(fieldName);
}

bool FieldLink::active() const {
    db::Dataset* ds = dataset();
    return ds && ds->active();
}

// An insert in progress already accepts changes and is left as it is; only browsing needs the call
// to edit(). The state is read again afterwards, so the result tells what the dataset really did,
// not what was asked of it.
bool FieldLink::edit() {
    db::Dataset* ds = dataset();
    if (!ds || !ds->active() || !ds->canModify())
        return false;
    if (ds->state() == db::DataState::Browse)
        ds->edit();
    return ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert;
}

// A null field names no particular one and refreshes the control; a change to another field is
// ignored.
void FieldLink::fieldChanged(db::Field* f) {
    if (!f || f == field())
        refresh_();
}

void FieldLink::updateData() {
    // The hook is optional: a control that only displays has no pending text to write.
    if (onUpdateData)
        onUpdateData();
}


// ---------------------------------------------------------------------------
// DBCtrlGrid

DBCtrlGrid::DBCtrlGrid(QWidget* parent) : QWidget(parent) {
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Panel"));
    panel_->setAutoFillBackground(true);
    bar_ = new QScrollBar(Qt::Vertical, this);
    // Scrolling by hand moves the window of shown rows but not the dataset's current record.
    // syncing_ filters out the changes that sync() itself makes to the bar.
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (syncing_)
            return;
        top_ = v;
        placePanel();
        update();
    });
    setRowLayout(8, 29);
}

// Detaches while the members still exist, since a notice arriving later would call into a partly
// destroyed object.
DBCtrlGrid::~DBCtrlGrid() { setDataSource(nullptr); }

void DBCtrlGrid::setDataSource(db::DataSource* ds) {
    db::DataLink::setDataSource(ds);
    if (ds)
        sync(true);
}

// Sets the height from the rows plus one pixel of frame above and below: 8 rows of 29 give 234.
// The lower limits keep at least one row and a row height that mousePressEvent can divide by.
void DBCtrlGrid::setRowLayout(int rowCount, int rowHeight) {
    rows_ = qMax(1, rowCount);
    rowHeight_ = qMax(8, rowHeight);
    const int w = width() > 0 ? width() : 200;
    resize(w, rows_ * rowHeight_ + 2);
    placePanel();
}

void DBCtrlGrid::activeChanged(bool) { sync(true); }
void DBCtrlGrid::dataSetChanged() { sync(true); }

// Brings the current record into view, then fits the scroll bar and the panel to it. The dataset's
// notices end up here, so after scrolling away by hand the next move or state change brings the
// current row back.
void DBCtrlGrid::sync(bool) {
    db::Dataset* ds = dataset();
    // The controls on the panel (data-aware children), once known.
    controls_.clear();
    for (QWidget* c : panel_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controls_.push_back(c);
    const int n = ds && ds->active() ? ds->recordCount() : 0;
    const int cur = ds && ds->active() ? ds->recNo() - 1 : -1;
    // Setting the range or the value can emit valueChanged, whose handler would place the panel
    // halfway through this update.
    syncing_ = true;
    // Scrolls no further than needed. With 8 rows, top_ 0 and current index 10, top_ becomes 10 -
    // 8 + 1 = 3, so indexes 3 to 10 show.
    if (cur >= 0) {
        if (cur < top_)
            top_ = cur;
        else if (cur >= top_ + rows_)
            top_ = cur - rows_ + 1;
    }
    // Deleted records can leave top_ too far down. With 5 records and 8 rows the limit is 0.
    top_ = std::clamp(top_, 0, qMax(0, n - rows_));
    bar_->setRange(0, qMax(0, n - rows_));
    bar_->setPageStep(rows_);
    bar_->setValue(top_);
    // The bar's visibility is settled before placePanel, which takes the panel's width from it.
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
    // There are two cases without a place for the panel. With no current record it stands disabled
    // on the first row; with the current record scrolled out of view it is hidden.
    if (cur < 0 || cur < top_ || cur >= top_ + rows_) {
        panel_->move(1, 1);
        panel_->setVisible(cur >= 0 ? false : true);
        panel_->setEnabled(cur >= 0);
        return;
    }
    panel_->setEnabled(true);
    // With top_ 3, current index 5 and rows of 29 pixels, the panel stands at y = 1 + 2 * 29 = 59.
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
        // The panel covers the current row, and rows past the last record stay blank. Past this
        // test there is at least one record, so ds is not null below.
        if (rec == cur || rec >= n)
            continue;
        for (size_t i = 0; i < controls_.size(); ++i) {
            QWidget* c = controls_[i];
            // Visibility is asked relative to the panel, because the panel itself is hidden while
            // the current row is scrolled away.
            if (!c->isVisibleTo(panel_))
                continue;
            // The other rows show the controls' fields as text, read in place.
            const QString name = c->property("ui_field").toString();
            // A control without the property, or one that names an unknown field, is drawn as an
            // empty box.
            db::Field* f = name.isEmpty() ? nullptr : ds->findField(name);
            QString text;
            if (f) {
                try {
                    text = ds->displayTextAt(rec + 1, *f);
                } catch (const std::exception&) {
                    // a lookup that cannot resolve shows nothing
                }
            }
            // The control's position is relative to the panel, so this offset matches the one
            // placePanel uses, and text and real controls line up.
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
    // The reverse of the paint offsets: with top_ 3 and rows of 29, y = 60 gives 3 + 59 / 29 = 5,
    // which is record 6. Clicks below the last record are ignored.
    const int rec = top_ + (int(e->position().y()) - 1) / rowHeight_;
    if (rec >= 0 && rec < ds->recordCount() && rec != ds->recNo() - 1)
        guard([&] { ds->setRecNo(rec + 1); });
}

void DBCtrlGrid::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placePanel();
}

void DBCtrlGrid::wheelEvent(QWheelEvent* e) {
    // The bar's valueChanged does the scrolling, so the wheel leaves the current record where it
    // is.
    if (bar_->isVisible())
        QCoreApplication::sendEvent(bar_, e);
}

// ---------------------------------------------------------------------------
// DBNavigator

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // names below is matched to this table by position, so both must keep the same order and
    // length.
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
        // Without focus on the button, a click leaves the focus in the control being edited.
        tb->setFocusPolicy(Qt::NoFocus);
        tb->setFixedSize(24, 24);
        // The init-capture copies b, since C++17 does not allow a structured binding to be
        // captured directly.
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
    // The mask adds up Button values: 9 shows First and Last and hides the others.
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
    // Calls from code obey the same limits as mouse clicks: a disabled button does nothing.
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
            // These returns leave only the lambda, so updateButtons below still runs.
            if (ds->isEmpty())
                return;
            if (confirmDelete && ask(msg::text(msg::Id::DeleteRecordQuestion), QMessageBox::Ok | QMessageBox::Cancel,
                                     DialogService::Icon::Question) != QMessageBox::Ok)
                return;
            // A row still being inserted has not been posted, so dropping it is a cancel rather
            // than a remove.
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
    // A missing or closed dataset counts as empty, and each test below checks active before it
    // touches ds.
    const bool empty = !active || ds->isEmpty();
    for (auto& [b, tb] : buttons_) {
        bool on = active;
        switch (b) {
        case First:
        // On record 1 of 5, First and Prior are off while Next and Last are on; on record 5 it is
        // the other way round. An empty dataset turns all four off but still allows Insert when it
        // can be modified.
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
