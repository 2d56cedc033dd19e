/*
 * Shows one month of a company's declaration to Social Security. A month typed as mm-aaaa is
 * loaded by LoadSocialSecurityMonth into declaration_ and communications_, and showAll spreads
 * them over tabs for the declared lines, the exceptions to report, and the pay, admission and
 * cessation communications. computed_ records that a month has been loaded: marking a
 * communication needs it, while comparing with a Social Security CSV file or printing first runs
 * Calcular when it is false. Registering the early joining month is stored on its own and
 * recomputes the shown month. Each store call is wrapped so that an exception's text appears in an
 * error dialog titled kTitle.
 */
#include "shell/ui/SocialSecurityMonthWindow.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <regex>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "reports/ReportFramework.h"
#include "reports/render/ReportRenderer.h"
#include "reports/ui/MapWindow.h"
#include "shell/Operations.h"
#include "shell/SocialSecurityMonth.h"
#include "statutory/ContributoryModel.h"
#include "statutory/SocialSecurityComparison.h"
#include "store/DataModule.h"

namespace tavernix::ui {

using namespace statutory;

namespace {

// Used both as the window title and as the title of every dialog the window shows.
constexpr const char* kTitle = "Declaração à Segurança Social";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QPushButton* Button(const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    // Auto-default is off so that no button becomes the dialog's default. Enter in the month,
    // joining and file fields then acts only through their returnPressed connections.
    b->setAutoDefault(false);
    return b;
}

// Every table is read-only, selects whole rows one at a time, hides row numbers and stretches its
// last column.
QTableWidget* Table(const QStringList& headers, QWidget* parent) {
    auto* t = new QTableWidget(0, headers.size(), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Sets the row count to the list size and writes each row's texts, dropping any beyond the table's
// column count. Columns listed in rightAligned, given by index, are right aligned. When any row
// exists, the first cell becomes current.
void Fill(QTableWidget* t, const std::vector<QStringList>& rows, const std::vector<int>& rightAligned) {
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[std::size_t(r)].size() && c < t->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(rows[std::size_t(r)][c]);
            if (std::find(rightAligned.begin(), rightAligned.end(), c) != rightAligned.end())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
    t->resizeColumnsToContents();
    if (!rows.empty()) t->setCurrentCell(0, 0);
}

// "01-2027", "1-2027", "2027-01": the first day of the month.
std::optional<Date> TypedMonth(const std::string& text) {
    std::smatch m;
    // Month-first form: one or two digits, then a '-', '/' or '.' separator, then four digits,
    // with spaces allowed around it. For example "3/2027" gives Date(2027, 3, 1).
    if (std::regex_match(text, m, std::regex(R"(\s*(\d{1,2})[-/.](\d{4})\s*)")))
        return Date(std::stoi(m[2]), std::stoi(m[1]), 1);
    // Year-first form, which accepts only '-': "2027-1" gives Date(2027, 1, 1). Neither form
    // checks the month's range here; each caller rejects months outside 1 to 12.
    if (std::regex_match(text, m, std::regex(R"(\s*(\d{4})-(\d{1,2})\s*)")))
        return Date(std::stoi(m[1]), std::stoi(m[2]), 1);
    // Any other text, empty text included, gives nullopt.
    return std::nullopt;
}

} // namespace

// Builds the month and joining row, the model and deadline labels, four tabs, and the print and
// exit row. It then fills in the month of the current run and any joining month already recorded.
SocialSecurityMonthWindow::SocialSecurityMonthWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm) {
    setObjectName(QStringLiteral("TFormDeclaracaoSegSocial"));
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* mesLabel = new QLabel(QStringLiteral("&Mês (mm-aaaa):"), this);
    Mes = new QLineEdit(this);
    Mes->setObjectName(QStringLiteral("Mes"));
    // Seven characters fit both accepted forms, "01-2027" and "2027-01".
    Mes->setMaxLength(7);
    mesLabel->setBuddy(Mes);
    BtnCalcular = Button("&Calcular", this);
    BtnCalcular->setObjectName(QStringLiteral("BtnCalcular"));
    top->addWidget(mesLabel);
    top->addWidget(Mes);
    top->addWidget(BtnCalcular);
    top->addSpacing(20);
    auto* adesaoLabel = new QLabel(QStringLiteral("A&desão antecipada desde (mm-aaaa):"), this);
    Adesao = new QLineEdit(this);
    Adesao->setObjectName(QStringLiteral("Adesao"));
    Adesao->setMaxLength(7);
    adesaoLabel->setBuddy(Adesao);
    BtnAdesao = Button("&Registar adesão", this);
    BtnAdesao->setObjectName(QStringLiteral("BtnAdesao"));
    top->addWidget(adesaoLabel);
    top->addWidget(Adesao);
    top->addWidget(BtnAdesao);
    top->addStretch();
    layout->addLayout(top);

    Modelo = new QLabel(this);
    Modelo->setObjectName(QStringLiteral("Modelo"));
    Modelo->setWordWrap(true);
    layout->addWidget(Modelo);
    Prazos = new QLabel(this);
    Prazos->setObjectName(QStringLiteral("Prazos"));
    Prazos->setWordWrap(true);
    layout->addWidget(Prazos);

    Paginas = new QTabWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    auto* declPage = new QWidget(Paginas);
    auto* declLayout = new QVBoxLayout(declPage);
    // These ten columns match, in order, the ten texts showAll writes for each declared line.
    Declaracao = Table(
        {"Func.", "NISS", "Nome", "Nat.", "Mês ref.", "Dias", "Valor", "Taxa", "Trabalhador", "Entidade"}, declPage);
    Declaracao->setObjectName(QStringLiteral("Declaracao"));
    declLayout->addWidget(Declaracao);
    Totais = new QLabel(declPage);
    Totais->setObjectName(QStringLiteral("Totais"));
    Totais->setWordWrap(true);
    declLayout->addWidget(Totais);
    Paginas->addTab(declPage, QStringLiteral("Declaração apurada"));

    Excecoes = Table({"Func.", "NISS", "Nome", "Comunicar", "Nat.", "Mês ref.", "Valor", "Dias/horas"}, Paginas);
    Excecoes->setObjectName(QStringLiteral("Excecoes"));
    // This is tab index 1; while it is current, Imprimir prints only the exceptions.
    Paginas->addTab(Excecoes, QStringLiteral("Exceções a comunicar"));

    auto* commPage = new QWidget(Paginas);
    auto* commLayout = new QVBoxLayout(commPage);
    Comunicacoes =
        Table({"Func.", "NISS", "Nome", "Comunicação", "Data", "Anterior", "Valor", "Prazo", "Estado"}, commPage);
    Comunicacoes->setObjectName(QStringLiteral("Comunicacoes"));
    commLayout->addWidget(Comunicacoes);
    BtnMarcar = Button("Marcar c&omunicado", commPage);
    BtnMarcar->setObjectName(QStringLiteral("BtnMarcar"));
    commLayout->addWidget(BtnMarcar, 0, Qt::AlignLeft);
    // This is tab index 2, which MarcarComunicado brings back to the front after marking.
    Paginas->addTab(commPage, QStringLiteral("Remuneração permanente, admissões e cessações"));

    auto* cmpPage = new QWidget(Paginas);
    auto* cmpLayout = new QVBoxLayout(cmpPage);
    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("&Ficheiro da Segurança Social (CSV):"), cmpPage);
    FicheiroSS = new QLineEdit(cmpPage);
    FicheiroSS->setObjectName(QStringLiteral("FicheiroSS"));
    fileLabel->setBuddy(FicheiroSS);
    BtnProcurar = Button("&Procurar...", cmpPage);
    BtnProcurar->setObjectName(QStringLiteral("BtnProcurar"));
    BtnComparar = Button("Compar&ar", cmpPage);
    BtnComparar->setObjectName(QStringLiteral("BtnComparar"));
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(FicheiroSS, 1);
    fileRow->addWidget(BtnProcurar);
    fileRow->addWidget(BtnComparar);
    cmpLayout->addLayout(fileRow);
    Diferencas = Table({"NISS", "Nome", "Nat.", "Campo", "Programa", "Seg. Social"}, cmpPage);
    Diferencas->setObjectName(QStringLiteral("Diferencas"));
    cmpLayout->addWidget(Diferencas);
    Paginas->addTab(cmpPage, QStringLiteral("Comparar com a Segurança Social"));
    layout->addWidget(Paginas, 1);

