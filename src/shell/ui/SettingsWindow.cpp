#include "shell/ui/SettingsWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include <QDate>
#include <QHeaderView>
#include <QTableWidget>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "payroll/tax/IrsTables.h"
#include "payroll/tax/LawParameters.h"
#include "shell/ui/UsersWindow.h"
#include "store/PaySettings.h"
#include "store/TaxScripts.h"
#include "store/schema/Schema.h"
#include "store/server/Connection.h"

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

QString noteText(const char* text) {
    return QString::fromUtf8(text).replace('\r', '\n');
}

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
    auto* zoneBox = radioGroup(
        irsPage, " Zona de tabela de I.R.S.",
        {"Tabela de I.R.S. do Continente", "Tabela de I.R.S. dos Açores", "Tabela de I.R.S. da Madeira"}, zone_);
    year_ = new QSpinBox(irsPage);
    year_->setObjectName("AnoTabela");
    // The lowest value stands for "by the processing date", the choice of a new installation.
    year_->setRange(2009, 2030);
    year_->setSpecialValueText("pela data do processamento");
    yearLabel_ = new QLabel(irsPage);
    semesterGroup_ = radioGroup(irsPage, QString(), {"1º Semestre", "2º Semestre"}, semester_);
    wage_ = new QDoubleSpinBox(irsPage);
    wage_->setObjectName("SalarioMinimo");
    wage_->setRange(400, 9999);
    wage_->setDecimals(2);
    wage_->setLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    wage_->setSuffix(" €");
    auto* irsNote =
        new QLabel(noteText("Normalmente irá usar a tabela do ano corrente.\r\rSe necessitar de processar anos "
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
    auto* irsBox = radioGroup(
        calcPage, " Arredondamento do cálculo de I.R.S.",
        {"Arredondamento ao Euro (para baixo) *", "Arredondamento ao Euro (mais próximo)", "Arredondamento ao Cêntimo"},
        irsRounding_);
    surtaxGroup_ = radioGroup(
        calcPage, " Arredondamento do cálculo da sobretaxa",
        {"Arredondamento ao Cêntimo", "Arredondamento ao Euro (para baixo) *", "Arredondamento ao Euro (mais próximo)"},
        surtaxRounding_);
    auto* subsidyBox =
        radioGroup(calcPage, "Cálculo dos Subsídios de Férias e Natal",
                   {"Sobre vencimento médio (aconselhado)", "Igual ao cálculo do vencimento base"}, subsidy_);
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

    auto* paramPage = new QWidget;
    params_ = new QTableWidget(0, 5, paramPage);
    params_->setObjectName("ParametrosAnuais");
    params_->setHorizontalHeaderLabels({"Parâmetro", "Zona", "Desde", "Valor", "Descrição"});
    params_->horizontalHeader()->setStretchLastSection(true);
    params_->verticalHeader()->hide();
    auto* addRow = new QPushButton("&Nova linha", paramPage);
    auto* removeRow = new QPushButton("&Apagar linha", paramPage);
    auto* paramButtons = new QHBoxLayout;
    paramButtons->addWidget(addRow);
    paramButtons->addWidget(removeRow);
    paramButtons->addStretch();
    auto* paramLayout = new QVBoxLayout(paramPage);
    paramLayout->addWidget(new QLabel("Cada valor vale desde a data indicada até à linha seguinte do mesmo parâmetro "
                                      "e zona (0 Continente, 1 Açores, 2 Madeira).",
                                      paramPage));
    paramLayout->addWidget(params_);
    madeiraNovember_ = new QCheckBox("&Reter metade do valor das tabelas em novembro de 2026 na Madeira "
                                     "(Despacho 434/2026, JORAM; contestado)",
                                     paramPage);
    madeiraNovember_->setObjectName("ReducaoNovembroMadeira");
    madeiraNovember_->setToolTip("Um despacho regional citado por uma fonte aplica à Madeira a redução de novembro "
                                 "de 2026; outras fontes dizem que nenhum despacho a abrange. Desligado, a Madeira "
                                 "retém em novembro o valor inteiro das tabelas.");
    paramLayout->addWidget(madeiraNovember_);
    paramLayout->addLayout(paramButtons);
    connect(madeiraNovember_, &QCheckBox::toggled, this, &SettingsWindow::setMadeiraNovember);
    connect(params_, &QTableWidget::itemChanged, this, [this] { syncMadeiraNovember(); });
    paramsTab_ = tabs_->addTab(paramPage, "Parâmetros anuais");
    tabs_->setTabVisible(paramsTab_, false);
    connect(addRow, &QPushButton::clicked, this, [this] {
        // A copy of the selected row from the next 1 January: next year's value is one edit.
        const int from = params_->currentRow() >= 0 ? params_->currentRow() : params_->rowCount() - 1;
        const int r = params_->rowCount();
        params_->insertRow(r);
        for (int c = 0; c < 5; ++c)
            params_->setItem(
                r, c,
                new QTableWidgetItem(from >= 0 && params_->item(from, c) ? params_->item(from, c)->text() : QString()));
        params_->item(r, 2)->setText(QString::number(QDate::currentDate().year() + 1) + "-01-01");
        params_->setCurrentCell(r, 3);
    });
    connect(removeRow, &QPushButton::clicked, this, [this] {
        if (params_->currentRow() >= 0) params_->removeRow(params_->currentRow());
    });

    auto* serverPage = new QWidget;
    auto* storeBox = radioGroup(
        serverPage, " Onde ficam os dados desta instalação",
        {"Fic&heiros (este computador ou uma pasta partilhada)", "Servidor &PostgreSQL (escritório com vários postos)"},
        store_);
    storeBox->setObjectName("MotorDados");
    connection_ = new QLineEdit(serverPage);
    connection_->setObjectName("LigacaoServidor");
    connection_->setPlaceholderText("escritorio  ou  postgresql://utilizador@servidor:5432/tavernix?sslmode=require");
    password_ = new QLineEdit(serverPage);
    password_->setObjectName("PalavraPasseServidor");
    password_->setEchoMode(QLineEdit::Password);
    testServer_ = new QPushButton("&Testar ligação", serverPage);
    testServer_->setObjectName("TestarLigacao");
    serverState_ = new QLabel(serverPage);
    serverState_->setObjectName("EstadoServidor");
    serverState_->setWordWrap(true);
    auto* serverForm = new QFormLayout;
    auto* connectionLabel = new QLabel("L&igação (serviço ou URI):", serverPage);
    connectionLabel->setBuddy(connection_);
    auto* passwordLabel = new QLabel("Palavra-pa&sse:", serverPage);
    passwordLabel->setBuddy(password_);
    serverForm->addRow(connectionLabel, connection_);
    serverForm->addRow(passwordLabel, password_);
    auto* serverNote = new QLabel(noteText("Todos os postos desta instalação passam a usar o servidor escolhido. "
                                           "A palavra-passe fica só neste posto, no ficheiro de palavras-passe do "
                                           "PostgreSQL (só o utilizador o pode ler); nunca no Tavernix.ini.\r\r"
                                           "Antes de escolher um servidor novo, copie para ele os dados com "
                                           "\"tavernix-cli server migrate --to ...\"."),
                                  serverPage);
    serverNote->setWordWrap(true);
    auto* serverLayout = new QVBoxLayout(serverPage);
    serverLayout->addWidget(storeBox);
    serverLayout->addLayout(serverForm);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(testServer_);
    testRow->addWidget(serverState_, 1);
    serverLayout->addLayout(testRow);
    serverLayout->addWidget(serverNote);
    serverLayout->addStretch();
    serverTab_ = tabs_->addTab(serverPage, "Servidor");
    connect(testServer_, &QPushButton::clicked, this, &SettingsWindow::testServer);
    connect(store_, &QButtonGroup::idToggled, this, [this](int, bool) {
        const bool server = store_->checkedId() == 1 && id_.SignedUserIsSupervisor;
        connection_->setEnabled(server);
        password_->setEnabled(server);
        testServer_->setEnabled(server);
    });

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
    // What the data holds now (another station may have changed it since the start); when it
    // cannot be trusted, the window shows what the program holds, for the user to confirm.
    if (common_) try {
            const MainSettings held = store::LoadPaySettings(*common_, id_.settings());
            for (const char* key : PaySettingKeys())
                SetPaySetting(main_, key, PaySettingValue(held, key));
        } catch (const UserError&) {
        }
    const shell::ConfigValues v = shell::LoadConfigValues(main_);
    const QSignalBlocker b1(year_);
    wage_->setValue(v.minimumWage);
    if (auto* b = irsRounding_->button(v.irsRounding)) b->setChecked(true);
    if (auto* b = surtaxRounding_->button(v.surtaxRounding)) b->setChecked(true);
    if (auto* b = subsidy_->button(v.subsidyCalcMode)) b->setChecked(true);
    setZone(v.zone);
    setYear(v.year);
    yearLabel_->setText(v.year == 0 ? QString("Tabelas em uso: pela data do processamento")
                                    : "Ano corrente seleccionado: " + QString::number(v.year));
    loadParameters();
    loadServerChoice();
    setSemester(2);
    proposeWage();
    tabs_->setCurrentIndex(0);
}

void SettingsWindow::proposeWage() {
    // The wage of the zone on 1 January of the chosen year (today's, by the processing date).
    std::optional<double> wage;
    if (common_) {
        const Date on = year() == 0 ? Date::today() : Date(year(), 1, 1);
        if (year() == 0 || year() >= 2022) {
            try {
                wage = payroll::LawParameters::Load(*common_).value(payroll::param::MinimumWage, zone(), on);
            } catch (const UserError&) {
                // A zone without its own wage rows: the year's proposal below, never another zone's.
            }
        }
    }
    if (!wage) wage = payroll::ProposedMinimumWage(year(), zone());
    if (wage) wage_->setValue(*wage);
    semesterGroup_->setVisible(year() == 2023);
}

void SettingsWindow::setCommonDatabase(store::Database* db) {
    common_ = db;
    tabs_->setTabVisible(paramsTab_, db != nullptr);
}

void SettingsWindow::loadParameters() {
    params_->setRowCount(0);
    if (!common_) return;
    for (const auto& p : store::LoadParameters(*common_)) {
        const int r = params_->rowCount();
        params_->insertRow(r);
        params_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(p.CODI)));
        params_->setItem(r, 1, new QTableWidgetItem(QString::number(p.ZONA)));
        params_->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(p.INICIO)));
        // In the Portuguese form the page reads back: "920.000" would read as nine hundred and
        // twenty thousand on saving.
        std::string value = FormatAmount(p.VALO, 3);
        while (value.find(',') != std::string::npos && (value.back() == '0' || value.back() == ','))
            value.pop_back();
        params_->setItem(r, 3, new QTableWidgetItem(QString::fromStdString(value)));
        params_->setItem(r, 4, new QTableWidgetItem(QString::fromStdString(p.DESCR)));
    }
    params_->resizeColumnsToContents();
    syncMadeiraNovember();
}

