#include "shell/ui/TaxTablePage.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Dialogs.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "payroll/tax/TaxTableImport.h"
#include "payroll/tax/Withholding.h"
#include "shell/ui/RowTableModel.h"

namespace tavernix::ui {
namespace {

// The open top bracket of every table.
constexpr double kOpenTop = 999999999.0;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string euros(double v) {
    return FormatAmount(v) + " €";
}
std::string eurosOrBlank(double v) {
    return v == 0.0 ? std::string() : euros(v);
}

// "do Continente", "dos Açores", "da Madeira", as the page's title reads.
std::string ofZone(int zone) {
    switch (zone) {
    case payroll::kZoneAzores:
        return "dos Açores";
    case payroll::kZoneMadeira:
        return "da Madeira";
    case payroll::kZoneMainland:
        return "do Continente";
    default:
        return "da " + payroll::ZoneName(zone);
    }
}

std::string tableText(int code, int year) {
    return "Tabela " + payroll::OfficialTableName(code, year) + " (código " + std::to_string(code) + ")";
}

} // namespace

std::string TaxPeriodText(const payroll::DatedPeriod& p) {
    return p.from.toDisplay() + (p.to.isNull() ? " em diante" : " a " + p.to.toDisplay());
}

shell::ListData TaxTableListData(const payroll::DatedPeriod& period, int code) {
    shell::ListData d;
    auto column = [&d](const char* label, bool numeric) {
        shell::ListColumn c;
        c.label = label;
        c.numeric = numeric;
        d.columns.push_back(c);
    };
    column("Tabela", false);
    column("Cód.", true);
    column("Situação", false);
    column("Até", true);
    column("Taxa Marginal", true);
    column("Parcela a abater", true);
    column("Fator", true);
    column("Valor Base", true);
    column("Valor por dependente", true);
    const int year = period.from.year();
    for (const auto& b : period.table.formulaRows()) {
        if (code != 0 && b.CODI != code) continue;
        shell::ListRow r;
        r.key = std::to_string(b.CODI) + "|" + FormatPlain(b.ATE);
        r.cells = {payroll::OfficialTableName(b.CODI, year),
                   std::to_string(b.CODI),
                   payroll::FormulaSituationDescription(b.CODI),
                   b.ATE >= kOpenTop ? std::string("sem limite") : euros(b.ATE),
                   FormatPercent(b.Taxa_marginal),
                   eurosOrBlank(b.Abate_valor),
                   b.Abate_fator1 == 0.0 ? std::string() : FormatQuantity(b.Abate_fator1) + " x",
                   eurosOrBlank(b.Abate_fator2),
                   eurosOrBlank(b.Abate_dependentes)};
        d.rows.push_back(std::move(r));
    }
    return d;
}

TaxTablePage::TaxTablePage(QWidget* parent, QTableView* grid, RowTableModel* model, QLabel* footer)
    : QWidget(parent), grid_(grid), model_(model), footer_(footer) {
    setObjectName("TaxTablePage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* choices = new QHBoxLayout;
    auto labelled = [&](const QString& caption, QComboBox* box) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        choices->addWidget(label);
        choices->addWidget(box);
    };
    zone_ = new QComboBox(this);
    zone_->setObjectName("ComboZona");
    for (int z : {payroll::kZoneMainland, payroll::kZoneAzores, payroll::kZoneMadeira})
        zone_->addItem(q(payroll::ZoneName(z)), z);
    period_ = new QComboBox(this);
    period_->setObjectName("ComboPeriodo");
    period_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    period_->setMinimumContentsLength(32);
    table_ = new QComboBox(this);
    table_->setObjectName("ComboTabela");
    table_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    table_->setMinimumContentsLength(24);
    labelled("&Zona:", zone_);
    labelled("P&eríodo:", period_);
    labelled("Ta&bela:", table_);
    choices->addStretch();
    import_ = new QPushButton("&Carregar tabelas de um ficheiro...", this);
    import_->setObjectName("BotaoCarregarTabelas");
    import_->setAutoDefault(false);
    choices->addWidget(import_);
    connect(import_, &QPushButton::clicked, this, &TaxTablePage::askImport);
    layout->addLayout(choices);

    caption_ = new QLabel(this);
    caption_->setObjectName("LabelTabela");
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    QFont f = caption_->font();
    f.setBold(true);
    caption_->setFont(f);
    layout->addWidget(caption_);

    connect(zone_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        // Another zone: its period of the same date, when it has one.
        const payroll::DatedPeriod* p = shownPeriod();
        fillPeriods(p ? p->from : date_);
    });
    connect(period_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) fillTables();
    });
    connect(table_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) fillRows();
    });
}

