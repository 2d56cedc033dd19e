#pragma once
// The windows one part of the program opens through the main window without knowing the part
// that builds them. A window is named by its id, never by a caption or a written name, so
// that changing what a window or a button says never changes which window opens.

namespace tavernix {

enum class WindowId {
    None, // a command that opens no window
    // Companies and employees.
    NewCompany,
    Company,
    DeleteCompany,
    NewEmployee,
    Employee,
    DeleteEmployee,
    // The reference-table pages: one editor and one deletion per page (the request's page).
    TableEditor,
    TableDelete,
    ItemGroupEditor,
    // Processing.
    AutomaticProcessing,
    SpecialProcessing,
    ManualProcessing,
    Runs,
    BatchProcessing,
    // Payslips and maps.
    Payslips,
    EmployeePayslip,
    MapMargins,
    PayrollSheet,
    AccountingMap,
    TaxSettlementMap,
    BankTransfers,
    UnionMap,
    MonthlyChangesMap,
    MonthlyTotals,
    HolidayMap,
    AllowancesAndAbsencesMap,
    EmployeeSheets,
    Surcharge2013,
    // Declarations.
    SocialSecurityMap,
    SocialSecurityDeclaration,
    Dmr,
    InsuranceMap,
    StaffTables,
    AnnualIncomeRecalculate,
    AnnualIncomeClear,
    AnnualIncomeView,
    CollectiveDeclaration,
    IndividualDeclaration,
    // Utilities.
    Backups,
    Maintenance,
    Settings,
    RemoteSupport,
};

// The windows registered once per page; the others are one window whatever the page.
constexpr bool IsPageWindow(WindowId id) {
    return id == WindowId::TableEditor || id == WindowId::TableDelete;
}

// The written id of a window ("FolhaVencimentos"), as the documentation and the command table
// name it; the table windows add their page number ("Editor3"). Never used to dispatch.
const char* WindowName(WindowId id);

} // namespace tavernix
