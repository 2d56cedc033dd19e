#include "masterdata/ui/FormBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "base/Date.h"
#include "base/MoneyText.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

namespace {

QString numberText(double v, int decimals) {
    // The money module's rounding, so an edit field shows what the lists and files show; no
    // thousands mark in a field that is typed over, and the core reads either separator back.
    return QString::fromStdString(FormatPlain(v, decimals)).replace('.', ',');
}

bool sameValue(const store::Value& a, const store::Value& b) {
    store::Row ra, rb;
    ra.set("v", a);
    rb.set("v", b);
    if (ra.isEmpty("v") || rb.isEmpty("v")) return ra.isEmpty("v") && rb.isEmpty("v");
    if (auto x = ra.optionalNumber("v"), y = rb.optionalNumber("v"); x && y) return *x == *y;
    return ra.text("v") == rb.text("v");
}

} // namespace

QString FormBinder::formatValue(const store::Value& v, Kind kind) {
    store::Row r;
    r.set("v", v);
    if (r.isEmpty("v")) return {};
    switch (kind) {
    case Kind::Money:
    case Kind::Decimal2:
        if (auto n = r.optionalNumber("v")) return numberText(*n, 2);
        break;
    case Kind::Decimal1:
        if (auto n = r.optionalNumber("v")) return numberText(*n, 1);
        break;
    case Kind::Integer:
        if (auto n = r.optionalNumber("v")) return QString::number(static_cast<long long>(std::llround(*n)));
        break;
    case Kind::Date:
        if (auto d = Date::fromIso(r.text("v"))) return QString::fromStdString(d->toDisplay());
        break;
    case Kind::Text:
        break;
    }
    return QString::fromStdString(r.text("v"));
}

QLineEdit* FormBinder::line(const std::string& column, Kind kind, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromStdString(column));
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (kind == Kind::Date) {
        e->setPlaceholderText(QStringLiteral("dd-mm-aaaa"));
        e->setToolTip(QStringLiteral("ddmmaaaa, dd-mm-aaaa ou dd/mm/aaaa"));
    }
    if (kind != Kind::Text) e->setAlignment(Qt::AlignRight);
    connect(e, &QLineEdit::textEdited, this, [this, column] {
        if (!loading_) emit changed(QString::fromStdString(column));
    });
    e->installEventFilter(this);
    bindings_[column] = Binding{e, kind, Binding::Line, {}};
    return e;
}

QComboBox* FormBinder::combo(const std::string& column, const std::vector<std::pair<QString, store::Value>>& items,
                             QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromStdString(column));
    bindings_[column] = Binding{c, Kind::Text, Binding::Combo, {}};
    setComboItems(column, items);
    connect(c, &QComboBox::activated, this, [this, column] {
        if (!loading_) emit changed(QString::fromStdString(column));
    });
    c->installEventFilter(this);
    return c;
}

void FormBinder::setComboItems(const std::string& column, const std::vector<std::pair<QString, store::Value>>& items) {
    auto& b = bindings_.at(column);
    auto* c = static_cast<QComboBox*>(b.widget);
    const bool was = loading_;
    loading_ = true;
    const store::Value current = value(column);
    c->clear();
    b.comboValues.clear();
    for (const auto& [text, v] : items) {
        c->addItem(text);
        b.comboValues.push_back(v);
    }
    setValue(column, current);
    loading_ = was;
}

QCheckBox* FormBinder::check(const std::string& column, const QString& text, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromStdString(column));
    connect(c, &QCheckBox::toggled, this, [this, column] {
        if (!loading_) emit changed(QString::fromStdString(column));
    });
    bindings_[column] = Binding{c, Kind::Integer, Binding::Check, {}};
    return c;
}

QWidget* FormBinder::widget(const std::string& column) const {
    auto it = bindings_.find(column);
    return it == bindings_.end() ? nullptr : it->second.widget;
}
QLineEdit* FormBinder::lineEdit(const std::string& column) const {
    return qobject_cast<QLineEdit*>(widget(column));
}
QComboBox* FormBinder::comboBox(const std::string& column) const {
    return qobject_cast<QComboBox*>(widget(column));
}
QCheckBox* FormBinder::checkBox(const std::string& column) const {
    return qobject_cast<QCheckBox*>(widget(column));
}

