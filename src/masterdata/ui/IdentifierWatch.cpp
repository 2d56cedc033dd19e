#include "masterdata/ui/IdentifierWatch.h"

#include <QLabel>
#include <QLineEdit>

#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

IdentifierWatch::IdentifierWatch(QLabel* label, QObject* parent) : QObject(parent), label_(label) {
    label_->setObjectName(QStringLiteral("AvisoIdentificacao"));
    label_->setWordWrap(true);
    label_->setStyleSheet(QStringLiteral("color: #a05000;"));
    label_->hide();
}

void IdentifierWatch::watch(QLineEdit* field, IdentifierKind kind, const QString& caption) {
    fields_.push_back({field, kind, CleanCaption(caption), {}});
    const std::size_t i = fields_.size() - 1;
    connect(field, &QLineEdit::textChanged, this, [this, i] {
        check(fields_[i], !fields_[i].edit->hasFocus());
        show();
    });
    connect(field, &QLineEdit::editingFinished, this, [this, i] {
        check(fields_[i], true);
        show();
    });
}

void IdentifierWatch::check(Field& f, bool finished) {
    const auto w = IdentifierWarning(f.kind, f.caption.toStdString(), f.edit->text().toStdString(), finished);
    f.warning = w ? QString::fromStdString(*w) : QString();
    f.edit->setToolTip(f.warning);
}

void IdentifierWatch::refresh() {
    for (auto& f : fields_)
        check(f, true);
    show();
}

QString IdentifierWatch::text() const {
    QStringList lines;
    for (const auto& f : fields_)
        if (!f.warning.isEmpty()) lines << f.warning;
    return lines.join(QLatin1Char('\n'));
}

void IdentifierWatch::show() {
    const QString t = text();
    label_->setText(t);
    label_->setVisible(!t.isEmpty());
}

} // namespace tavernix::masterdata::ui