bool TaxTablePage::importTables(const QString& file, int zone, const Date& from, const QString& basis) {
    if (!common_) {
        ShowDialog("Não há base de dados comum aberta.", DialogKind::Warning, Ok, std::string("Tabelas de IRS"));
        return false;
    }
    try {
        const payroll::TaxTableImportResult r = payroll::ImportTaxTable(
            *common_, file.toStdString(), payroll::TaxTableImport{zone, from, basis.trimmed().toStdString()});
        std::string text = "Tabelas carregadas: " + r.period + ", " + std::to_string(r.rows) + " linhas";
        if (r.printedRates > 0) text += ", " + std::to_string(r.printedRates) + " taxas efetivas impressas conferidas";
        ShowDialog(text + ".", DialogKind::Information, Ok, std::string("Tabelas de IRS"));
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Warning, Ok, e.title().empty() ? std::string("Tabelas de IRS") : e.title());
        return false;
    }
    showFor(common_, from, zone);
    return true;
}

void TaxTablePage::askImport() {
    QDialog d(this);
    d.setObjectName("TFormCarregarTabelas");
    d.setWindowTitle("Carregar tabelas de retenção na fonte");
    auto* form = new QFormLayout(&d);
    auto* file = new QLineEdit(&d);
    file->setObjectName("EditFicheiro");
    auto* zone = new QComboBox(&d);
    zone->setObjectName("ComboZonaFicheiro");
    for (int z : {payroll::kZoneMainland, payroll::kZoneAzores, payroll::kZoneMadeira})
        zone->addItem(q(payroll::ZoneName(z)), z);
    zone->setCurrentIndex(zone_->currentIndex());
    auto* from = new QLineEdit(q(Date(date_.isNull() ? Date::today().year() : date_.year() + 1, 1, 1).toDisplay()), &d);
    from->setObjectName("EditDesde");
    auto* basis = new QLineEdit(&d);
    basis->setObjectName("EditBaseLegal");
    form->addRow("&Ficheiro (CSV):", file);
    form->addRow("&Zona:", zone);
    form->addRow("&Para rendimentos desde:", from);
    form->addRow("&Base legal:", basis);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->button(QDialogButtonBox::Ok)->setText("&Carregar");
    buttons->button(QDialogButtonBox::Cancel)->setText("C&ancelar");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        const auto date = Date::fromTyped(from->text().toStdString());
        if (!date || !date->isValid()) {
            ShowDialog("A data não é válida (dd-mm-aaaa).", DialogKind::Warning, Ok, std::string("Tabelas de IRS"));
            from->setFocus();
            return;
        }
        if (importTables(file->text().trimmed(), zone->currentData().toInt(), *date, basis->text())) d.accept();
    });
    d.exec();
}

void TaxTablePage::showFor(store::Database* common, const Date& date, int zone) {
    common_ = common;
    tables_ = common ? payroll::DatedIrsTables::Load(*common) : payroll::DatedIrsTables{};
    date_ = date;
    filling_ = true;
    zone_->setCurrentIndex(zone_->findData(zone) >= 0 ? zone_->findData(zone) : 0);
    filling_ = false;
    fillPeriods(date);
}

const payroll::DatedPeriod* TaxTablePage::shownPeriod() const {
    const int i = period_->currentData().isValid() ? period_->currentData().toInt() : -1;
    return i >= 0 && i < static_cast<int>(tables_.periods().size()) ? &tables_.periods()[i] : nullptr;
}

