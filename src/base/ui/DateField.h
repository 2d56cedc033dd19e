#pragma once
// The program's one date field. A clerk types the date the way the help says it is typed:
// ddmmaaaa on the numeric keypad, dd-mm-aaaa or dd/mm/aaaa; entering the field selects it
// all, so typing replaces the date shown. The text is free while typed (31 may be typed in a
// field that shows November), and becomes dd-mm-aaaa when the clerk leaves the field. F4,
// Alt+Down or the button at the right open a calendar with "Hoje" (and "Limpar" where the date
// may be left empty).

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QPushButton;

namespace tavernix::ui {

class DateField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);
    DateField(const QDate& date, QWidget* parent);

    // The date the text shows; an invalid QDate while the text is empty or not a date.
    QDate date() const;
    void setDate(const QDate& date);
    // Whether the text may be left empty (an empty field then means "no date").
    void setAllowEmpty(bool allow);
    bool allowEmpty() const { return allowEmpty_; }
    // Empty where allowed, or a date.
    bool hasAcceptableText() const;

    void showCalendar();
    QCalendarWidget* calendarWidget() const { return calendar_; }

signals:
    // Whenever the text comes to show another date (typed, chosen, or set).
    void dateChanged(const QDate& date);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void textTyped();
    void finishTyping();
    void markInvalid(bool invalid);

    QDate last_;
    bool allowEmpty_ = false;
    QWidget* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QPushButton* clear_ = nullptr;
};

// The text a date field refuses, in words for the clerk; empty when it holds a date.
QString DateFieldProblem(const DateField* field);

// Before a run, a print or an export: a date field of `window` that does not hold a date is
// named in a message, gets the focus, and the action is refused (true).
bool RefuseUntypedDates(QWidget* window, const std::string& title);

} // namespace tavernix::ui
