#pragma once
// Watches the taxpayer, Social Security and bank account fields of a record window and
// shows, below the fields, a warning naming each one whose check digit does not add up.
// It warns as the user types and never stops the record from being saved.

#include <QObject>
#include <QString>
#include <vector>

#include "base/IdentifierWarnings.h"

class QLabel;
class QLineEdit;

namespace tavernix::masterdata::ui {

class IdentifierWatch : public QObject {
    Q_OBJECT
public:
    // `label` shows the warnings (hidden while there are none).
    IdentifierWatch(QLabel* label, QObject* parent);

    // `caption` as on screen; the colon and the accelerator are dropped.
    void watch(QLineEdit* field, IdentifierKind kind, const QString& caption);
    // Re-checks every field as finished (after a record is loaded or left).
    void refresh();
    QString text() const;

private:
    struct Field {
        QLineEdit* edit;
        IdentifierKind kind;
        QString caption;
        QString warning;
    };
    void check(Field& f, bool finished);
    void show();

    QLabel* label_;
    std::vector<Field> fields_;
};

} // namespace tavernix::masterdata::ui