    auto* buttons = new QHBoxLayout;
    BtnImprimir = Button("&Imprimir", this);
    BtnImprimir->setObjectName(QStringLiteral("BtnImprimir"));
    BtnSair = Button("&Sair", this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    buttons->addWidget(BtnImprimir);
    buttons->addStretch();
    buttons->addWidget(BtnSair);
    layout->addLayout(buttons);
    resize(1100, 640);

    connect(Mes, &QLineEdit::returnPressed, this, &SocialSecurityMonthWindow::Calcular);
    connect(BtnCalcular, &QPushButton::clicked, this, &SocialSecurityMonthWindow::Calcular);
    connect(Adesao, &QLineEdit::returnPressed, this, &SocialSecurityMonthWindow::RegistarAdesao);
    connect(BtnAdesao, &QPushButton::clicked, this, &SocialSecurityMonthWindow::RegistarAdesao);
    connect(BtnMarcar, &QPushButton::clicked, this, &SocialSecurityMonthWindow::MarcarComunicado);
    connect(FicheiroSS, &QLineEdit::returnPressed, this, &SocialSecurityMonthWindow::Comparar);
    connect(BtnComparar, &QPushButton::clicked, this, &SocialSecurityMonthWindow::Comparar);
    // The file dialog starts from the path already typed. A cancelled dialog returns an empty
    // name, which leaves the field unchanged.
    connect(BtnProcurar, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Valores da Segurança Social"),
                                                       FicheiroSS->text(), QStringLiteral("CSV (*.csv *.txt)"));
        if (!f.isEmpty()) FicheiroSS->setText(f);
    });
    connect(BtnImprimir, &QPushButton::clicked, this, &SocialSecurityMonthWindow::Imprimir);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);

    // The month of the current run: the one a clerk does next.
    const Date proc = dm_.ProcessingDate.isNull() ? Date::today() : dm_.ProcessingDate;
    // Mes starts on the month of the module's processing date, or on today's month when that date
    // is null.
    Mes->setText(Q(MonthText(proc.year(), proc.month())));
    // The joining month is filled in from that same month's model when the model records one. If
    // loading fails, Adesao is simply left empty.
    try {
        const MonthModel m =
            LoadMonthModel(shell::DeclarationContext(id_), dm_.CurrentCompanyCode, proc.year(), proc.month());
        if (m.joined) Adesao->setText(Q(MonthText(m.joined->year(), m.joined->month())));
    } catch (const std::exception&) {
        // The month's figures say why when the clerk asks for them.
    }
    // The text is selected so that typing a month replaces it.
    Mes->setFocus();
    Mes->selectAll();
}

