#pragma once
// The confirmation of a deletion that cannot be undone (a company, an employee): the
// question, the record's number and name, and a box the user must tick before "&Apagar"
// is enabled.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace tavernix::masterdata::ui {

class DeleteConfirmWindow : public QDialog {
    Q_OBJECT
public:
    DeleteConfirmWindow(const QString& objectName, const QString& question, const QString& numberCaption,
                        const QString& number, const QString& name, QWidget* parent = nullptr);
    QCheckBox* confirmBox() const { return box_; }
    QPushButton* deleteButton() const { return delete_; }
    int exec() override;

private:
    QCheckBox* box_;
    QPushButton *delete_, *cancel_;
};

// The company and employee confirmations.
class DeleteCompanyConfirmWindow : public DeleteConfirmWindow {
    Q_OBJECT
public:
    DeleteCompanyConfirmWindow(const QString& code, const QString& name, QWidget* parent = nullptr)
        : DeleteConfirmWindow(QStringLiteral("TFormApagarFirma"), QStringLiteral("Deseja apagar esta firma ?"),
                              QStringLiteral("Firma Nº"), code, name, parent) {}
};

class DeleteEmployeeConfirmWindow : public DeleteConfirmWindow {
    Q_OBJECT
public:
    DeleteEmployeeConfirmWindow(const QString& number, const QString& name, QWidget* parent = nullptr)
        : DeleteConfirmWindow(QStringLiteral("TFormApagarFunc"), QStringLiteral("Deseja apagar este registo ?"),
                              QStringLiteral("Funcionário Nº"), number, name, parent) {}
};

} // namespace tavernix::masterdata::ui
