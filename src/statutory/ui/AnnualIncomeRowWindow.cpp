/*
 * Edits one row of the "rend" table in the firm database, identified by employee, ANO and C_REND.
 * The dialog works in one of three modes. The constructor lays out the fields. It then fills them
 * from the stored row, or with defaults for a new one, and in View mode it disables every field.
 * GravarClick closes at once in View mode. Otherwise it rebuilds a full row from the widgets, then
 * inserts it (Insert) or updates the stored one only if it is unchanged (Edit). It stays open when
 * that fails.
 */
#include "statutory/ui/AnnualIncomeRowWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "masterdata/TableAccess.h"
#include "statutory/StatutoryExports.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

namespace {

// Every amount field uses two decimals, a range of plus or minus 99,999,999.99 and a euro suffix.
QDoubleSpinBox* Amount(QWidget* parent) {
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(-99999999.99, 99999999.99);
    s->setDecimals(2);
    s->setSuffix(QStringLiteral(" €"));
    s->setGroupSeparatorShown(true);
    return s;
}

// The list position is the stored ALTE value, from 0 to 3.
const char* const kAlterations[] = {"Sem alteração", "1 - Inserção de sujeito passivo",
                                    "2 - Modific. inform. refer. sujeito passivo",
                                    "3 - Supressão de um sujeito passivo"};

} // namespace

