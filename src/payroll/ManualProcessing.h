#pragma once
// Manual processing: one employee's lines of one run held in memory while the user adds,
// corrects and deletes earning and deduction lines, overrides the IRS amount and writes the
// observation. Every change of a line recomputes the pay, so the deductions and the amount
// to receive are always current; the memory goes back to the company file, in one
// transaction, only when the user leaves the employee.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Date.h"
#include "base/UserError.h"
#include "payroll/Processing.h"

namespace tavernix {
struct MainSettings;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::payroll {

// The totals panel beside the list. Employer charges ("D") are summed but not shown.
struct ManualTotals {
    double salary = 0;   // "Vencimento :"
    double meal = 0;     // "Alimentação :"
    double other = 0;    // "Outros :"
    double earnings = 0; // "Total Abonos:"
    double socialSecurity = 0;
    double irs = 0;
    double surcharge = 0; // "Sobretaxa:"
    double unionFee = 0;
    double insurance = 0;
    double deductions = 0; // "Total Descontos:" (groups 30 to 35)
    double net = 0;        // "A Receber :"
    double employerCharges = 0;
};
ManualTotals ComputeManualTotals(const RunLines& lines);
// The lines of the totals panel, top to bottom; the window keeps them by line, never by caption.
enum class TotalsLine {
    Salary,
    Meal,
    Other,
    Earnings,
    SocialSecurity,
    Irs,
    Surcharge,
    Union,
    Insurance,
    Deductions,
    Net
};
struct TotalsPanelLine {
    TotalsLine line;
    const char* caption;
    double amount;
    bool total; // a sum, shown in bold
};
std::vector<TotalsPanelLine> ManualTotalsPanel(const ManualTotals& t);

// What the line dialog shows for an item with the quantity and unit value typed so far.
struct LineFigures {
    double quantity = 0;
    double unitValue = 0;
    double total = 0;
    bool quantityEditable = false;  // the item's quantity is entered by the user
    bool unitValueEditable = false; // the item's unit value is entered by the user
};

// A refused line, naming the dialog field the user must correct.
class LineError : public UserError {
public:
    enum class Field { Item, Quantity };
    LineError(const std::string& message, const std::string& title, Field field)
        : UserError(message, title), field_(field) {}
    Field field() const { return field_; }

private:
    Field field_;
};

// A line of the list: a memory line of type "A" or "B" and where it sits in memory.
struct ManualListLine {
    std::size_t index = 0;
    RunLine line;
    std::string description;
};

class ManualProcessing {
public:
    // `tax` must stay valid while this object lives (see OpenManualProcessing).
    ManualProcessing(Databases db, WithholdingHooks tax);
    ~ManualProcessing();

    // Loads the employee's stored lines of the date and the summary of earlier runs of the
    // month; the changed flag is cleared. Throws UserError for an unknown employee.
    void load(int employee, const Date& date);
    int employeeNumber() const { return employee_.CODI; }
    const EmployeePay& employee() const { return employee_; }
    const Date& date() const { return date_; }
    bool changed() const { return changed_; }

    const RunLines& memory() const { return lines_; }
    std::vector<ManualListLine> listLines() const;
    ManualTotals totals() const { return ComputeManualTotals(lines_); }
    const ItemTable& items() const { return items_; }
    const CompanyPay& company() const { return company_; }
    // The employee's zone's minimum wage and layoff cap on the date (UserError when missing).
    LayoffValues layoffValues() const;

    // The dialog's figures for item `code`; nullopt when the item is not in the table.
    std::optional<LineFigures> figures(int code, double quantity, double unitValue) const;
    // The line's total when the user changes the quantity or the unit value.
    static double LineTotal(double quantity, double unitValue);

    // Insert, change or delete a line, then recompute. Throws LineError with the dialog's
    // messages, leaving the memory as it was.
    std::size_t insertLine(int code, double quantity, double unitValue);
    void changeLine(std::size_t index, int code, double quantity, double unitValue);
    void deleteLine(std::size_t index);
    // The first memory line equal to a shown one on every field the list carries.
    std::optional<std::size_t> findLine(const RunLine& shown) const;

    // The IRS of this run: the total of the first group-31 line (0 when there is none).
    double currentIrs() const;
    // Puts `amount` on the IRS line without recomputing; the next change of a line
    // recomputes it. Marks the employee changed.
    void overrideIrs(double amount);

    // Writes the memory back when anything changed; true when it wrote.
    bool saveIfChanged();
    void save();
    // Empties the memory (the window closes).
    void clear();

    // The observation of the employee for the date, written at once.
    std::string observation() const;
    void setObservation(const std::string& text);

    static constexpr const char* kLineNotFoundText = "Não foi possível localizar o registo seleccionado !";
    static constexpr const char* kLineNotFoundTitle = "Erro de acesso";

private:
    RunLine buildLine(int code, double quantity, double unitValue) const;
    void recalculate();

    Databases db_;
    WithholdingHooks tax_;
    ItemTable items_;
    RegimeTable regimes_;
    CompanyPay company_;
    EmployeePay employee_;
    Date date_;
    RunLines lines_;
    std::string loadedStamp_; // the stored lines as loaded or last saved here
    bool changed_ = false;
    bool employeeChanged_ = false;
};

// Manual processing on the data module's current company with the withholding the settings
// choose, for the session's processing date.
class ManualSession {
public:
    ManualSession(store::DataModule& dm, const MainSettings& settings);
    ~ManualSession();
    ManualProcessing& operator*() { return *manual_; }
    ManualProcessing* operator->() { return manual_.get(); }

private:
    struct Tax;
    std::unique_ptr<Tax> tax_;
    std::unique_ptr<ManualProcessing> manual_;
};

// Active employees ("ACTIVO" "S" in any case) in number order: the navigator's list.
std::vector<int> ActiveEmployeeNumbers(store::Database& company);

} // namespace tavernix::payroll
