#pragma once
// What the Social Security's contributory model reads and keeps: the items' Social Security
// nature, the workers' bond (number, admission, termination, regime), the month the employer
// joined the new model, and the record of what was communicated, by whom and when.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Date.h"

namespace tavernix::store {

class Database;

struct ContributionItem {
    int code = 0;
    std::string description;
    int group = 0;
    char type = 'A';
    int valueForm = 1;     // V_FORM: 2 a day of pay, 4 an hour of pay
    bool subject = false;  // SEGS: subject to Social Security
    int nature = 0;        // C_NATU
    bool twelfths = false; // DUOD
};
std::map<int, ContributionItem> LoadContributionItems(Database& common);

struct ContributionWorker {
    int number = 0;
    std::string name;
    std::string niss;
    double salary = 0; // VENC
    Date admission, termination;
    bool active = true;
    int regime = 0;
};
// Every worker of the company, in number order.
std::vector<ContributionWorker> LoadContributionWorkers(Database& company);

struct EmployerSocialSecurity {
    std::string niss;               // the head office's NCONTRIB
    std::optional<Date> modelSince; // SCC_DESDE
};
EmployerSocialSecurity LoadEmployerSocialSecurity(Database& company);
// The company's name and taxpayer number (firm).
std::pair<std::string, std::string> LoadCompanyNameAndNif(Database& common, const std::string& code);
// Records (or clears) the month the employer joined the new model on the head office.
void SaveContributoryModelStart(Database& company, std::optional<Date> since);

// Distinct workers with earning or deduction lines dated from..to.
int CountWorkersWithLines(Database& company, const Date& from, const Date& to);
// The latest run date before `before`, if any.
std::optional<Date> LastRunDateBefore(Database& company, const Date& before);

struct CommunicationRecord {
    int employee = 0;
    char kind = 'R'; // R permanent pay, A admission, C termination
    Date month;      // first day of the month it belongs to
    Date factDate;
    double value = 0;
    double previous = 0;
    Date deadline;
    std::string communicatedAt; // "yyyy-mm-dd hh:mm:ss"
    std::string communicatedBy;
};
// The records of one month, or of every month when none is given, by employee, month, kind.
std::vector<CommunicationRecord> LoadCommunications(Database& company, std::optional<Date> month = {});
// Inserts or replaces the record of (employee, kind, month).
void SaveCommunication(Database& company, const CommunicationRecord& record);

} // namespace tavernix::store