void FormBinder::setValue(const std::string& column, const store::Value& v) {
    auto it = bindings_.find(column);
    if (it == bindings_.end()) return;
    const bool was = loading_;
    loading_ = true;
    auto& b = it->second;
    switch (b.type) {
    case Binding::Line:
        static_cast<QLineEdit*>(b.widget)->setText(formatValue(v, b.kind));
        break;
    case Binding::Combo: {
        int index = -1;
        for (std::size_t i = 0; i < b.comboValues.size(); ++i)
            if (sameValue(b.comboValues[i], v)) index = int(i);
        static_cast<QComboBox*>(b.widget)->setCurrentIndex(index);
        break;
    }
    case Binding::Check: {
        store::Row r;
        r.set("v", v);
        static_cast<QCheckBox*>(b.widget)->setChecked(r.optionalInteger("v").value_or(0) != 0);
        break;
    }
    }
    loading_ = was;
}

void FormBinder::load(const store::Row& record) {
    loading_ = true;
    for (auto& [column, b] : bindings_) {
        (void)b;
        const store::Value* v = record.find(column);
        setValue(column, v ? *v : store::Value{});
    }
    loading_ = false;
}

store::Value FormBinder::value(const std::string& column) const {
    auto it = bindings_.find(column);
    if (it == bindings_.end()) return {};
    const auto& b = it->second;
    switch (b.type) {
    case Binding::Line: {
        const QString t = static_cast<QLineEdit*>(b.widget)->text();
        if (b.kind != Kind::Text && t.trimmed().isEmpty()) return {};
        return t.toStdString();
    }
    case Binding::Combo: {
        const int i = static_cast<QComboBox*>(b.widget)->currentIndex();
        if (i < 0 || std::size_t(i) >= b.comboValues.size()) return {};
        return b.comboValues[std::size_t(i)];
    }
    case Binding::Check:
        return static_cast<long long>(static_cast<QCheckBox*>(b.widget)->isChecked() ? 1 : 0);
    }
    return {};
}

store::Row FormBinder::collect() const {
    store::Row r;
    for (const auto& [column, b] : bindings_) {
        (void)b;
        r.set(column, value(column));
    }
    return r;
}

std::map<std::string, std::string, NoCaseLess> FormBinder::captions() const {
    std::map<std::string, std::string, NoCaseLess> out;
    std::map<const QWidget*, QString> byBuddy;
    for (const auto& [column, b] : bindings_) {
        (void)column;
        if (!b.widget) continue;
        for (auto* l : b.widget->window()->findChildren<QLabel*>())
            if (l->buddy()) byBuddy[l->buddy()] = l->text();
        break;
    }
    for (const auto& [column, b] : bindings_) {
        QString caption;
        if (auto it = byBuddy.find(b.widget); it != byBuddy.end())
            caption = it->second;
        else if (b.type == Binding::Check)
            caption = static_cast<QCheckBox*>(b.widget)->text();
        caption = CleanCaption(caption);
        if (!caption.isEmpty()) out[column] = caption.toStdString();
    }
    return out;
}

bool FormBinder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            // A date typed as 12051990 or 12/05/1990 is shown back as 12-05-1990.
            auto it = bindings_.find(w->objectName().toStdString());
            if (it != bindings_.end() && it->second.kind == Kind::Date && it->second.type == Binding::Line) {
                auto* e = static_cast<QLineEdit*>(w);
                if (auto d = Date::fromTyped(e->text().toStdString());
                    d && e->text() != QString::fromStdString(d->toDisplay()))
                    e->setText(QString::fromStdString(d->toDisplay()));
            }
            emit left(w->objectName());
        }
    return QObject::eventFilter(watched, event);
}

} // namespace tavernix::masterdata::ui