// Writes year and month only on success. On failure it warns, puts the cursor back on Mes and
// returns false, leaving both outputs untouched.
bool SocialSecurityMonthWindow::readMonth(int& year, int& month) {
    const auto m = TypedMonth(Mes->text().toStdString());
    if (!m || m->month() < 1 || m->month() > 12) {
        ShowDialog("Escreva o mês como mm-aaaa (por exemplo 01-2027).", DialogKind::Warning, Ok, std::string(kTitle));
        Mes->setFocus();
        return false;
    }
    year = m->year();
    month = m->month();
    return true;
}

// A month must parse before anything is loaded. computed_ turns true only after both parts are
// moved in, so a load that throws leaves the previous data, and the flag, as they were.
void SocialSecurityMonthWindow::Calcular() {
    int year = 0, month = 0;
    if (!readMonth(year, month)) return;
    try {
        const auto ctx = shell::DeclarationContext(id_);
        auto data = LoadSocialSecurityMonth(ctx, dm_.CurrentCompanyCode, year, month);
        declaration_ = std::move(data.declaration);
        communications_ = std::move(data.communications);
        computed_ = true;
        showAll();
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string(kTitle));
    }
}

void SocialSecurityMonthWindow::showAll() {
    const auto& d = declaration_;
    Modelo->setText(Q(ModelText(d.model) + ". " + WorkersText(d.model) + "."));
    // The three deadlines come from the declaration itself, so they change with the month that was
    // loaded.
    Prazos->setText(Q("Confirmar ou corrigir até " + d.confirmBy.toDisplay() +
                      " (sem resposta, os valores apurados ficam aceites) · Comunicar alterações, admissões e "
                      "cessações até " +
                      d.communicateBy.toDisplay() + " · Pagar de " + d.paymentFrom.toDisplay() + " a " +
                      d.paymentTo.toDisplay()));
    std::vector<QStringList> rows;
    for (const auto& l : d.lines)
        rows.push_back({QString::number(l.employee), Q(l.niss), Q(l.name), Q(l.nature), Q(RefMonthText(l.refMonth)),
                        Q(FormatQuantity(l.days)), Q(FormatAmount(l.amount)), Q(FormatAmount(l.rate())),
                        Q(FormatAmount(l.workerContribution)), Q(FormatAmount(l.employerContribution))});
    // Right-aligned columns are the employee number and the five figures, from days to the
    // employer share.
    Fill(Declaracao, rows, {0, 5, 6, 7, 8, 9});
    std::string totals;
    // Writes one line per rate group, with the rate shown as worker plus employer rate: rates of
    // 11 and 23.75 appear as their sum, 34.75, as FormatAmount writes it. A grand total of pay and
    // contributions follows.
    for (const auto& t : d.totals)
        totals += "Taxa " + FormatAmount(t.workerRate + t.employerRate) + " %: remunerações " + FormatAmount(t.amount) +
                  ", trabalhador " + FormatAmount(t.workerContribution) + ", entidade " +
                  FormatAmount(t.employerContribution) + "\n";
    totals += "Total: remunerações " + FormatAmount(d.totalAmount) + ", contribuições " +
              FormatAmount(d.totalWorker + d.totalEmployer);
    Totais->setText(Q(totals));

    rows.clear();
    // The exceptions list first the lines ExceptionLines takes from the declaration, marked
    // "Remuneração" with the days/hours cell empty. After them comes each absence, dated by the
    // declaration's own month, with its quantity labelled hours or days.
    for (const auto& l : ExceptionLines(d))
        rows.push_back({QString::number(l.employee), Q(l.niss), Q(l.name), QStringLiteral("Remuneração"), Q(l.nature),
                        Q(RefMonthText(l.refMonth)), Q(FormatAmount(l.amount)), QString()});
    for (const auto& a : d.absences)
        rows.push_back({QString::number(a.employee), Q(a.niss), Q(a.name), Q("Ausência: " + a.description), QString(),
                        Q(MonthText(d.year, d.month)), QString(),
                        Q(FormatQuantity(a.quantity) + (a.hours ? " horas" : " dias"))});
    Fill(Excecoes, rows, {0, 6, 7});

    rows.clear();
    // Cessations ('C') show no value. The last column shows either when and by whom the
    // communication was marked, or "Por comunicar".
    for (const auto& c : communications_)
        rows.push_back({QString::number(c.employee), Q(c.niss), Q(c.name), Q(CommunicationKindText(c.kind)),
                        Q(c.factDate.toDisplay()), Q(shell::PreviousPayText(c)),
                        c.kind == 'C' ? QString() : Q(FormatAmount(c.value)), Q(c.deadline.toDisplay()),
                        c.communicated ? Q("Comunicado em " + c.communicatedAt + " por " + c.communicatedBy)
                                       : QStringLiteral("Por comunicar")});
    Fill(Comunicacoes, rows, {0, 5, 6});
}