namespace {
constexpr const char* kMadeiraNovemberFrom = "2026-11-01";
bool IsMadeiraNovemberRow(const QTableWidget* t, int r) {
    auto text = [&](int c) { return t->item(r, c) ? t->item(r, c)->text() : QString(); };
    return text(0) == payroll::param::IrsWithheldPercent && text(1).toInt() == payroll::kZoneMadeira &&
           text(2) == kMadeiraNovemberFrom;
}
} // namespace

void SettingsWindow::syncMadeiraNovember() {
    bool halved = false;
    for (int r = 0; r < params_->rowCount(); ++r)
        if (IsMadeiraNovemberRow(params_, r) && params_->item(r, 3))
            halved = ParseAmount(params_->item(r, 3)->text().toStdString()).value_or(100) != 100;
    const QSignalBlocker block(madeiraNovember_);
    madeiraNovember_->setChecked(halved);
}

void SettingsWindow::setMadeiraNovember(bool halve) {
    const QSignalBlocker block(params_);
    const QString value = halve ? "50" : "100";
    for (int r = 0; r < params_->rowCount(); ++r)
        if (IsMadeiraNovemberRow(params_, r)) {
            params_->item(r, 3)->setText(value);
            return;
        }
    const int r = params_->rowCount();
    params_->insertRow(r);
    const QString cells[] = {payroll::param::IrsWithheldPercent, QString::number(payroll::kZoneMadeira),
                             kMadeiraNovemberFrom, value,
                             "IRS, novembro de 2026: metade; Despacho 434/2026 (JORAM), contestado"};
    for (int c = 0; c < 5; ++c)
        params_->setItem(r, c, new QTableWidgetItem(cells[c]));
}

