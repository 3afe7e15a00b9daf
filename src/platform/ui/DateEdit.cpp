/*
 * A line edit that keeps the text being typed apart from the last accepted date. Typing changes
 * the text alone; leaving the edit runs commit, which reads the digits and hands a real date to
 * setDate. A pick in the calendar goes to setDate directly. Both ways meet there, where the text
 * is rewritten and dateChanged is emitted.
 */
#include "platform/ui/DateEdit.h"

#include "platform/format/Format.h"
#include "platform/format/Messages.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    // Digits only; the slashes stand in the mask, and a typed slash steps
    // over the one in place.
    setInputMask(QStringLiteral("00/00/0000;_"));
    auto* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("DropDown"));
    connect(drop, &QAction::triggered, this, [this] { showCalendar(); });
    setDate(QDate::currentDate());
}

QString DateEdit::textOf(const QDate& d) const {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

void DateEdit::setDate(const QDate& date) {
    setText(textOf(date));
    // An equal date still rewrites the text, dropping half-typed input; just the signal is held
    // back.
    if (date == date_)
        return;
    date_ = date;
    emit dateChanged(date_);
}

bool DateEdit::commit() {
    const QString typed = text();
    if (typed == textOf(date_))
        return true;
    QString digits;
    for (QChar c : typed)
        if (c.isDigit())
            digits += c;
    // The mask fixes the order: "15/03/2024" gives 15032024, read as year 2024, month 03, day 15.
    // A blank position leaves fewer than 8 digits and so a null date; 31/02 makes an invalid
    // QDate.
    const QDate d = digits.size() == 8
                        ? QDate(digits.mid(4, 4).toInt(), digits.mid(2, 2).toInt(), digits.left(2).toInt())
                        : QDate();
    if (!d.isValid())
        throw fmt::ConvertError(msg::text(msg::Id::InvalidDate, {displayText()}));
    setDate(d);
    return true;
}

void DateEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Another window, the calendar or a menu taking the focus is not leaving.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason || focusBeingKept())
        return;
    // An exception must not leave a Qt event handler, so it is held here until the queued lambda
    // rethrows it inside guard.
    std::exception_ptr refused;
    try {
        commit();
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        // Keep the focus first, so no other control is entered; say why once
        // the focus change in progress is over (as a refusing data edit does).
        keepFocus(this);
        selectAll();
        QTimer::singleShot(0, this, [refused] { guard([&] { std::rethrow_exception(refused); }); });
    }
}

void DateEdit::keyPressEvent(QKeyEvent* e) {
    if ((e->modifiers() & Qt::AltModifier) && e->key() == Qt::Key_Down) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DateEdit::showCalendar() {
    if (!popup_) {
        popup_ = new QWidget(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("Calendar"));
        auto* l = new QVBoxLayout(popup_);
        l->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setGridVisible(true);
        l->addWidget(calendar_);
        // Hiding first lets dateChanged handlers run with the calendar closed. When one pick
        // raises both clicked and activated, the second setDate finds an equal date and emits
        // nothing.
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
            popup_->hide();
            setDate(d);
            selectAll();
        });
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) {
            popup_->hide();
            setDate(d);
            selectAll();
        });
    }
    // Starts from the accepted date, not from text still being typed.
    calendar_->setSelectedDate(date_.isValid() ? date_ : QDate::currentDate());
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus();
}

}  // namespace ui
