#include "base/ui/DateField.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "base/Date.h"
#include "base/Dialogs.h"

namespace tavernix::ui {

namespace {

const char* const kFormats = "ddmmaaaa, dd-mm-aaaa ou dd/mm/aaaa";

QDate typedDate(const QString& text) {
    const auto d = Date::fromTyped(text.toStdString());
    return d ? QDate(d->year(), d->month(), d->day()) : QDate();
}

QString shown(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

// A small calendar page drawn here: the style has no calendar icon of its own.
QIcon calendarIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(190, 40, 40));
    p.setPen(QColor(110, 110, 110));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}

} // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("dd-mm-aaaa"));
    setToolTip(QString::fromUtf8(kFormats));
    setMaxLength(10);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9./\\- ]{0,10}")), this));
    // Room for the date and the calendar button, whatever the layout gives others.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00-00-00000")) + 40);
    auto* open = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Calendário (F4)"));
    connect(open, &QAction::triggered, this, &DateField::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &DateField::textTyped);
    connect(this, &QLineEdit::editingFinished, this, &DateField::finishTyping);
}

DateField::DateField(const QDate& date, QWidget* parent) : DateField(parent) {
    setDate(date);
}

QDate DateField::date() const {
    return typedDate(text());
}

void DateField::setDate(const QDate& date) {
    const QString t = shown(date);
    if (t != text()) setText(t);
    markInvalid(false);
    if (date != last_) {
        last_ = date;
        emit dateChanged(date);
    }
}

void DateField::setAllowEmpty(bool allow) {
    allowEmpty_ = allow;
}

bool DateField::hasAcceptableText() const {
    return date().isValid() || (allowEmpty_ && text().trimmed().isEmpty());
}

void DateField::textTyped() {
    const QDate d = date();
    if (d.isValid() && d != last_) {
        last_ = d;
        emit dateChanged(d);
    } else if (allowEmpty_ && text().trimmed().isEmpty() && last_.isValid()) {
        last_ = QDate();
        emit dateChanged(last_);
    }
    if (hasAcceptableText()) markInvalid(false);
}

void DateField::finishTyping() {
    if (hasAcceptableText()) {
        const QString t = shown(date());
        if (t != text()) setText(t);
        markInvalid(false);
        // Enter that stays in the field (a window with one field) leaves the date ready to be
        // typed over.
        if (hasFocus()) selectAll();
        return;
    }
    // The typed text stays for the clerk to mend; the action that needs the date refuses it.
    markInvalid(true);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), DateFieldProblem(this), this);
}

void DateField::markInvalid(bool invalid) {
    if (property("tavernixInvalid").toBool() == invalid) return;
    setProperty("tavernixInvalid", invalid);
    setStyleSheet(invalid ? QStringLiteral("QLineEdit { background: #ffe0e0; }") : QString());
}

void DateField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A mouse click places the cursor; the keyboard selects the whole date, to be typed over.
    if (event->reason() != Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus()) selectAll();
        });
}

void DateField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::showCalendar() {
    if (!popup_) {
        popup_ = new QWidget(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("Calendario"));
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(2, 2, 2, 2);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setFirstDayOfWeek(Qt::Monday);
        calendar_->setGridVisible(true);
        layout->addWidget(calendar_);
        auto* row = new QHBoxLayout;
        auto* today = new QPushButton(QStringLiteral("&Hoje"), popup_);
        row->addWidget(today);
        row->addStretch();
        clear_ = new QPushButton(QStringLiteral("&Limpar"), popup_);
        row->addWidget(clear_);
        layout->addLayout(row);
        auto choose = [this](const QDate& d) {
            popup_->hide();
            setDate(d);
            setFocus(Qt::PopupFocusReason);
            emit editingFinished();
        };
        connect(calendar_, &QCalendarWidget::activated, this, choose);
        connect(calendar_, &QCalendarWidget::clicked, this, choose);
        connect(today, &QPushButton::clicked, this, [choose] { choose(QDate::currentDate()); });
        connect(clear_, &QPushButton::clicked, this, [choose] { choose(QDate()); });
    }
    clear_->setVisible(allowEmpty_);
    const QDate d = date().isValid() ? date() : (last_.isValid() ? last_ : QDate::currentDate());
    calendar_->setSelectedDate(d);
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + popup_->height() > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        at.setX(std::min(at.x(), area.right() - popup_->width()));
    }
    popup_->move(at);
    popup_->show();
    calendar_->setFocus();
}

QString DateFieldProblem(const DateField* field) {
    if (field->hasAcceptableText()) return {};
    if (field->text().trimmed().isEmpty())
        return QStringLiteral("Escreva a data: %1.").arg(QString::fromUtf8(kFormats));
    return QStringLiteral("«%1» não é uma data. Escreva-a como %2.").arg(field->text(), QString::fromUtf8(kFormats));
}

bool RefuseUntypedDates(QWidget* window, const std::string& title) {
    for (auto* f : window->findChildren<DateField*>()) {
        if (!f->isVisibleTo(window) || !f->isEnabled() || f->hasAcceptableText()) continue;
        ShowDialog(DateFieldProblem(f).toStdString(), DialogKind::Warning, Ok, title);
        f->setFocus();
        f->selectAll();
        return true;
    }
    return false;
}

} // namespace tavernix::ui
