#pragma once
// Under the new contributory model the Social Security computes each month from the
// permanent pay it was told, so the employer must tell it, by day 10 of the next month, every
// change of a worker's permanent pay, every admission and every termination. This keeps what
// was last communicated per worker, lists after a run what the month has to communicate,
// and records who marked each one communicated and when.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "statutory/MonthDeclaration.h"

namespace tavernix::statutory {

struct Communication {
    int employee = 0;
    std::string niss, name;
    char kind = 'R';                // R permanent pay changed, A admission, C termination
    Date month;                     // first day of the month
    Date factDate;                  // admission or termination date; the month for a change of pay
    double value = 0;               // permanent pay now (0 for a termination)
    std::optional<double> previous; // last communicated (or last declared) permanent pay
    std::string previousSource;     // "comunicada em ... por ..." or "declarada em MM-AAAA"
    Date deadline;
    bool communicated = false;
    std::string communicatedAt, communicatedBy;
};

// "Alteração da remuneração permanente", "Admissão", "Cessação"
std::string CommunicationKindText(char kind);
// 'R', 'A' or 'C' from "R"/"remuneracao", "A"/"admissao", "C"/"cessacao"; 0 when unknown.
char CommunicationKindOf(const std::string& text);

// The permanent pay of each worker in the month's runs: the base pay for a whole month, the
// permanent items of the month (not those of earlier months paid now).
std::map<int, double> PermanentPayOf(const DeclarationInput& in);

struct CommunicationsInput {
    DeclarationInput month;
    // The permanent pay the Social Security last learned from a declaration: the last run
    // before the model (or before this month), for workers never communicated since.
    std::map<int, double> declaredBefore;
    Date declaredMonth;                              // the month of that run
    std::vector<store::CommunicationRecord> records; // every month's
};
std::vector<Communication> BuildCommunications(const CommunicationsInput& in);

std::vector<Communication> LoadCommunicationsOfMonth(const StatutoryContext& ctx, const std::string& company, int year,
                                                     int month);
struct SocialSecurityMonthData {
    MonthDeclaration declaration;
    std::vector<Communication> communications;
};
// The month's declaration and its communications through one opening of the company.
SocialSecurityMonthData LoadSocialSecurityMonth(const StatutoryContext& ctx, const std::string& company, int year,
                                                int month);

// Marks one of the month's communications as done by `user` now; throws UserError when the
// month has no such communication. Returns it as recorded.
Communication MarkCommunicated(const StatutoryContext& ctx, const std::string& company, int year, int month,
                               int employee, char kind, const std::string& user);

std::string CommunicationsText(const std::vector<Communication>& list, int year, int month);

} // namespace tavernix::statutory