bool SettingsWindow::saveParameters() {
    if (!common_) return true;
    std::vector<store::ParameterRow> rows;
    for (int r = 0; r < params_->rowCount(); ++r) {
        auto text = [&](int c) {
            return params_->item(r, c) ? params_->item(r, c)->text().trimmed().toStdString() : std::string();
        };
        store::ParameterRow p;
        p.CODI = text(0);
        const std::string zone = text(1);
        p.INICIO = text(2);
        p.DESCR = text(4);
        // Shown in the plain form ("966.000"), which the Portuguese reading would take for
        // thousands; a value typed the Portuguese way ("966,00") is read as such.
        auto value = ParsePlain(text(3));
        if (!value) value = ParseAmount(text(3));
        const auto date = Date::fromIso(p.INICIO);
        std::string fault;
        try {
            store::schema::CheckValues("PARAMETROS",
                                       {{"CODI", p.CODI}, {"DESCR", p.DESCR}, {"VALO", value.value_or(0)}});
        } catch (const UserError& e) {
            fault = std::string("\r\n\r\n") + e.what();
        }
        if (p.CODI.empty() || (zone != "0" && zone != "1" && zone != "2") || !date || !value || !fault.empty()) {
            ShowDialog("Parâmetros anuais, linha " + std::to_string(r + 1) +
                           ": indique o parâmetro, a zona (0, 1 ou 2), a data (aaaa-mm-dd) e o valor." + fault,
                       DialogKind::Warning, Ok, std::string(" Parâmetros anuais"));
            tabs_->setCurrentIndex(paramsTab_);
            params_->setCurrentCell(r, 0);
            return false;
        }
        p.ZONA = std::stoi(zone);
        p.VALO = *value;
        rows.push_back(std::move(p));
    }
    try {
        store::ReplaceParameters(*common_, rows);
    } catch (const std::exception& e) {
        ShowDialog(std::string("Os parâmetros anuais não foram gravados.\r\n\r\n") + e.what(), DialogKind::Error, Ok,
                   std::string(" Parâmetros anuais"));
        return false;
    }
    return true;
}

