#include "reports/SalaryTransfer.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>

#include <fmt/format.h>

#include "base/CheckDigits.h"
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

// The Latin letters with accents that Portuguese names use, by their UTF-8 bytes.
const std::pair<const char*, char> kFolded[] = {
    {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"ä", 'a'}, {"é", 'e'}, {"è", 'e'}, {"ê", 'e'},
    {"ë", 'e'}, {"í", 'i'}, {"ì", 'i'}, {"î", 'i'}, {"ï", 'i'}, {"ó", 'o'}, {"ò", 'o'}, {"ô", 'o'},
    {"õ", 'o'}, {"ö", 'o'}, {"ú", 'u'}, {"ù", 'u'}, {"û", 'u'}, {"ü", 'u'}, {"ç", 'c'}, {"ñ", 'n'},
    {"Á", 'A'}, {"À", 'A'}, {"Â", 'A'}, {"Ã", 'A'}, {"Ä", 'A'}, {"É", 'E'}, {"È", 'E'}, {"Ê", 'E'},
    {"Í", 'I'}, {"Ì", 'I'}, {"Î", 'I'}, {"Ó", 'O'}, {"Ò", 'O'}, {"Ô", 'O'}, {"Õ", 'O'}, {"Ö", 'O'},
    {"Ú", 'U'}, {"Ù", 'U'}, {"Û", 'U'}, {"Ü", 'U'}, {"Ç", 'C'}, {"Ñ", 'N'}, {"ª", 'a'}, {"º", 'o'},
};

} // namespace

Currency SalaryTransferOrder::total() const {
    Currency sum;
    for (const auto& p : payments)
        sum += p.amount;
    return sum;
}

std::string SepaText(const std::string& utf8, std::size_t max) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            const bool allowed =
                std::isalnum(c) || std::string_view("/-?:().,'+ ").find(char(c)) != std::string_view::npos;
            out += allowed ? char(c) : ' ';
            ++i;
            continue;
        }
        std::size_t len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : 2;
        const std::string ch = utf8.substr(i, len);
        char folded = ' ';
        for (const auto& [from, to] : kFolded)
            if (ch == from) folded = to;
        out += folded;
        i += len;
    }
    // Collapse the blanks the replacements left and trim.
    std::string tidy;
    for (char ch : out)
        if (!(ch == ' ' && (tidy.empty() || tidy.back() == ' '))) tidy += ch;
    while (!tidy.empty() && tidy.back() == ' ')
        tidy.pop_back();
    if (tidy.size() > max) tidy.resize(max);
    while (!tidy.empty() && tidy.back() == ' ')
        tidy.pop_back();
    return tidy;
}

std::vector<std::string> SalaryTransferProblems(const SalaryTransferOrder& order) {
    std::vector<std::string> problems;
    if (!IsValidIban(order.debtorIban))
        problems.push_back(order.debtorIban.empty()
                               ? "O banco escolhido não tem IBAN da conta da empresa."
                               : "O IBAN da conta da empresa (" + order.debtorIban + ") não é válido.");
    if (!order.debtorBic.empty() && !IsValidBic(CompactBic(order.debtorBic)))
        problems.push_back("O BIC do banco da empresa (" + order.debtorBic + ") não é válido.");
    if (order.payments.empty()) problems.push_back("Não há vencimentos a transferir por este banco nesta data.");
    if (order.execution.isNull()) problems.push_back("Falta a data de execução.");
    for (const auto& p : order.payments) {
        const std::string who = fmt::format("Funcionário Nº {} - {}", p.employee, p.name);
        if (p.iban.empty())
            problems.push_back(who + ": não tem IBAN.");
        else if (!IsValidIban(p.iban))
            problems.push_back(who + ": o IBAN " + p.iban + " não é válido.");
        if (!p.bic.empty() && !IsValidBic(CompactBic(p.bic)))
            problems.push_back(who + ": o BIC " + p.bic + " não é válido.");
        if (p.amount.roundedCents() <= 0) problems.push_back(who + ": o valor a transferir não é positivo.");
    }
    return problems;
}

std::string SalaryTransferXml(const SalaryTransferOrder& order) {
    const auto problems = SalaryTransferProblems(order);
    if (!problems.empty()) {
        std::string text = "O ficheiro de transferências não foi criado:";
        for (const auto& p : problems)
            text += "\r\n" + p;
        throw UserError(text, "Transferências bancárias");
    }
    const std::string count = std::to_string(order.payments.size());
    const std::string sum = Amount(order.total());
    const std::string debtor = SepaText(order.debtorName, 70);
    const std::string remittance =
        SepaText(fmt::format("Vencimento {:02}-{:04}", order.processingDate.month(), order.processingDate.year()), 140);
    std::string x;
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
        x += "      <CdtTrfTxInf>\n";
        x += "        <PmtId>\n          <EndToEndId>" +
             SepaText(fmt::format("{}-{:04}", order.messageId.substr(0, 30), p.employee), 35) +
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
    return x;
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
    order.createdAt = fmt::format("{}T{:02}:{:02}:{:02}", today.toIso(), hms.hours().count(), hms.minutes().count(),
                                  hms.seconds().count());
    order.messageId = fmt::format("SAL{}{:02}{}{:02}{:02}{:02}{:02}", companyCode, bank,
                                  processingDate.toIso().substr(0, 4) + processingDate.toIso().substr(5, 2) +
                                      processingDate.toIso().substr(8, 2),
                                  today.day(), hms.hours().count(), hms.minutes().count(), hms.seconds().count());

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
    const std::string xml = SalaryTransferXml(order);
    for (const auto& fault : ValidateAgainstSchema(xml, schemaFile))
        out.problems.push_back("O ficheiro não cumpre o esquema SEPA pain.001.001.03: " + fault);
    if (!out.problems.empty()) return out;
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
