#pragma once
// The generic delete confirmation: the question, the item's code line and its description.
// "&Apagar" answers yes, "&Sair" (also Esc) no.

#include <QDialog>

class QLabel;

namespace tavernix::masterdata::ui {

class DeleteItemWindow : public QDialog {
    Q_OBJECT
public:
    explicit DeleteItemWindow(QWidget* parent = nullptr);
    static bool Ask(QWidget* owner, const QString& item, const QString& description,
                    const QString& question = QStringLiteral("Deseja apagar este registo ?"));

private:
    QLabel *question_, *item_, *description_;
};

} // namespace tavernix::masterdata::ui
