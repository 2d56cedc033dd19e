#include "reports/ReportFramework.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "base/Helpers.h"
#include "base/Identity.h"
#include "store/Database.h"
#include "store/MemoryTables.h"

namespace tavernix::reports {

std::string PeriodText(const Date& start, const Date& end) {
    if (start == end) return "Valores Processados em " + start.toDisplay();
    return "Valores Processados entre " + start.toDisplay() + " e " + end.toDisplay();
}

std::string StyleSheetFile(int style) {
    switch (style) {
    case 0:
    case 1:
        return "Reports/Styles/Estilo Azul.fs3";
    case 2:
        return "Reports/Styles/Estilo Cinzento.fs3";
    case 3:
        return "Reports/Styles/Estilo Mono.fs3";
    case 4:
        return "Reports/Styles/Estilo Vivo.fs3";
    default:
        return {};
    }
}

int CheckedStyleTag(int style) {
    return (style >= 2 && style <= 4) ? style : 1;
}

std::string StyleCaption(int tag) {
    switch (tag) {
    case 1:
        return "Estilo Azul (normal)";
    case 2:
        return "Estilo Cinzento";
    case 3:
        return "Estilo Monocromático";
    case 4:
        return "Estilo Cores Vivas";
    default:
        return {};
    }
}

std::string ReportVariable::expression() const {
    if (!isText) return value;
    std::string quoted = "'";
    for (char c : value) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

std::string MonthName(int month) {
    static const char* const names[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    return (month >= 1 && month <= 12) ? names[month - 1] : std::string{};
}

std::vector<ReportVariable> ProgramVariables(const std::string& userFolder, const std::string& systemFolder,
                                             const Date& workDate, int reportStyle, const CompanyIdentity& company,
                                             const Date& processingDate) {
    return {
        {" Variaveis do Programa", "", true},
        {"Pasta do utilizador", userFolder, true},
        {"Pasta do sistema", systemFolder, true},
        {"Data de Trabalho", workDate.toDisplay(), true},
        {"Estilo do Mapa", std::to_string(reportStyle), false},
        {" Firma", "", true},
        {"FirmaNome", company.name, true},
        {"FirmaNumero", company.number, true},
        {"FirmaContrib", company.taxNumber, true},
        {"DataTrab", workDate.toDisplay(), true},
        {"DataProc", processingDate.toDisplay(), true},
        {"MesProc", processingDate.isNull() ? std::string{} : MonthName(processingDate.month()), true},
    };
}

std::vector<ReportVariable> ProgramVariables(const ProgramIdentity& id, const CompanyIdentity& company,
                                             const Date& processingDate) {
    return ProgramVariables(id.UserDataPath().string(), id.SystemFolder.string(), id.WorkDate, id.ReportStyle, company,
                            processingDate);
}

std::string PayslipTemplateName(int format, int paper) {
    if (format < 0 || format > 2) format = 0;
    return fmt::format("Recibos_{}_{}.FR3", format + 1, paper == 1 ? "A5" : "A4");
}

int ProposedFirstPayslipNumber(const Date& processingDate) {
    if (processingDate.isNull() || !processingDate.isValid()) return 1;
    return (processingDate.year() % 100) * 1000000 + processingDate.month() * 10000 + 1;
}

std::vector<ReportVariable> PayslipVariables(const Date& processingDate) {
    const Date first = FirstDayOfMonth(processingDate);
    const Date last = LastDayOfMonth(processingDate);
    return {
        {" Recibos", "", true},
        {"Data Inicio", first.toDisplay(), true},
        {"Data Fim", last.toDisplay(), true},
        {"Valores Em", PeriodText(first, last), true},
        {"Angola", "False", false},
    };
}

void ReleaseMapData(store::Database& db) {
    store::ReleaseScratchTables(db);
}

MapDeveloperOptions& DeveloperOptions() {
    static MapDeveloperOptions options;
    return options;
}

namespace {

bool ReadWhole(const std::filesystem::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace

PrepareOutcome PrepareMap(const std::filesystem::path& systemFolder, const std::string& templateName, bool doublePass,
                          int reportStyle, std::vector<ReportVariable> variables, PreparedMap& out,
                          const MapDeveloperOptions& options) {
    if (options.showResults) return PrepareOutcome::ShowResults;
    out = {};
    out.templateName = templateName;
    out.templateFile = ReportFile(systemFolder, templateName);
    if (!ReadWhole(out.templateFile, out.templateText) && !options.editMap) return PrepareOutcome::Nothing;
    out.doublePass = doublePass;
    if (const std::string sheet = StyleSheetFile(reportStyle); !sheet.empty())
        ReadWhole(systemFolder / sheet, out.styleSheet);
    out.variables = std::move(variables);
    return PrepareOutcome::Ready;
}

std::filesystem::path ReportFile(const std::filesystem::path& systemFolder, const std::string& templateName) {
    return systemFolder / "Reports" / templateName;
}

} // namespace tavernix::reports
