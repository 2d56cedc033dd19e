#include "shell/ui/SettingsWindow.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "payroll/tax/IrsTables.h"
#include "base/Identity.h"
#include "shell/ui/UsersWindow.h"

namespace tavernix::ui {
namespace {

QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& captions, QButtonGroup*& group) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    return box;
}

QString noteText(const char* text) { return QString::fromUtf8(text).replace('\r', '\n'); }

} // namespace

SettingsWindow::SettingsWindow(QWidget* owner, ProgramIdentity& id, MainSettings& main, shell::TaxTableChoice choice)
    : QDialog(owner), id_(id), main_(main), choice_(std::move(choice)) {
    setObjectName("FormConfigurar");
    setWindowTitle(" " + QString::fromStdString(id.ProgramName));
    auto* heading = new QLabel("Configuração do Programa", this);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 3);
    heading->setFont(hf);

    tabs_ = new QTabWidget(this);
    auto* irsPage = new QWidget;
    auto* zoneBox = radioGroup(irsPage, " Zona de tabela de I.R.S.",
                               {"Tabela de I.R.S. do Continente", "Tabela de I.R.S. dos Açores"}, zone_);
    year_ = new QSpinBox(irsPage);
    year_->setObjectName("AnoTabela");
    year_->setRange(2010, 2030);
    yearLabel_ = new QLabel(irsPage);
    semesterGroup_ = radioGroup(irsPage, QString(), {"1º Semestre", "2º Semestre"}, semester_);
    wage_ = new QDoubleSpinBox(irsPage);
    wage_->setObjectName("SalarioMinimo");
    wage_->setRange(400, 9999);
    wage_->setDecimals(2);
    wage_->setLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    wage_->setSuffix(" €");
    auto* irsNote = new QLabel(noteText("Normalmente irá usar a tabela do ano corrente.\r\rSe necessitar de processar anos "
                                        "anteriores, pode seleccionar\rtemporáriamente a tabela de outro ano. Nesse caso, "
                                        "não se\resqueça de voltar a seleccionar a tabela correcta quando já \rnão "
                                        "necessitar de usar a antiga."),
                               irsPage);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel("Ano da tabela de I.R.S.", irsPage));
    yearRow->addWidget(year_);
    yearRow->addWidget(semesterGroup_);
    yearRow->addStretch();
    auto* wageRow = new QHBoxLayout;
    wageRow->addWidget(new QLabel("Salário Mínimo Nacional", irsPage));
    wageRow->addWidget(wage_);
    wageRow->addStretch();
    auto* irsLayout = new QVBoxLayout(irsPage);
    irsLayout->addWidget(zoneBox);
    irsLayout->addLayout(yearRow);
    irsLayout->addWidget(yearLabel_);
    irsLayout->addLayout(wageRow);
    irsLayout->addWidget(irsNote);
    irsLayout->addStretch();
    tabs_->addTab(irsPage, "Tabela de I.R.S.");

    auto* calcPage = new QWidget;
    auto* irsBox = radioGroup(calcPage, " Arredondamento do cálculo de I.R.S.",
                              {"Arredondamento ao Euro (para baixo) *", "Arredondamento ao Euro (mais próximo)",
                               "Arredondamento ao Cêntimo"},
                              irsRounding_);
    surtaxGroup_ = radioGroup(calcPage, " Arredondamento do cálculo da sobretaxa",
                              {"Arredondamento ao Cêntimo", "Arredondamento ao Euro (para baixo) *",
                               "Arredondamento ao Euro (mais próximo)"},
                              surtaxRounding_);
    auto* subsidyBox = radioGroup(calcPage, "Cálculo dos Subsídios de Férias e Natal",
                                  {"Sobre vencimento médio (aconselhado)", "Igual ao cálculo do vencimento base"},
                                  subsidy_);
    subsidyBox->hide();
    auto* calcNote = new QLabel(noteText("* Recomendado\r\rSe alterar a forma de arredondamento, a alteração só terá "
                                         "efeito em futuros processamentos. Os processamentos já efectuados mantêm o "
                                         "arredondamento anterior."),
                                calcPage);
    calcNote->setWordWrap(true);
    auto* calcLayout = new QVBoxLayout(calcPage);
    calcLayout->addWidget(irsBox);
    calcLayout->addWidget(surtaxGroup_);
    calcLayout->addWidget(subsidyBox);
    calcLayout->addWidget(calcNote);
    calcLayout->addStretch();
    tabs_->addTab(calcPage, "Cálculo de I.R.S.");

    save_ = new QPushButton("&Gravar", this);
    auto* cancel = new QPushButton("&Cancelar alterações", this);
    cancel->setShortcut(Qt::Key_Escape);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &SettingsWindow::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(zone_, &QButtonGroup::idClicked, this, [this](int) { proposeWage(); });
    connect(year_, &QSpinBox::valueChanged, this, [this](int) { proposeWage(); });
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterOverOwner(this, parentWidget());
}

void SettingsWindow::prepare() {
    surtaxGroup_->setEnabled(main_.SurtaxDisabled == 0);
    shell::RemoveObsoleteTaxKeys(id_.settings());
    const shell::ConfigValues v = shell::LoadConfigValues(id_.settings(), main_);
    const QSignalBlocker b1(year_);
    wage_->setValue(v.minimumWage);
    if (auto* b = irsRounding_->button(v.irsRounding)) b->setChecked(true);
    if (auto* b = surtaxRounding_->button(v.surtaxRounding)) b->setChecked(true);
    if (auto* b = subsidy_->button(v.subsidyCalcMode)) b->setChecked(true);
    setZone(v.zone);
    year_->setValue(v.year);
    yearLabel_->setText("Ano corrente seleccionado: " + QString::number(v.year));
    setSemester(2);
    proposeWage();
    tabs_->setCurrentIndex(0);
}

void SettingsWindow::proposeWage() {
    if (auto w = payroll::ProposedMinimumWage(year(), zone())) wage_->setValue(*w);
    semesterGroup_->setVisible(year() == 2023);
}

void SettingsWindow::setZone(int zone) {
    if (auto* b = zone_->button(zone == 1 ? 1 : 0)) b->setChecked(true);
    proposeWage();
}
void SettingsWindow::setYear(int year) { year_->setValue(year); }
void SettingsWindow::setSemester(int semester) {
    if (auto* b = semester_->button(semester == 1 ? 0 : 1)) b->setChecked(true);
}
int SettingsWindow::zone() const { return zone_->checkedId() == 1 ? 1 : 0; }
int SettingsWindow::year() const { return year_->value(); }
double SettingsWindow::minimumWage() const { return wage_->value(); }
void SettingsWindow::setMinimumWage(double wage) { wage_->setValue(wage); }
bool SettingsWindow::semesterVisible() const { return !semesterGroup_->isHidden(); }

void SettingsWindow::save() {
    shell::ConfigValues v;
    v.zone = zone();
    v.year = year();
    v.semester = semester_->checkedId() == 0 ? 1 : 2;
    v.minimumWage = wage_->value();
    v.irsRounding = std::max(0, irsRounding_->checkedId());
    v.surtaxRounding = std::max(0, surtaxRounding_->checkedId());
    v.subsidyCalcMode = std::max(0, subsidy_->checkedId());
    shell::SaveConfigValues(id_.settings(), main_, v);
    if (!choice_ || choice_(v.year, v.zone, v.semester)) {
        accept();
        return;
    }
    tabs_->setCurrentIndex(0);
    year_->setFocus();
}

} // namespace tavernix::ui
