#pragma once
// Ties edit widgets to the columns of one record: fills them from a record, reads them back
// as a record of typed texts (the core checks and converts them), and says when the user
// changed any of them, so that the window can switch to editing.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "masterdata/FieldRules.h"
#include "store/Row.h"

class QWidget;
class QLineEdit;
class QComboBox;
class QCheckBox;

namespace tavernix::masterdata::ui {

class FormBinder : public QObject {
    Q_OBJECT
public:
    enum class Kind { Text, Integer, Money, Decimal1, Decimal2, Date };

    explicit FormBinder(QObject* parent = nullptr) : QObject(parent) {}

    QLineEdit* line(const std::string& column, Kind kind, int maxLength = 0, QWidget* parent = nullptr);
    // A list of (text shown, stored value) pairs; values compared as text.
    QComboBox* combo(const std::string& column, const std::vector<std::pair<QString, store::Value>>& items,
                     QWidget* parent = nullptr);
    void setComboItems(const std::string& column, const std::vector<std::pair<QString, store::Value>>& items);
    QCheckBox* check(const std::string& column, const QString& text, QWidget* parent = nullptr);

    QWidget* widget(const std::string& column) const;
    QLineEdit* lineEdit(const std::string& column) const;
    QComboBox* comboBox(const std::string& column) const;
    QCheckBox* checkBox(const std::string& column) const;

    // Shows the record's values; no change is signalled while loading.
    void load(const store::Row& record);
    // Every bound column as the user left it.
    store::Row collect() const;
    // The value of one column as collected.
    store::Value value(const std::string& column) const;
    void setValue(const std::string& column, const store::Value& value);
    bool loading() const { return loading_; }

    static QString formatValue(const store::Value& v, Kind kind);

    // The caption the window shows for each bound field (the label it is the buddy of, or a
    // check box's own text), as messages should quote it: for a FieldCaptionScope.
    std::map<std::string, std::string, NoCaseLess> captions() const;

signals:
    void changed(const QString& column);
    // A line edit lost the focus (the window's "on exit" rules).
    void left(const QString& column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QWidget* widget = nullptr;
        Kind kind = Kind::Text;
        enum { Line, Combo, Check } type = Line;
        std::vector<store::Value> comboValues;
    };
    std::map<std::string, Binding, NoCaseLess> bindings_;
    bool loading_ = false;
};

} // namespace tavernix::masterdata::ui