// Blank text leaves joined empty, and that empty value is stored, meaning no early joining. Typed
// text must parse to a month from 1 to 12, or nothing is stored.
void SocialSecurityMonthWindow::RegistarAdesao() {
    std::optional<Date> joined;
    const std::string text = Adesao->text().trimmed().toStdString();
    if (!text.empty()) {
        joined = TypedMonth(text);
        if (!joined || joined->month() < 1 || joined->month() > 12) {
            ShowDialog("Escreva o mês da adesão como mm-aaaa, ou deixe em branco se a firma não aderiu antes de 2027.",
                       DialogKind::Warning, Ok, std::string(kTitle));
            Adesao->setFocus();
            return;
        }
    }
    try {
        SetContributoryModelStart(shell::DeclarationContext(id_), dm_.CurrentCompanyCode, joined);
        ShowDialog(joined ? "Adesão ao novo modelo registada desde " + MonthText(joined->year(), joined->month()) + "."
                          : std::string("Sem adesão antecipada: o novo modelo aplica-se desde 01-2027."),
                   DialogKind::Information, Ok, std::string(kTitle));
        // Recomputes only when a month is already shown, so the model line and figures follow the
        // new joining month. Calcular reads Mes again for this.
        if (computed_) Calcular();
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string(kTitle));
    }
}

