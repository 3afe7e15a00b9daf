#pragma once
// Date edit with masked input (dd/mm/yyyy, no time) and a drop-down calendar.
// Plant staff type a whole date over the selection, with or without the
// slashes ("15/03/2024", "15032024"). The typed text is taken when the edit
// is left (or Enter moves on): a whole, possible date becomes the date
// (dateChanged); an incomplete or impossible one (31/02) is refused with a
// message and the edit keeps the focus with its text, never turned into
// another date.

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace ui {

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    QDate date() const { return date_; }
    // Shows the date; emits dateChanged when it differs from the current one.
    void setDate(const QDate& date);

    // Takes the typed text: returns true when it is the date now (also when
    // unchanged); throws fmt::ConvertError for a text that is no date, and
    // leaves the text as typed.
    bool commit();

    // Opens the calendar on the current date (the drop-down button).
    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }

signals:
    void dateChanged(const QDate& date);

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString textOf(const QDate& d) const;
    QDate date_;
    QWidget* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

}  // namespace ui