void SettingsWindow::loadServerChoice() {
    const bool supervisor = id_.SignedUserIsSupervisor;
    for (QAbstractButton* b : store_->buttons())
        b->setEnabled(supervisor);
    loadedStore_ = 0;
    loadedConnection_.clear();
    try {
        const auto choice = store::server::LoadChoice(id_.UserDataPath());
        if (choice.kind == store::server::StoreKind::Server) {
            loadedStore_ = 1;
            loadedConnection_ = choice.server->text();
        }
        serverState_->setText(supervisor ? "Dados: " + QString::fromStdString(store::server::DescribeChoice(choice))
                                         : "Só o supervisor pode mudar onde ficam os dados.");
    } catch (const UserError& e) {
        serverState_->setText(QString::fromStdString(e.what()));
    }
    connection_->setText(QString::fromStdString(loadedConnection_));
    password_->clear();
    store_->button(loadedStore_)->setChecked(true);
    emit store_->idToggled(loadedStore_, true);
}

void SettingsWindow::testServer() {
    try {
        auto target = store::server::ParseConnection(connection_->text().toStdString());
        if (!password_->text().isEmpty()) target.password = password_->text().toStdString();
        store::server::ServerConnection conn(target);
        const auto schemas = store::server::InstallationSchemas(conn);
        const bool hasData = std::find(schemas.begin(), schemas.end(), store::server::kCommonSchema) != schemas.end();
        serverState_->setText(QString::fromStdString(
            conn.serverVersion() + " responde. " +
            (hasData ? "Tem os dados de uma instalação." : "Ainda não tem os dados desta instalação.")));
    } catch (const UserError& e) {
        serverState_->setText(QString::fromStdString(e.what()));
    }
}