void TaxTablePage::fillPeriods(const Date& shown) {
    const int zone = zone_->currentData().toInt();
    filling_ = true;
    period_->clear();
    int select = -1;
    const auto& periods = tables_.periods();
    for (int i = 0; i < static_cast<int>(periods.size()); ++i) {
        const auto& p = periods[i];
        if (p.zone != zone) continue;
        std::string text = TaxPeriodText(p);
        if (p.covers(date_)) text += " (em vigor)";
        period_->addItem(q(text), i);
        if (p.covers(shown)) select = period_->count() - 1;
    }
    // Without a period for that date, the zone's latest.
    period_->setCurrentIndex(select >= 0 ? select : period_->count() - 1);
    filling_ = false;
    fillTables();
}

void TaxTablePage::fillTables() {
    const int keep = table_->currentData().isValid() ? table_->currentData().toInt() : 0;
    filling_ = true;
    table_->clear();
    table_->addItem("Todas", 0);
    if (const payroll::DatedPeriod* p = shownPeriod())
        for (int code = 1; code <= 10; ++code)
            if (p->hasCode(code))
                table_->addItem(q(tableText(code, p->from.year()) + " - " + payroll::FormulaSituationDescription(code)),
                                code);
    const int at = table_->findData(keep);
    table_->setCurrentIndex(at >= 0 ? at : 0);
    filling_ = false;
    fillRows();
}

void TaxTablePage::fillRows() {
    const payroll::DatedPeriod* p = shownPeriod();
    const int zone = zone_->currentData().toInt();
    const int code = table_->currentData().isValid() ? table_->currentData().toInt() : 0;
    if (!p) {
        model_->setData({});
        caption_->setText(q("Não há tabelas de IRS " + ofZone(zone) + " na base de dados comum."));
        footer_->clear();
        emit titleChanged(title());
        return;
    }
    model_->setData(TaxTableListData(*p, code));
    grid_->resizeColumnsToContents();
    // The situation's long text gives way when the amounts would go out of sight; the
    // caption and the table box name it in full.
    int total = 0;
    for (int c = 0; c < model_->columnCount(); ++c)
        total += grid_->columnWidth(c);
    const int room = grid_->viewport()->width();
    if (room > 0 && total > room) grid_->setColumnWidth(2, std::max(190, grid_->columnWidth(2) - (total - room)));
    grid_->horizontalHeader()->setStretchLastSection(true);
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
    caption_->setText(caption());
    footer_->setText(QString::number(model_->rowCount()) + " escalões");
    emit titleChanged(title());
}

QString TaxTablePage::title() const {
    const int zone = zone_->currentData().toInt();
    const payroll::DatedPeriod* p = shownPeriod();
    std::string t = "Tabela de IRS " + ofZone(zone);
    if (p && p->covers(date_)) return q(t + " em vigor a " + date_.toDisplay());
    if (p) return q(t + " de " + TaxPeriodText(*p));
    return q(t);
}

QString TaxTablePage::caption() const {
    const int zone = zone_->currentData().toInt();
    const payroll::DatedPeriod* p = shownPeriod();
    if (!p) return q("Não há tabelas de IRS " + ofZone(zone) + " na base de dados comum.");
    std::string text = std::string(payroll::ZoneName(zone)) + ", " + TaxPeriodText(*p);
    if (!p->basis.empty()) text += " (" + p->basis + ")";
    const int code = table_->currentData().isValid() ? table_->currentData().toInt() : 0;
    text += code == 0 ? std::string(": todas as tabelas") : ": " + tableText(code, p->from.year());
    if (!p->covers(date_)) {
        const payroll::DatedPeriod* inForce = tables_.find(zone, date_);
        text += inForce ? ". Em vigor a " + date_.toDisplay() + ": " + TaxPeriodText(*inForce) + "."
                        : ". Não há tabela " + ofZone(zone) + " em vigor a " + date_.toDisplay() + ".";
    } else if (p->to.isNull() && date_.year() > p->from.year()) {
        text += ". " + payroll::TablesYearNote(p->from.year(), date_.year()) + ".";
    }
    return q(text);
}

} // namespace tavernix::ui
