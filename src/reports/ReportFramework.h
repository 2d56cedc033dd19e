#pragma once
// The machinery every printed map shares, without any interface: the period caption, the
// report styles, the program variables handed to every template in their categories, the
// payslip template names and the clean-up of the scratch memory tables.

#include <filesystem>
#include <string>
#include <vector>

#include "base/Date.h"

namespace tavernix {
class ProgramIdentity;
namespace store {
class Database;
}
} // namespace tavernix

namespace tavernix::reports {

// "Valores Processados em dd-mm-yyyy" or "Valores Processados entre A e B".
std::string PeriodText(const Date& start, const Date& end);

// The style sheet file of a report style, relative to the System folder; empty for a value
// that loads none.
std::string StyleSheetFile(int style);
// The menu tag shown checked for a report style: 2, 3 or 4, else 1 (blue).
int CheckedStyleTag(int style);
// The menu caption of a style tag 1..4.
std::string StyleCaption(int tag);

// One report variable. A name beginning with a blank is a category heading.
struct ReportVariable {
    std::string name;
    std::string value;  // as the template prints it
    bool isText = true; // text values are handed as quoted expressions
    bool isCategory() const { return !name.empty() && name.front() == ' '; }
    // The value as a report expression: a single-quoted literal for text.
    std::string expression() const;
};

struct CompanyIdentity {
    std::string name;
    std::string number; // three digits
    std::string taxNumber;
};

// The program variables in their categories and order.
std::vector<ReportVariable> ProgramVariables(const ProgramIdentity& id, const CompanyIdentity& company,
                                             const Date& processingDate);
// The same, from plain values (what the identity object holds).
std::vector<ReportVariable> ProgramVariables(const std::string& userFolder, const std::string& systemFolder,
                                             const Date& workDate, int reportStyle, const CompanyIdentity& company,
                                             const Date& processingDate);

// Long Portuguese month name ("Janeiro" ...), empty outside 1..12.
std::string MonthName(int month);

// "Recibos" + "_1_"|"_2_"|"_3_" + "A4"|"A5" + ".FR3" for format 0..2 and paper 0..1.
std::string PayslipTemplateName(int format, int paper);
// yymm0001 of the processing date (June 2023: 23060001); 1 for a null date.
int ProposedFirstPayslipNumber(const Date& processingDate);

// The variables the payslip window adds after the program variables.
std::vector<ReportVariable> PayslipVariables(const Date& processingDate);

// Drops the scratch memory tables CS91..CS99; errors are ignored.
void ReleaseMapData(store::Database& db);

// The developer options of the report style menu: states of the running program, never
// stored. Checking one unchecks the other.
struct MapDeveloperOptions {
    bool editMap = false;     // "Editar Mapa": open the template instead of previewing
    bool showResults = false; // "Mostar Resultados": show the rows instead of printing
    void toggleEditMap() {
        editMap = !editMap;
        if (editMap) showResults = false;
    }
    void toggleShowResults() {
        showResults = !showResults;
        if (showResults) editMap = false;
    }
};
MapDeveloperOptions& DeveloperOptions();

// What PrepareMap leaves for ShowMap.
struct PreparedMap {
    std::string templateName;
    std::string title; // what the preview is called; the clerk never reads a template's file name
    std::filesystem::path templateFile;
    std::string templateText; // empty when only the designer will open it
    std::string styleSheet;   // CSS, empty without a style
    bool doublePass = false;
    std::vector<ReportVariable> variables;
};

enum class PrepareOutcome {
    Ready,       // show the map (preview, or the template in the editor with "Editar Mapa")
    ShowResults, // "Mostar Resultados": show the rows, print nothing
    Nothing,     // the template is missing: print nothing, say nothing
};

// Loads the template and the style sheet of the report style and sets the variables.
PrepareOutcome PrepareMap(const std::filesystem::path& systemFolder, const std::string& templateName, bool doublePass,
                          int reportStyle, std::vector<ReportVariable> variables, PreparedMap& out,
                          const MapDeveloperOptions& options = DeveloperOptions());

// Templates and style sheets live under System/Reports; a missing file is no error.
std::filesystem::path ReportFile(const std::filesystem::path& systemFolder, const std::string& templateName);

} // namespace tavernix::reports