bool SettingsWindow::saveServerChoice() {
    if (!id_.SignedUserIsSupervisor) return true;
    const int chosen = store_->checkedId() == 1 ? 1 : 0;
    const std::string typed = connection_->text().trimmed().toStdString();
    if (chosen == loadedStore_ && (chosen == 0 || typed == loadedConnection_) && password_->text().isEmpty())
        return true;
    auto refuse = [&](const std::string& message) {
        ShowDialog(message, DialogKind::Warning, Ok, std::string(" Servidor"));
        tabs_->setCurrentIndex(serverTab_);
        connection_->setFocus();
        return false;
    };
    try {
        if (chosen == 0) {
            store::server::SaveChoice(id_.UserDataPath(), {});
            loadedStore_ = 0;
            return true;
        }
        auto target = store::server::ParseConnection(typed);
        if (!password_->text().isEmpty()) target.password = password_->text().toStdString();
        {
            // Every station will use it: refuse a server that does not answer or holds no data.
            store::server::ServerConnection conn(target);
            const auto schemas = store::server::InstallationSchemas(conn);
            if (std::find(schemas.begin(), schemas.end(), store::server::kCommonSchema) == schemas.end())
                return refuse("O " + target.displayName() +
                              " ainda não tem os dados desta instalação. Copie-os primeiro com \"tavernix-cli "
                              "server migrate --to " +
                              target.text() + "\"; a instalação continua a usar os " +
                              (loadedStore_ == 1 ? "dados do servidor anterior." : "ficheiros."));
        }
        if (target.password) store::server::StorePassword(target, *target.password);
        store::server::SaveChoice(id_.UserDataPath(), {store::server::StoreKind::Server, target});
        loadedStore_ = 1;
        loadedConnection_ = target.text();
        connection_->setText(QString::fromStdString(loadedConnection_));
        password_->clear();
        return true;
    } catch (const UserError& e) {
        return refuse(e.what());
    }
}

void SettingsWindow::setZone(int zone) {
    if (auto* b = zone_->button(zone >= 0 && zone <= 2 ? zone : 0)) b->setChecked(true);
    proposeWage();
}
void SettingsWindow::setYear(int year) {
    year_->setValue(year == 0 ? year_->minimum() : year);
}
void SettingsWindow::setSemester(int semester) {
    if (auto* b = semester_->button(semester == 1 ? 0 : 1)) b->setChecked(true);
}
int SettingsWindow::zone() const {
    return zone_->checkedId() >= 1 ? zone_->checkedId() : 0;
}
int SettingsWindow::year() const {
    return year_->value() == year_->minimum() ? 0 : year_->value();
}
double SettingsWindow::minimumWage() const {
    return wage_->value();
}
void SettingsWindow::setMinimumWage(double wage) {
    wage_->setValue(wage);
}
bool SettingsWindow::semesterVisible() const {
    return !semesterGroup_->isHidden();
}

void SettingsWindow::save() {
    shell::ConfigValues v;
    v.zone = zone();
    v.year = year();
    v.semester = semester_->checkedId() == 0 ? 1 : 2;
    v.minimumWage = wage_->value();
    v.irsRounding = std::max(0, irsRounding_->checkedId());
    v.surtaxRounding = std::max(0, surtaxRounding_->checkedId());
    v.subsidyCalcMode = std::max(0, subsidy_->checkedId());
    if (!saveServerChoice()) return;
    if (!saveParameters()) return;
    try {
        shell::SaveConfigValues(id_.settings(), common_, main_, v);
    } catch (const UserError& e) {
        ShowDialog(std::string("As definições não foram gravadas.\r\n\r\n") + e.what(), DialogKind::Error, Ok,
                   std::string(" Configuração"));
        return;
    }
    if (!choice_ || choice_(v.year, v.zone, v.semester)) {
        accept();
        return;
    }
    tabs_->setCurrentIndex(0);
    year_->setFocus();
}

} // namespace tavernix::ui
