#pragma once
// Helpers shared by the data-aware controls' units: not part of the
// controls' interface.

#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"

#include <QFocusEvent>

namespace ui::detail {

inline void run(const Handler& h, QObject* sender) {
    if (h)
        guard([&] { h(sender); });
}

inline bool isBrowsing(const db::Dataset* ds) { return ds && ds->state() == db::DataState::Browse; }

// Focus lost to a popup or another window is not leaving the control, nor
// is the focus that a refusing control takes back (keepFocus).
inline bool leavesControl(const QFocusEvent* e) {
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason && !focusBeingKept();
}

// Leaving a data control writes its text into the field; the exit handler
// runs only when the write was accepted.
template <typename Update>
inline void leaveControl(const QFocusEvent* e, const Handler& onExit, QObject* sender, Update update) {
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

inline QString fieldText(const db::Field* f) {
    if (!f || f->isNull())
        return {};
    return f->displayText();
}

inline bool editable(const FieldLink& link) {
    db::Dataset* ds = link.dataset();
    db::Field* f = link.field();
    return ds && f && ds->canModify() && !f->readOnly;
}

// The text a cell editor of the grid holds for a cell, when it differs from
// what the cell shows (false: nothing to write).
bool cellEditorText(QWidget* editor, const QModelIndex& index, QString& text);

}  // namespace ui::detail
