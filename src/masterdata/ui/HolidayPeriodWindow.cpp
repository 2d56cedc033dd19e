#include "masterdata/ui/HolidayPeriodWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "masterdata/ui/FormBinder.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

HolidayPeriodWindow::HolidayPeriodWindow(store::Database& company, int employee, std::optional<HolidayPeriod> period,
                                         QWidget* parent)
    : QDialog(parent), company_(company), employee_(employee), period_(std::move(period)) {
    setObjectName(QStringLiteral("TFormFuncFerias"));
    setWindowTitle(QStringLiteral("Periodo de Férias"));
    auto* lay = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Periodo de Férias"), this);
    lay->addWidget(heading);
    auto* label = NewRecordLabel(this);
    label->setVisible(!period_);
    lay->addWidget(label);
    auto* form = new QFormLayout;
    start_ = new QLineEdit(this);
    start_->setObjectName(QStringLiteral("DATI"));
    start_->setPlaceholderText(QStringLiteral("dd-mm-aaaa"));
    end_ = new QLineEdit(this);
    end_->setObjectName(QStringLiteral("DATF"));
    end_->setPlaceholderText(QStringLiteral("dd-mm-aaaa"));
    if (period_) {
        start_->setText(FormBinder::formatValue(period_->start, FormBinder::Kind::Date));
        end_->setText(FormBinder::formatValue(period_->end, FormBinder::Kind::Date));
    }
    form->addRow(QStringLiteral("Data do inicio das férias :"), start_);
    form->addRow(QStringLiteral("Data do fim das férias :"), end_);
    lay->addLayout(form);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    auto [save, cancel] = AddActionButtons(this, bl, QStringLiteral("&Gravar"), QStringLiteral("BtnGravar"));
    lay->addLayout(bl);
    connect(save, &QPushButton::clicked, this, &HolidayPeriodWindow::gravarClick);
    PrepareRecordWindow(this, nullptr);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void HolidayPeriodWindow::gravarClick() {
    if (RunGuarded([&] {
            SaveHolidayPeriod(company_, employee_, start_->text().toStdString(), end_->text().toStdString(), period_);
        }))
        accept();
}

} // namespace tavernix::masterdata::ui