AnnualIncomeRowWindow::AnnualIncomeRowWindow(store::DataModule& dm, Mode mode, int employee,
                                             const std::string& employeeName, std::optional<store::Row> row,
                                             QWidget* parent)
    : QDialog(parent), dm_(dm), mode_(mode), employee_(employee), original_(std::move(row)) {
    setObjectName(QStringLiteral("TFormDecAnualManutencao"));
    setWindowTitle(QStringLiteral("Manutenção de Rendimentos"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Funcionario = new QLabel(QString::fromStdString(std::to_string(employee) + " - " + employeeName), this);
    Funcionario->setObjectName(QStringLiteral("Funcionario"));
    form->addRow(QStringLiteral("Funcionário :"), Funcionario);
    Ano = new QSpinBox(this);
    Ano->setObjectName(QStringLiteral("Ano"));
    Ano->setRange(1900, 2999);
    form->addRow(QStringLiteral("Ano do Imposto :"), Ano);
    Reporte = new QSpinBox(this);
    Reporte->setObjectName(QStringLiteral("Reporte"));
    Reporte->setRange(0, 2999);
    // The field is still written back in GravarClick, so an edit keeps the stored REPO. A new row
    // gets the spin box's starting value of 0.
    Reporte->hide(); // the reporting year is kept but not shown
    ComboRend = new QComboBox(this);
    ComboRend->setObjectName(QStringLiteral("ComboRend"));
    // There are 14 income types, and the combo index is C_REND minus 1. For example, C_REND 3
    // shows as index 2 and is saved back as 3.
    for (int t = 1; t <= 14; ++t)
        ComboRend->addItem(QString::fromStdString(IncomeTypeText(t)));
    form->addRow(QStringLiteral("Tipo de Rendimento :"), ComboRend);
    Rendimento = Amount(this);
    Rendimento->setObjectName(QStringLiteral("Rendimento"));
    form->addRow(QStringLiteral("Rendimento do Ano :"), Rendimento);
    Retido = Amount(this);
    Retido->setObjectName(QStringLiteral("Retido"));
    form->addRow(QStringLiteral("Importância Retida :"), Retido);
    Descontos = Amount(this);
    Descontos->setObjectName(QStringLiteral("Descontos"));
    form->addRow(QStringLiteral("Descontos Obrigatórios :"), Descontos);
    Sindicato = Amount(this);
    Sindicato->setObjectName(QStringLiteral("Sindicato"));
    form->addRow(QStringLiteral("Quotizações Sindicais :"), Sindicato);
    Taxa2011 = Amount(this);
    Taxa2011->setObjectName(QStringLiteral("Taxa2011"));
    form->addRow(QStringLiteral("Taxa Especial 2011 :"), Taxa2011);
    ComboAlte = new QComboBox(this);
    ComboAlte->setObjectName(QStringLiteral("ComboAlte"));
    for (const char* a : kAlterations)
        ComboAlte->addItem(QString::fromUtf8(a));
    form->addRow(QStringLiteral("Alteração [0..3] :"), ComboAlte);
    TaxasLiber = Amount(this);
    TaxasLiber->setObjectName(QStringLiteral("TaxasLiber"));
    form->addRow(QStringLiteral("Taxas Liberatórias :"), TaxasLiber);
    Compensa = Amount(this);
    Compensa->setObjectName(QStringLiteral("Compensa"));
    form->addRow(QStringLiteral("Compensações IRS/IRC :"), Compensa);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    BtnGravar = new QPushButton(mode == Mode::View ? QStringLiteral("&Fechar") : QStringLiteral("&Gravar"), this);
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    buttons->addStretch();
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnCancelar);
    layout->addLayout(buttons);
    connect(BtnGravar, &QPushButton::clicked, this, &AnnualIncomeRowWindow::GravarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    if (original_) {
        const auto& r = *original_;
        // A missing ANO reads as 0, which the spin box raises to its minimum of 1900.
        Ano->setValue(int(r.optionalInteger("ANO").value_or(0)));
        Reporte->setValue(int(r.optionalInteger("REPO").value_or(0)));
        // A missing C_REND counts as 1 and gives index 0. A value beyond the list, such as 20,
        // gives 19, which is clamped to 13 (the last type).
        ComboRend->setCurrentIndex(std::clamp(int(r.optionalInteger("C_REND").value_or(1)) - 1, 0, 13));
        Rendimento->setValue(r.optionalNumber("VSUJ").value_or(0));
        Retido->setValue(r.optionalNumber("VRET").value_or(0));
        Descontos->setValue(r.optionalNumber("Descontos").value_or(0));
        Sindicato->setValue(r.optionalNumber("Sindicato").value_or(0));
        Taxa2011->setValue(r.optionalNumber("TaxaRet2011").value_or(0));
        // ALTE is clamped to the four list entries, so 7 shows as entry 3.
        ComboAlte->setCurrentIndex(std::clamp(int(r.optionalInteger("ALTE").value_or(0)), 0, 3));
        TaxasLiber->setValue(r.optionalNumber("TaxasLiber").value_or(0));
        Compensa->setValue(r.optionalNumber("CompensaIRS").value_or(0));
    } else {
        // A new row proposes the processing year itself (today if no processing date is set).
        const Date proc = dm_.ProcessingDate.isNull() ? Date::today() : dm_.ProcessingDate;
        Ano->setValue(proc.year());
        ComboRend->setCurrentIndex(0);
        ComboAlte->setCurrentIndex(0);
    }
    // In View mode the only action left is BtnGravar, relabelled "&Fechar", which just accepts.
    // Reporte is already hidden.
    if (mode == Mode::View) {
        for (QWidget* w : std::initializer_list<QWidget*>{Ano, ComboRend, Rendimento, Retido, Descontos, Sindicato,
                                                          Taxa2011, ComboAlte, TaxasLiber, Compensa})
            w->setEnabled(false);
        BtnCancelar->hide();
        BtnGravar->setFocus();
    } else {
        // In Edit and Insert, focus starts on Cancelar.
        BtnCancelar->setFocus();
    }
}

void AnnualIncomeRowWindow::GravarClick() {
    if (mode_ == Mode::View) {
        accept();
        return;
    }
    store::Row r;
    // The employee comes from the constructor and not from a widget, so a row always stays with
    // the employee it was opened for.
    r.set("C_FUNC", static_cast<long long>(employee_));
    r.set("ANO", static_cast<long long>(Ano->value()));
    r.set("REPO", static_cast<long long>(Reporte->value()));
    r.set("C_REND", static_cast<long long>(ComboRend->currentIndex() + 1));
    r.set("VSUJ", Rendimento->value());
    r.set("VRET", Retido->value());
    r.set("Descontos", Descontos->value());
    r.set("Sindicato", Sindicato->value());
    r.set("TaxaRet2011", Taxa2011->value());
    r.set("ALTE", static_cast<long long>(ComboAlte->currentIndex()));
    r.set("TaxasLiber", TaxasLiber->value());
    r.set("CompensaIRS", Compensa->value());
    // Insert adds a new row. Edit locates the stored row by the original employee, ANO and C_REND,
    // and checks it against original_, which Edit mode must have. The new values in r may change
    // ANO or C_REND, which moves the row to a new key.
    try {
        if (mode_ == Mode::Insert)
            masterdata::InsertNewRow(dm_.dbFirma(), "rend", r);
        else
            masterdata::UpdateRowIfUnchanged(dm_.dbFirma(), "rend",
                                             {{"C_FUNC", static_cast<long long>(employee_)},
                                              {"ANO", original_->optionalInteger("ANO").value_or(0)},
                                              {"C_REND", original_->optionalInteger("C_REND").value_or(0)}},
                                             *original_, r);
    } catch (const std::exception& e) {
        // On any exception the message is shown and the dialog stays open with the entered values.
        // accept is reached only after a successful write.
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string("Manutenção de Rendimentos"));
        return;
    }
    accept();
}

} // namespace tavernix::statutory::ui
