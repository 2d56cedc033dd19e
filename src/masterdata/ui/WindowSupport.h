#pragma once
// Small pieces the master-data windows share: showing a core error, centring over the
// owner, the "( novo registo )" label, the action buttons.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>

class QBoxLayout;
class QPushButton;
class QLabel;
class QWidget;

namespace tavernix::ui {
class RecordNavigator;
}

namespace tavernix::masterdata::ui {

// Runs an action of a handler; a UserError is shown with its own title (error icon) and
// gives false.
bool RunGuarded(const std::function<void()>& action);

void CenterOver(QWidget* window, QWidget* owner);

QLabel* NewRecordLabel(QWidget* parent);

// The bold title above a window's fields, `scale` times the usual size.
QLabel* HeadingLabel(const QString& text, QWidget* parent, double scale = 1.0);

// A caption as messages quote it: "&Vencimento Mensal :" -> "Vencimento Mensal".
QString CleanCaption(const QString& caption);

// What every record window does before it opens: Enter moves between its fields and no
// button takes Enter for itself, and it opens centred over its owner, no larger than the
// screen and wholly on it.
void PrepareRecordWindow(QDialog* window, QWidget* owner);

// The bottom row of a record window: the record navigator with `hints` at the left, then
// "&Cancelar" ("BtnCancelar") and "&Sair" ("BtnSair") at the right.
struct RecordBar {
    tavernix::ui::RecordNavigator* navigator;
    QPushButton* cancel;
    QPushButton* exit;
};
RecordBar AddRecordBar(QWidget* owner, QBoxLayout* layout, const QStringList& hints);

// The action button (named, e.g. "BtnGravar") and the "BtnCancelar" button, added to a row
// in that order.
std::pair<QPushButton*, QPushButton*> AddActionButtons(QWidget* owner, QBoxLayout* row, const QString& caption,
                                                       const QString& objectName,
                                                       const QString& cancelCaption = QStringLiteral("&Cancelar"));

} // namespace tavernix::masterdata::ui
