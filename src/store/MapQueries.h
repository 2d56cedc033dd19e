#pragma once
// The reads the printed maps and the salary transfer file make besides their SQL texts: the
// scratch copies of reference tables, the rows a text left in a memory table, the lookup
// tables, the company's row and the few single fields a map prints. Table and field names
// come from the program's own map definitions, never from the user; they are still checked
// to be plain names before they reach a statement.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/Row.h"

namespace tavernix::store {

class Database;

// Replaces MEMORY.<memoryTable> with a copy of main.<source> of `db`.
void CopyToMemoryTable(Database& db, const std::string& source, const std::string& memoryTable);
// Every row of a memory table in the order the SQL text inserted them.
ResultSet MemoryTableRows(Database& db, const std::string& memoryTable);
// Every employee, by number (the maps that list the employee file itself).
ResultSet EmployeesByNumber(Database& company);
// Every row of a table ("func", "MEMORY.CS98") as stored.
ResultSet WholeTable(Database& db, const std::string& table);
// The company's row of the common database's company list (no rows when unknown).
ResultSet CompanyRow(Database& common, const std::string& companyCode);
// One field of the row of `table` whose CODI is `code`; nothing when there is no such row.
std::optional<std::string> FieldByCode(Database& db, const std::string& table, const std::string& field,
                                       std::int64_t code);

// What the salary transfer file needs of the payer and the payees.
struct AccountHolder {
    std::string name;
    std::string taxNumber; // the company's only
    std::string iban;
    std::string bic;
};
// The company's name and taxpayer number (empty when the company is unknown).
AccountHolder CompanyHolder(Database& common, const std::string& companyCode);
// The account of a payment method (empty when the method is unknown).
AccountHolder PaymentMethodAccount(Database& company, std::int64_t method);
// An employee's name and account, for each number asked, in that order (empty fields for a
// number that is not in the file).
std::vector<AccountHolder> EmployeeAccounts(Database& company, const std::vector<std::int64_t>& employees);

// Takes the next number of the company's salary transfer files and records the file under
// it: `messageId` makes the message identifier from that number. Numbers never repeat, even
// for files made in the same second or on two stations, since the insert takes the next
// number under the file's write lock. Returns the identifier recorded.
std::string RecordSalaryTransferMessage(Database& company, const std::string& processingIso, std::int64_t method,
                                        const std::string& createdAt,
                                        const std::function<std::string(std::int64_t)>& messageId);

} // namespace tavernix::store