void SocialSecurityMonthWindow::MarcarComunicado() {
    // The row index maps directly onto communications_, because showAll fills Comunicacoes in that
    // vector's order and the table never sorts.
    const int row = Comunicacoes->currentRow();
    if (!computed_ || row < 0 || row >= int(communications_.size())) {
        BeepWarning();
        return;
    }
    // c is a reference into communications_, so it is read only before that vector is replaced
    // below.
    const auto& c = communications_[std::size_t(row)];
    if (c.communicated) {
        ShowDialog("Esta comunicação já está marcada como feita.", DialogKind::Information, Ok, std::string(kTitle));
        return;
    }
    try {
        // Marks against the month of the loaded declaration, not whatever Mes now holds. It then
        // reloads only that month's communications and redraws every tab.
        MarkCommunicated(shell::DeclarationContext(id_), dm_.CurrentCompanyCode, declaration_.year, declaration_.month,
                         c.employee, c.kind, shell::CommunicatingUser(id_));
        communications_ = LoadCommunicationsOfMonth(shell::DeclarationContext(id_), dm_.CurrentCompanyCode,
                                                    declaration_.year, declaration_.month);
        showAll();
        // showAll moves the current cell back to the first row, so the tab, the marked row and
        // focus are restored afterwards.
        Paginas->setCurrentIndex(2);
        Comunicacoes->setCurrentCell(row, 0);
        Comunicacoes->setFocus();
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string(kTitle));
    }
}

void SocialSecurityMonthWindow::Comparar() {
    if (!computed_) Calcular();
    // A failed Calcular has already shown its own message, so this second check only stops.
    if (!computed_) return;
    const std::string file = FicheiroSS->text().trimmed().toStdString();
    if (file.empty()) {
        ShowDialog("Indique o ficheiro com os valores apurados pela Segurança Social.", DialogKind::Warning, Ok,
                   std::string(kTitle));
        FicheiroSS->setFocus();
        return;
    }
    try {
        // Each difference row shows the differing field with both values as DifferenceValueText
        // writes them. An empty result clears the table and reports that the values agree.
        const auto differences = CompareWithReported(declaration_, ReadReportedValues(file));
        std::vector<QStringList> rows;
        for (const auto& v : differences)
            rows.push_back({Q(v.niss), Q(v.name), Q(v.nature), Q(v.field), Q(DifferenceValueText(v, v.program)),
                            Q(DifferenceValueText(v, v.reported))});
        Fill(Diferencas, rows, {4, 5});
        if (differences.empty())
            ShowDialog("Os valores da Segurança Social coincidem com os do programa.", DialogKind::Information, Ok,
                       std::string(kTitle));
        else
            Diferencas->setFocus();
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string(kTitle));
    }
}

void SocialSecurityMonthWindow::Imprimir() {
    if (!computed_) Calcular();
    if (!computed_) return;
    try {
        // Printing while the exceptions tab is current limits both the rendered map data and the
        // dataset to exceptions.
        const bool exceptionsOnly = Paginas->currentIndex() == 1;
        reports::PreparedMap map;
        // Any outcome other than Ready, or an empty template, returns without a message.
        if (reports::PrepareMap(id_.SystemFolder, shell::kSocialSecurityMonthTemplate, false, id_.ReportStyle, {},
                                map) != reports::PrepareOutcome::Ready ||
            map.templateText.empty())
            return; // a missing template prints nothing
        map.title = std::string(kTitle);
        reports::render::PageSetup setup;
        setup.margins = id_.ReportMargins;
        // The page margins come from the identity's report margins, and the map's title is
        // replaced by kTitle before rendering.
        auto report = reports::render::RenderMap(
            map, shell::DeclarationMapData(declaration_, communications_, exceptionsOnly), setup);
        // The map viewer receives the map, the rendered report and the declaration dataset, with
        // this window as parent.
        reports::ui::ShowMap(id_, map, report.get(), shell::DeclarationDataset(declaration_, exceptionsOnly), this);
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string(kTitle));
    }
}

} // namespace tavernix::ui
