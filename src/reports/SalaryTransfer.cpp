#include "reports/SalaryTransfer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>

#include <fmt/format.h>

#include "base/CheckDigits.h"
#include "base/Easter.h"
#include "base/LatinFold.h"
#include "base/MoneyText.h"
#include "base/SafeOutput.h"
#include "base/SchemaCheck.h"
#include "base/UserError.h"
#include "reports/Maps.h"
#include "store/Database.h"
#include "store/MapQueries.h"

namespace tavernix::reports {

namespace fs = std::filesystem;

namespace {

bool IsValidBic(const std::string& bic) {
    static const std::regex pattern("[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?");
    return std::regex_match(bic, pattern);
}

std::string Amount(Currency c) {
    const std::int64_t cents = c.roundedCents();
    return fmt::format("{}.{:02}", cents / 100, cents % 100);
}

std::string CompactBic(const std::string& bic) {
    std::string out;
    for (char ch : bic)
        if (ch != ' ') out += char(std::toupper((unsigned char)ch));
    return out;
}

// The IBAN countries of the SEPA schemes: the European Economic Area, then the members
// outside it (Albania, Moldova, Montenegro, North Macedonia and Serbia joined in 2025).
constexpr std::string_view kEea[] = {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES", "FI",
                                     "FR", "GR", "HR", "HU", "IE", "IS", "IT", "LI", "LT", "LU",
                                     "LV", "MT", "NL", "NO", "PL", "PT", "RO", "SE", "SI", "SK"};
constexpr std::string_view kSepaOutsideEea[] = {"AD", "AL", "CH", "GB", "GG", "GI", "IM", "JE",
                                                "MC", "MD", "ME", "MK", "RS", "SM", "VA"};

bool In(std::string_view code, const auto& list) {
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

// The employee as the messages name him: a tab or line break an older record holds is shown
// as a blank, not let into the message box.
std::string Who(const SalaryPayment& p) {
    std::string name = p.name;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return fmt::format("Funcionário Nº {} - {}", p.employee, name);
}

struct FoldedName {
    std::string text;
    bool changed = false;
};

FoldedName SepaFold(const std::string& utf8, std::size_t max) {
    const LatinFolding latin = FoldToLatin(utf8);
    std::string out;
    out.reserve(latin.text.size());
    for (const char ch : latin.text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || std::string_view("/-?:().,'+ ").find(ch) != std::string_view::npos)
            out += ch;
        else if (ch == '&')
            out += '+';
        else if (ch == '_')
            out += '-';
        else
            out += ' ';
    }
    // Collapse the blanks the replacements left and trim.
    const auto tidy = [max](std::string_view text) {
        std::string t;
        for (char ch : text)
            if (!(ch == ' ' && (t.empty() || t.back() == ' '))) t += ch;
        if (t.size() > max) t.resize(max);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        return t;
    };
    FoldedName r;
    r.text = tidy(out);
    r.changed = r.text != tidy(utf8);
    return r;
}

// Where the file breaks the schema, in the clerk's words: the line, the element and, inside a
// payment, the employee. libxml2's own text is English and names no employee.
std::string SchemaFaultText(const std::string& fault, const std::vector<std::pair<int, const SalaryPayment*>>& lines) {
    static const std::regex where(R"(^Linha (\d+): (?:Element '(?:\{[^}]*\})?([A-Za-z]+)')?)");
    std::smatch m;
    if (!std::regex_search(fault, m, where))
        return "O ficheiro gerado não cumpre o esquema SEPA pain.001.001.03 (o XML não está bem formado).";
    const int line = std::stoi(m[1]);
    std::string text = "O ficheiro gerado não cumpre o esquema SEPA pain.001.001.03: linha " + std::string(m[1]);
    if (m[2].matched) text += ", elemento " + std::string(m[2]);
    const SalaryPayment* owner = nullptr;
    for (const auto& [start, payment] : lines)
        if (start <= line) owner = payment;
    if (owner) text += " (" + Who(*owner) + ")";
    return text + ".";
}

struct Document {
    std::string xml;
    std::vector<std::pair<int, const SalaryPayment*>> paymentLines; // first line of each payment
};

Document BuildDocument(const SalaryTransferOrder& order);

} // namespace

Currency SalaryTransferOrder::total() const {
    Currency sum;
    for (const auto& p : payments)
        sum += p.amount;
    return sum;
}

std::string SepaText(const std::string& utf8, std::size_t max) {
    return SepaFold(utf8, max).text;
}

bool IsSepaCountry(std::string_view country) {
    return In(country, kEea) || In(country, kSepaOutsideEea);
}

bool SepaCountryNeedsBic(std::string_view country) {
    return In(country, kSepaOutsideEea);
}

std::string BankClosingReason(const Date& day) {
    const auto weekday = std::chrono::weekday(day.sysDays());
    if (weekday == std::chrono::Saturday) return "sábado";
    if (weekday == std::chrono::Sunday) return "domingo";
    if (day.month() == 1 && day.day() == 1) return "1 de janeiro";
    if (day.month() == 5 && day.day() == 1) return "1 de maio";
    if (day.month() == 12 && (day.day() == 25 || day.day() == 26)) return std::to_string(day.day()) + " de dezembro";
    const Date easter = EasterSunday(day.year());
    if (day == easter.addDays(-2)) return "Sexta-feira Santa";
    if (day == easter.addDays(1)) return "Segunda-feira de Páscoa";
    return {};
}

Date NextBankBusinessDay(const Date& day) {
    Date d = day;
    while (!BankClosingReason(d).empty())
        d = d.addDays(1);
    return d;
}

std::vector<std::string> SalaryTransferProblems(const SalaryTransferOrder& order) {
    std::vector<std::string> problems;
    const std::string debtorIban = CompactIban(order.debtorIban);
    if (!IsValidIban(order.debtorIban))
        problems.push_back(order.debtorIban.empty()
                               ? "O banco escolhido não tem IBAN da conta da empresa."
                               : "O IBAN da conta da empresa (" + order.debtorIban + ") não é válido.");
    else if (!IsSepaCountry(debtorIban.substr(0, 2)))
        problems.push_back("O IBAN da conta da empresa (" + order.debtorIban +
                           ") é de um país fora da zona SEPA: os vencimentos só podem sair de uma conta SEPA.");
    else if (order.debtorBic.empty() && SepaCountryNeedsBic(debtorIban.substr(0, 2)))
        problems.push_back("A conta da empresa é de um país SEPA fora do Espaço Económico Europeu (" +
                           debtorIban.substr(0, 2) + "): falta o BIC do banco da empresa.");
    if (!order.debtorBic.empty() && !IsValidBic(CompactBic(order.debtorBic)))
        problems.push_back("O BIC do banco da empresa (" + order.debtorBic + ") não é válido.");
    if (SepaText(order.debtorName, 70).empty())
        problems.push_back("O nome da empresa não tem letras do alfabeto latino que o banco aceite.");
    if (order.payments.empty()) problems.push_back("Não há vencimentos a transferir por este banco nesta data.");
    const Date today = order.today.isNull() ? Date::today() : order.today;
    if (order.execution.isNull())
        problems.push_back("Falta a data de execução.");
    else if (order.execution < today)
        problems.push_back(fmt::format("A data de execução {} já passou: o banco só executa a partir de hoje ({}).",
                                       order.execution.toDisplay(), today.toDisplay()));
    else if (const std::string closed = BankClosingReason(order.execution); !closed.empty())
        problems.push_back(
            fmt::format("A data de execução {} não é dia útil dos bancos ({}); o dia útil seguinte é {}.",
                        order.execution.toDisplay(), closed, NextBankBusinessDay(order.execution).toDisplay()));
    for (const auto& p : order.payments) {
        const std::string who = Who(p);
        const std::string iban = CompactIban(p.iban);
        const std::string country = iban.substr(0, 2);
        if (p.amount.roundedCents() <= 0)
            problems.push_back(fmt::format("{}: o valor a transferir ({} €) não é positivo.", who,
                                           FormatAmount(p.amount.toDouble(), 2)));
        if (p.iban.empty())
            problems.push_back(who + ": não tem IBAN.");
        else if (!IsValidIban(p.iban))
            problems.push_back(who + ": o IBAN " + p.iban + " não é válido.");
        else if (!IsSepaCountry(country))
            problems.push_back(who + ": o IBAN " + p.iban + " é de um país fora da zona SEPA (" + country +
                               "); pague este vencimento por outro meio.");
        else if (p.bic.empty() && SepaCountryNeedsBic(country))
            problems.push_back(who + ": o IBAN é de um país SEPA fora do Espaço Económico Europeu (" + country +
                               "), que exige o BIC do banco; falta o BIC.");
        if (!p.bic.empty() && !IsValidBic(CompactBic(p.bic)))
            problems.push_back(who + ": o BIC " + p.bic + " não é válido.");
        if (SepaText(p.name, 70).empty())
            problems.push_back(who + ": o nome não tem letras do alfabeto latino que o banco aceite.");
    }
    return problems;
}

std::vector<std::string> SalaryTransferNameChanges(const SalaryTransferOrder& order) {
    std::vector<std::string> changes;
    for (const auto& p : order.payments)
        if (const FoldedName f = SepaFold(p.name, 70); f.changed && !f.text.empty())
            changes.push_back(Who(p) + ": escrito «" + f.text + "»");
    return changes;
}

namespace {

Document BuildDocument(const SalaryTransferOrder& order) {
    const std::string count = std::to_string(order.payments.size());
    const std::string sum = Amount(order.total());
    const std::string debtor = SepaText(order.debtorName, 70);
    const std::string remittance =
        SepaText(fmt::format("Vencimento {:02}-{:04}", order.processingDate.month(), order.processingDate.year()), 140);
    Document doc;
    std::string& x = doc.xml;
    x.reserve(600 + order.payments.size() * 600);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    x += "  <CstmrCdtTrfInitn>\n";
    x += "    <GrpHdr>\n";
    x += "      <MsgId>" + SepaText(order.messageId, 35) + "</MsgId>\n";
    x += "      <CreDtTm>" + order.createdAt + "</CreDtTm>\n";
    x += "      <NbOfTxs>" + count + "</NbOfTxs>\n";
    x += "      <CtrlSum>" + sum + "</CtrlSum>\n";
    x += "      <InitgPty>\n        <Nm>" + debtor + "</Nm>\n";
    if (!order.debtorTaxNumber.empty())
        x += "        <Id>\n          <OrgId>\n            <Othr>\n              <Id>" +
             SepaText(order.debtorTaxNumber, 35) + "</Id>\n            </Othr>\n          </OrgId>\n        </Id>\n";
    x += "      </InitgPty>\n";
    x += "    </GrpHdr>\n";
    x += "    <PmtInf>\n";
    x += "      <PmtInfId>" + SepaText(order.messageId, 35) + "</PmtInfId>\n";
    x += "      <PmtMtd>TRF</PmtMtd>\n";
    x += "      <BtchBookg>true</BtchBookg>\n";
    x += "      <NbOfTxs>" + count + "</NbOfTxs>\n";
    x += "      <CtrlSum>" + sum + "</CtrlSum>\n";
    x += "      <PmtTpInf>\n        <SvcLvl>\n          <Cd>SEPA</Cd>\n        </SvcLvl>\n"
         "        <CtgyPurp>\n          <Cd>SALA</Cd>\n        </CtgyPurp>\n      </PmtTpInf>\n";
    x += "      <ReqdExctnDt>" + order.execution.toIso() + "</ReqdExctnDt>\n";
    x += "      <Dbtr>\n        <Nm>" + debtor + "</Nm>\n      </Dbtr>\n";
    x += "      <DbtrAcct>\n        <Id>\n          <IBAN>" + CompactIban(order.debtorIban) +
         "</IBAN>\n        </Id>\n"
         "        <Ccy>EUR</Ccy>\n      </DbtrAcct>\n";
    x += "      <DbtrAgt>\n        <FinInstnId>\n";
    if (!order.debtorBic.empty())
        x += "          <BIC>" + CompactBic(order.debtorBic) + "</BIC>\n";
    else
        x += "          <Othr>\n            <Id>NOTPROVIDED</Id>\n          </Othr>\n";
    x += "        </FinInstnId>\n      </DbtrAgt>\n";
    x += "      <ChrgBr>SLEV</ChrgBr>\n";
    for (const auto& p : order.payments) {
        doc.paymentLines.emplace_back(int(std::count(x.begin(), x.end(), '\n')) + 1, &p);
        x += "      <CdtTrfTxInf>\n";
        // The message identifier is unique across the company's files, so the payment's is too.
        x += "        <PmtId>\n          <EndToEndId>" +
             SepaText(fmt::format("{}-{:05}", order.messageId.substr(0, 29), p.employee), 35) +
             "</EndToEndId>\n        </PmtId>\n";
        x += "        <Amt>\n          <InstdAmt Ccy=\"EUR\">" + Amount(p.amount) + "</InstdAmt>\n        </Amt>\n";
        if (!p.bic.empty())
            x += "        <CdtrAgt>\n          <FinInstnId>\n            <BIC>" + CompactBic(p.bic) +
                 "</BIC>\n          </FinInstnId>\n        </CdtrAgt>\n";
        x += "        <Cdtr>\n          <Nm>" + SepaText(p.name, 70) + "</Nm>\n        </Cdtr>\n";
        x += "        <CdtrAcct>\n          <Id>\n            <IBAN>" + CompactIban(p.iban) +
             "</IBAN>\n          </Id>\n        </CdtrAcct>\n";
        x += "        <Purp>\n          <Cd>SALA</Cd>\n        </Purp>\n";
        x += "        <RmtInf>\n          <Ustrd>" + remittance + "</Ustrd>\n        </RmtInf>\n";
        x += "      </CdtTrfTxInf>\n";
    }
    x += "    </PmtInf>\n";
    x += "  </CstmrCdtTrfInitn>\n";
    x += "</Document>\n";
    return doc;
}

} // namespace

std::string SalaryTransferXml(const SalaryTransferOrder& order) {
    const auto problems = SalaryTransferProblems(order);
    if (!problems.empty()) {
        std::string text = "O ficheiro de transferências não foi criado:";
        for (const auto& p : problems)
            text += "\r\n" + p;
        throw UserError(text, "Transferências bancárias");
    }
    return BuildDocument(order).xml;
}

SalaryTransferOrder LoadSalaryTransferOrder(store::Database& company, store::Database& common,
                                            const fs::path& systemFolder, const std::string& companyCode,
                                            const Date& processingDate, int bank, const Date& execution) {
    const MapDefinition* def = FindMap("transferencias");
    MapSelection sel;
    sel.companyCode = companyCode;
    sel.date = processingDate;
    sel.from = sel.to = processingDate;
    sel.code = bank;
    const MapResult rows = RunMap(company, common, systemFolder, *def, sel, {});

    SalaryTransferOrder order;
    order.processingDate = processingDate;
    order.execution = execution;
    const auto now = std::chrono::system_clock::now();
    const auto secs = std::chrono::floor<std::chrono::seconds>(now);
    const auto days = std::chrono::floor<std::chrono::days>(secs);
    const std::chrono::hh_mm_ss<std::chrono::seconds> hms(secs - days);
    const Date today = Date::fromSysDays(days);
    order.today = today;
    order.createdAt = fmt::format("{}T{:02}:{:02}:{:02}", today.toIso(), hms.hours().count(), hms.minutes().count(),
                                  hms.seconds().count());
    // The file's number keeps the identifier unique however fast files follow; the moment it
    // was made keeps it unique after a restored copy of the company has reused a number.
    const std::string stamp =
        fmt::format("{:02}{:02}{:02}{:02}{:02}{:02}", today.year() % 100, today.month(), today.day(),
                    hms.hours().count(), hms.minutes().count(), hms.seconds().count());
    order.messageId = store::RecordSalaryTransferMessage(
        company, processingDate.toIso(), bank, order.createdAt,
        [&](std::int64_t number) { return fmt::format("SAL{}{:02}{}{:06}", companyCode, bank, stamp, number); });

    const store::AccountHolder firm = store::CompanyHolder(common, companyCode);
    order.debtorName = firm.name;
    order.debtorTaxNumber = firm.taxNumber;
    const store::AccountHolder paga = store::PaymentMethodAccount(company, bank);
    order.debtorIban = paga.iban;
    order.debtorBic = paga.bic;
    const int funcColumn = rows.rows.columns.empty() ? -1 : 0;
    int amountColumn = -1;
    for (std::size_t i = 0; i < rows.rows.columns.size(); ++i)
        if (rows.rows.columns[i] == "RLIQUIDO") amountColumn = int(i);
    if (funcColumn < 0 || amountColumn < 0)
        throw UserError("O texto MapaTranferenciasBancarias.SQL não deu RC_FUNC e RLIQUIDO.");
    std::vector<std::int64_t> employees;
    for (const auto& row : rows.rows.rows) {
        SalaryPayment p;
        p.employee = int(std::get<double>(row[std::size_t(funcColumn)]));
        p.amount = Currency::fromDouble(std::get<double>(row[std::size_t(amountColumn)]));
        employees.push_back(p.employee);
        order.payments.push_back(std::move(p));
    }
    const auto accounts = store::EmployeeAccounts(company, employees);
    for (std::size_t i = 0; i < order.payments.size(); ++i) {
        order.payments[i].name = accounts[i].name;
        order.payments[i].iban = accounts[i].iban;
        order.payments[i].bic = accounts[i].bic;
    }
    return order;
}

SalaryTransferOutcome WriteSalaryTransferFile(const SalaryTransferOrder& order, const fs::path& file,
                                              const fs::path& schemaFile) {
    SalaryTransferOutcome out;
    out.file = file;
    out.payments = int(order.payments.size());
    out.total = order.total();
    out.problems = SalaryTransferProblems(order);
    if (!out.problems.empty()) return out;
    const Document doc = BuildDocument(order);
    const std::string& xml = doc.xml;
    for (const auto& fault : ValidateAgainstSchema(xml, schemaFile))
        out.problems.push_back(SchemaFaultText(fault, doc.paymentLines));
    if (!out.problems.empty()) return out;
    out.nameChanges = SalaryTransferNameChanges(order);
    std::error_code ec;
    const fs::path folder = file.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        throw UserError(fmt::format("A pasta de destino \"{}\" não existe.", folder.string()));
    // Bank accounts of every employee: an owner-only file that no planted link can redirect.
    WriteFileSafely(file, xml);
    out.ok = true;
    return out;
}

std::string SalaryTransferFileName(const std::string& companyCode, const Date& processingDate, int bank) {
    const std::string iso = processingDate.toIso();
    return fmt::format("SEPA_{}_{}{}{}_{:02}.xml", companyCode, iso.substr(0, 4), iso.substr(5, 2), iso.substr(8, 2),
                       bank);
}

} // namespace tavernix::reports
