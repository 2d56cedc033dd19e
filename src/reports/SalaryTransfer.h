#pragma once
// The salary transfer file a bank's home-banking portal takes: an ISO 20022 customer credit
// transfer (pain.001.001.03) of the net pay of one processing date for the employees paid
// through one bank, category purpose SALA. Every account is checked before anything is
// written, and an employee who cannot be paid is named rather than left out: a salary
// silently missing from the batch is found by the employee, not by the clerk.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/Currency.h"
#include "base/Date.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::reports {

struct SalaryPayment {
    int employee = 0;
    std::string name;
    std::string iban; // as stored; checked and compacted when written
    std::string bic;  // optional inside the EEA
    Currency amount;
};

struct SalaryTransferOrder {
    std::string messageId; // unique across the company's files, at most 30 characters
    std::string createdAt; // yyyy-mm-ddThh:mm:ss
    Date processingDate;
    Date execution; // requested execution date
    Date today;     // the day the file is made (the computer's date when null)
    std::string debtorName;
    std::string debtorTaxNumber;
    std::string debtorIban;
    std::string debtorBic;
    std::vector<SalaryPayment> payments;
    Currency total() const;
};

// What stops the file, every line in Portuguese: the company's account, the execution date,
// and every employee who cannot be paid by this batch (nothing positive to receive, no IBAN or
// an invalid one, a country outside SEPA, a BIC missing where the bank needs it, a name with
// no letter the bank takes), by number and name. Empty when the file can be written.
std::vector<std::string> SalaryTransferProblems(const SalaryTransferOrder& order);

// The names the file writes otherwise than they are stored (letters outside the SEPA set
// written out or dropped), one line per name: "Funcionário Nº 3 - Ærø Lund: escrito «AEro Lund»".
std::vector<std::string> SalaryTransferNameChanges(const SalaryTransferOrder& order);

// TARGET2, the system that settles SEPA transfers, is closed on Saturdays and Sundays, on
// 1 January, Good Friday, Easter Monday, 1 May, 25 and 26 December. Empty on a business day,
// otherwise why the day is closed ("sábado", "Sexta-feira Santa", ...).
std::string BankClosingReason(const Date& day);
// The day itself when it is a business day, otherwise the next one.
Date NextBankBusinessDay(const Date& day);

// Whether an IBAN's country (its first two letters) takes SEPA transfers, and whether a
// transfer there needs the BIC of the payee's bank (SEPA countries outside the European
// Economic Area: Switzerland, the United Kingdom, Monaco, ...).
bool IsSepaCountry(std::string_view country);
bool SepaCountryNeedsBic(std::string_view country);

// The XML document. Throws UserError listing the problems when there are any.
std::string SalaryTransferXml(const SalaryTransferOrder& order);

// Names and texts in the SEPA Latin character set (a-z, A-Z, 0-9, / - ? : ( ) . , ' + and
// the blank): letters written out ("Æ" -> "AE", "ø" -> "o", "ß" -> "ss"), "&" as "+",
// anything else a blank; blanks collapsed, cut to `max` characters.
std::string SepaText(const std::string& utf8, std::size_t max);

// The order of one processing date and bank (payment method) of the open company, from the
// same rows as the printed bank transfer map, so that the file's control sum is that map's total.
// Takes the company's next transfer file number for the message identifier.
SalaryTransferOrder LoadSalaryTransferOrder(store::Database& company, store::Database& common,
                                            const std::filesystem::path& systemFolder, const std::string& companyCode,
                                            const Date& processingDate, int bank, const Date& execution);

struct SalaryTransferOutcome {
    bool ok = false;
    std::filesystem::path file;
    int payments = 0;
    Currency total;
    std::vector<std::string> problems;    // shown to the user when nothing was written
    std::vector<std::string> nameChanges; // shown after the file was written
};

// The published schema the file must satisfy, under the program's System folder.
inline constexpr const char* kSalaryTransferSchema = "Schemas/SEPA/pain.001.001.03.xsd";

// Checks the order, builds the document and validates it against `schemaFile`, then writes
// the file whole (never half a file). Nothing is written when any problem is found: a bank
// portal that refuses the upload tells the clerk far less than the program can. A schema
// that cannot be read is a UserError and nothing is written either.
SalaryTransferOutcome WriteSalaryTransferFile(const SalaryTransferOrder& order, const std::filesystem::path& file,
                                              const std::filesystem::path& schemaFile);

// "SEPA_" + company + "_" + yyyymmdd of the processing date + "_" + bank + ".xml".
std::string SalaryTransferFileName(const std::string& companyCode, const Date& processingDate, int bank);

} // namespace tavernix::reports
