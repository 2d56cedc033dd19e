#include "shell/Commands.h"

#include <algorithm>

#include "base/Settings.h"

namespace tavernix::shell {
namespace {

using A = CommandAction;
using C = Command;
using P = Page;

CommandInfo page(Command command, const char* caption, Page p) {
    CommandInfo c;
    c.command = command;
    c.caption = caption;
    c.action = A::Page;
    c.page = p;
    return c;
}

CommandInfo window(Command command, const char* caption, WindowId id, const char* title = " ",
                   std::optional<Page> thenPage = std::nullopt) {
    CommandInfo c;
    c.command = command;
    c.caption = caption;
    c.action = A::Window;
    c.window = id;
    c.title = title;
    c.thenPage = thenPage;
    return c;
}

CommandInfo act(Command command, const char* caption, A action) {
    CommandInfo c;
    c.command = command;
    c.caption = caption;
    c.action = action;
    return c;
}

CommandInfo redirect(Command command, const char* caption, Command target) {
    CommandInfo c = act(command, caption, A::Redirect);
    c.target = target;
    return c;
}

CommandInfo help(Command command, const char* caption, HelpEntry entry) {
    CommandInfo c = act(command, caption, A::Help);
    c.help = entry;
    return c;
}

CommandInfo web(Command command, const char* caption, const char* key) {
    CommandInfo c;
    c.command = command;
    c.caption = caption;
    c.action = A::Web;
    c.webKey = key;
    return c;
}

std::vector<CommandInfo> buildCommands() {
    std::vector<CommandInfo> t = {
        page(C::Companies, "Gestão de firmas", P::Companies),
        page(C::Employees, "Ficheiro de &Funcionários", P::Employees),
        page(C::AllowancesAndAbsences, "Abonos e Faltas", P::AllowancesAndAbsences),
        page(C::Professions, "Profissões", P::Professions),
        page(C::JobSituations, "Situações na profissão", P::JobSituations),
        page(C::Qualifications, "Habilitações literárias", P::Qualifications),
        page(C::Unions, "Sindicatos", P::Unions),
        page(C::LabourAgreements, "Inst. Regul. Trabalho", P::LabourAgreements),
        page(C::TaxTable, "IRS", P::TaxTable),
        page(C::Categories, "Categorias", P::Categories),
        page(C::CostCentres, "Centros de custo", P::CostCentres),
        page(C::SocialSecurityCentres, "Centros de Seg. Social", P::SocialSecurityCentres),
        page(C::Contracts, "Contratos", P::Contracts),
        page(C::Establishments, "Estabelecimentos", P::Establishments),
        page(C::PaymentMethods, "Formas de pagamento", P::PaymentMethods),
        page(C::Regimes, "Regimes", P::Regimes),
        page(C::Insurers, "Seguros", P::Insurers),
        page(C::ItemGroups, "Grupos de Abonos e Faltas", P::ItemGroups),
        page(C::ProcessNormal, "Processamento normal", P::Processing),
        page(C::AnnualIncome, "Declaração anual de rendimentos", P::AnnualIncome),
        window(C::PayrollSheet, "Folha de vencimentos", WindowId::PayrollSheet),
        window(C::AccountingMap, "Mapa para a contabilidade", WindowId::AccountingMap),
        window(C::SocialSecurityMap, "Mapa para a segurança social", WindowId::SocialSecurityMap),
        window(C::TaxSettlementMap, "Mapa de liquidação do IRS e sobretaxa", WindowId::TaxSettlementMap),
        window(C::BankTransfers, "Transferências bancárias", WindowId::BankTransfers),
        window(C::UnionMap, "Mapa para o sindicato", WindowId::UnionMap),
        window(C::MonthlyChangesMap, "Mapa de alterações mensais", WindowId::MonthlyChangesMap),
        window(C::StaffTables, "Quadros de pessoal", WindowId::StaffTables),
        window(C::MonthlyTotals, "Acumulados mensais", WindowId::MonthlyTotals),
        window(C::InsuranceMap, "Mapa para o seguro", WindowId::InsuranceMap),
        window(C::HolidayMap, "Mapa de férias", WindowId::HolidayMap),
        window(C::AllowancesAndAbsencesMap, "Mapa de abonos e faltas", WindowId::AllowancesAndAbsencesMap),
        window(C::Payslips, "Emitir recibos", WindowId::Payslips),
        window(C::EmployeeSheets, "Fichas dos funcionários", WindowId::EmployeeSheets),
        window(C::Surcharge2013, "Sobretaxa 3,5% 2013", WindowId::Surcharge2013),
        window(C::ProcessSpecial, "Processamento especial", WindowId::SpecialProcessing, " ", P::Processing),
        window(C::BatchProcessing, "Processamento em lote", WindowId::BatchProcessing),
        window(C::Dmr, "Declaração mensal de remunerações", WindowId::Dmr),
        window(C::SocialSecurityDeclaration, "Declaração à Segurança Social", WindowId::SocialSecurityDeclaration),
        window(C::Backups, "Copias de segurança", WindowId::Backups, "Seguranças"),
        window(C::Maintenance, "Manutenção de ficheiros", WindowId::Maintenance, "Manutenção"),
        window(C::Settings, "Configurar programa", WindowId::Settings, "Configuração"),
        act(C::ToggleSideMenu, "Menu Lateral", A::ToggleSideMenu),
        act(C::ToggleTitleTabs, "Barra de titulos", A::ToggleTitleTabs),
        act(C::ToggleToolbars, "Barras de ferramentas", A::ToggleToolbars),
        act(C::ResetView, "VISUALIZAR - Repor opções por defeito", A::ResetView),
        redirect(C::ChangeUserFromMenu, "Mudar de Utilizador", C::ChangeUser),
        page(C::AccessKeys, "Configurar chaves de acesso", P::Users),
        help(C::Instructions, "Instruções do programa", HelpEntry::Instructions),
        act(C::CheckForUpdate, "Procurar actualização", A::Update),
        window(C::RemoteSupport, "Suporte remoto on-line", WindowId::RemoteSupport),
        web(C::InstructionsOnline, "Instruções ON-LINE", "Instruções on-line"),
        web(C::InstructionsPdf, "Instruções em formato PDF", "Instruções em PDF"),
        web(C::ProgramWebPage, "Página do Tavernix", "Página do programa"),
        web(C::TaxPortal, "Portal das Finanças", "Portal das Finanças"),
        web(C::SocialSecurityPortal, "Segurança Social", "Segurança Social"),
        web(C::SupportAndErrors, "Suporte e erros", "Suporte e erros"),
        redirect(C::AboutFromMenu, "Acerca do Tavernix ...", C::About),
        act(C::About, "Versão", A::About),
        act(C::SideMenuOnce, "Menu lateral", A::SideMenuOnce),
        act(C::FullScreen, "Ecrã inteiro", A::FullScreen),
        act(C::ChangeUser, "Utilizador", A::ChangeUser),
        act(C::ChangeWorkDate, "Data de Trabalho", A::ChangeWorkDate),
        act(C::Calculator, "Calculadora", A::Calculator),
        act(C::Exit, "Sair do programa", A::Exit),
    };
    for (const auto& section : SideMenu())
        for (const auto& group : section.groups)
            t.push_back(act(group.command, group.caption, A::SideGroup));
    std::sort(t.begin(), t.end(), [](const CommandInfo& a, const CommandInfo& b) { return a.command < b.command; });
    return t;
}

} // namespace

const std::vector<CommandInfo>& AllCommands() {
    static const std::vector<CommandInfo> table = buildCommands();
    return table;
}

const CommandInfo* FindCommand(Command command) {
    const auto& t = AllCommands();
    auto it = std::lower_bound(t.begin(), t.end(), command,
                               [](const CommandInfo& c, Command wanted) { return c.command < wanted; });
    return it != t.end() && it->command == command ? &*it : nullptr;
}

std::string UnavailableText() {
    return "Opção não disponível";
}
std::string UnavailableTitle(Command command) {
    return "Opcao: " + std::to_string(CommandNumber(command));
}

const std::vector<SideSection>& SideMenu() {
    static const std::vector<SideSection> menu = {
        {"Menu Principal",
         {{C::SideGeneral,
           "Geral",
           {{"&1. Gestão de firmas", C::Companies},
            {"&2. Processamentos", C::ProcessNormal},
            {"&3. Ficheiro de funcionários", C::Employees},
            {"&4. Emissão de recibos", C::Payslips, "Recibos"}}},
          {C::SideMostUsedTables,
           "Tabelas mais usadas",
           {{"&5. Abonos e Faltas", C::AllowancesAndAbsences},
            {"&6. Categorias *", C::Categories},
            {"&7. Habilitações literárias", C::Qualifications},
            {"&8. Profissões", C::Professions}}},
          {C::SideCopiesAndMaintenance,
           "Cópias e Manutenção",
           {{"Cópias de Segurança", C::Backups}, {"Manutenção de ficheiros", C::Maintenance}}}}},
        {"Tabelas",
         {{C::SideCommonTables,
           "Tabelas comuns",
           {{"Abonos e Faltas", C::AllowancesAndAbsences},
            {"Habilitações literárias", C::Qualifications},
            {"Instrumentos Regul. Trabalho", C::LabourAgreements},
            {"IRS", C::TaxTable},
            {"Profissões", C::Professions},
            {"Sindicatos", C::Unions},
            {"Situações na profissão", C::JobSituations}}},
          {C::SideCompanyTables,
           "Tabelas específicas",
           {{"Categorias", C::Categories},
            {"Centros de custo", C::CostCentres},
            {"Centros de Segurança Social", C::SocialSecurityCentres},
            {"Contratos", C::Contracts},
            {"Estabelecimentos", C::Establishments},
            {"Formas de pagamento", C::PaymentMethods},
            {"Regimes", C::Regimes},
            {"Seguros", C::Insurers}}},
          {C::SideSpecialTables, "Tabelas especiais", {{"Grupos de Abonos e Faltas", C::ItemGroups}}}}},
        {"Mapas",
         {{C::SideMainMaps,
           "Mapas principais",
           {{"Dec. mensal de remunerações", C::Dmr},
            {"Mapa para a segurança social", C::SocialSecurityMap},
            {"Declaração à Segurança Social", C::SocialSecurityDeclaration},
            {"Liquidação do IRS / Sobretaxa", C::TaxSettlementMap},
            {"Folha de vencimentos", C::PayrollSheet},
            {"Mapa para a contabilidade", C::AccountingMap},
            {"Transferências bancárias", C::BankTransfers}}},
          {C::SideTotalsAndChanges,
           "Acumulados e alterações",
           {{"Acumulados mensais", C::MonthlyTotals},
            {"Mapa de abonos e faltas", C::AllowancesAndAbsencesMap},
            {"Mapa de alterações mensais", C::MonthlyChangesMap}}},
          {C::SideYearly,
           "Anuais",
           {{"Declaração anual rendimentos", C::AnnualIncome},
            {"Mapa de férias", C::HolidayMap},
            {"Quadros de pessoal", C::StaffTables}}},
          {C::SideOtherMaps,
           "Outros mapas",
           {{"Mapa para o seguro", C::InsuranceMap},
            {"Mapa para o sindicato", C::UnionMap},
            {"Fichas dos funcionários", C::EmployeeSheets}}}}},
        {"Utilidades",
         {{C::SideUtilitiesCopies,
           "Cópias e Manutenção",
           {{"&1. Cópias de Segurança", C::Backups}, {"&2. Manutenção de ficheiros", C::Maintenance}}},
          {C::SideAccessControl,
           "Controle de Acessos",
           {{"&3. Mudar Data de Trabalho", C::ChangeWorkDate},
            {"&4. Mudar de Utilizador", C::ChangeUser},
            {"&5. Chaves de Acesso", C::AccessKeys}}}}},
    };
    return menu;
}

const SideGroup* FindSideGroup(Command group) {
    for (const auto& s : SideMenu())
        for (const auto& g : s.groups)
            if (g.command == group) return &g;
    return nullptr;
}

const std::vector<PageButton>& PageButtons(Page page) {
    using PA = PageAction;
    static const std::vector<PageButton> companies = {{PA::SelectCompany, "&Seleccionar"},
                                                      {PA::EditCompany, "&Editar / Ver"},
                                                      {PA::NewCompany, "&Nova Firma"},
                                                      {PA::DeleteCompany, "Apagar Firma"},
                                                      {PA::PrintList, "&Imprimir"}};
    static const std::vector<PageButton> employees = {{PA::EditEmployee, "&Editar / Ver"},
                                                      {PA::NewEmployee, "&Novo Funcionário"},
                                                      {PA::DeleteEmployee, "Apagar  Funcionário"},
                                                      {PA::EmployeeSheets, "Imprimir"}};
    static const std::vector<PageButton> processing = {{PA::AutomaticProcessing, "Processamento Automatico"},
                                                       {PA::ManualProcessing, "Processamento Manual"},
                                                       {PA::Runs, "Processamentos efectuados"},
                                                       {PA::EmployeeRecord, "Ficha do Funcionário"},
                                                       {PA::ProcessingHelp, "Ajuda"}};
    static const std::vector<PageButton> annualIncome = {
        {PA::ViewAnnualIncome, "&Ver / Editar"},      {PA::ClearAnnualIncome, "Limpar"},
        {PA::RecalculateAnnualIncome, "&Recalcular"}, {PA::IndividualDeclaration, "Individual"},
        {PA::CollectiveDeclaration, "Colectiva"},     {PA::AnnualIncomeHelp, "Ajuda"}};
    static const std::vector<PageButton> table = {
        {PA::InsertRow, "&Inserir"}, {PA::EditRow, "&Editar"}, {PA::DeleteRow, "Apagar"}, {PA::PrintList, "Imprimir"}};
    static const std::vector<PageButton> none;
    switch (page) {
    case Page::Blank:
    case Page::SignIn:
        return none;
    case Page::Companies:
        return companies;
    case Page::Employees:
        return employees;
    case Page::Processing:
        return processing;
    case Page::AnnualIncome:
        return annualIncome;
    default:
        return table;
    }
}

std::optional<PageAction> RowAction(Page page) {
    switch (page) {
    case Page::Companies:
        return PageAction::SelectCompany;
    case Page::Employees:
        return PageAction::EditEmployee;
    case Page::Processing:
        return PageAction::ManualProcessing;
    case Page::AnnualIncome:
        return PageAction::ViewAnnualIncome;
    default:
        return IsTablePage(page) ? std::optional(PageAction::EditRow) : std::nullopt;
    }
}

const PageInfo& PageInfoOf(Page page) {
    static const PageInfo pages[kPageCount] = {
        {P::Blank, "", "", "", "", "", "", 6, 6, ""},
        {P::Companies, "Gestão de Firmas", "firm", "", "", "", "Lista de Firmas", 3, 2, "Firmas"},
        {P::Employees, "Ficheiro de Funcionários", "func", "", "", "", "Lista de Funcionários", 3, 2, "Funcionários "},
        {P::AllowancesAndAbsences, "Tabela de Abonos e Faltas", "abon", "CODI", "DESC", "", "", 4, 4, "Registos "},
        {P::Professions, "Tabela de Profissões", "prof", "CODI", "DESC", "", "", 6, 6, "Registos "},
        {P::JobSituations, "Tabela de Situações na Profissão", "situ", "CODI", "DESC", "", "", 6, 6, "Registos "},
        {P::Qualifications, "Tabela de Habilitações Literárias", "habi", "CODI", "DESC", "", "", 6, 6, "Registos "},
        {P::Unions, "Tabela de Sindicatos", "sind", "CODI", "DESC", "LOCK", "", 6, 6, "Registos "},
        {P::LabourAgreements, "Tabela de Instrumentos de Regulamentação do Trabalho", "irt", "CODI", "DESC", "",
         "Tabela de Inst. Regulamentação do Trabalho", 3, 3, "Registos "},
        {P::TaxTable, "Tabela de IRS", "irs", "CODI", "", "", "", 3, 2, "Registos "},
        {P::Categories, "Tabela de Categorias", "cate", "CODI", "DESC", "", "", 5, 4, "Registos "},
        {P::CostCentres, "Tabela de Centros de Custo", "cust", "CODI", "DESC", "", "", 5, 4, "Registos "},
        {P::SocialSecurityCentres, "Tabela de Centros Regionais de Segurança Social", "crss", "CODI", "DESC", "",
         "Tabela de C. R. S. S.", 3, 2, "Registos "},
        {P::Contracts, "Tabela de Contratos", "cont", "CODI", "DESC", "", "", 6, 6, "Registos "},
        {P::Establishments, "Tabela de Estabelecimentos", "esta", "CODI", "NOME", "", "", 3, 2, "Registos "},
        {P::PaymentMethods, "Tabela de Meios de Pagamento", "paga", "CODI", "DESC", "LOCK", "", 3, 2, "Registos "},
        {P::Regimes, "Tabela de Regimes", "regi", "CODI", "DESC", "", "", 3, 2, "Registos "},
        {P::Insurers, "Tabela de Seguros", "segu", "CODI", "DESC", "LOCK", "", 3, 2, "Registos "},
        {P::ItemGroups, "Tabela de Grupos de Abonos e Descontos", "grup", "CODI", "DESC", "", "", 5, 4, "Registos "},
        {P::Users, "Tabela de Utilizadores", "Utilizadores", "", "", "Lock", "", 7, 6, "Registos "},
        {P::Processing, "Processamentos", "func", "", "", "", "", 6, 6, " Funcionários Activos "},
        {P::AnnualIncome, "Declaração Anual de Rendimentos (Ficheiro)", "func", "CODI", "NOME", "",
         "Ficheiro de Rendimentos (Funcionários)", 6, 6, " Funcionários"},
        {P::SignIn, "Inicio de Sessão", "", "", "", "", "", 6, 6, ""},
    };
    return pages[PageNumber(PageAt(PageNumber(page)))];
}

std::string IncomeTaxPageTitle(bool irs2023T2, int irsZone) {
    if (!irs2023T2) return "Tabela de IRS";
    return irsZone == 1 ? "Tabela de IRS dos Açores (2º trimestre de 2023)"
                        : "Tabela de IRS do Continente (2º trimestre de 2023)";
}

std::string IncomeTaxPageTable(bool irs2023T2, int irsZone) {
    if (!irs2023T2) return "irs";
    return irsZone == 1 ? "IRS_A_2023-V2" : "IRS_2023-V2";
}

std::string FooterText(Page page, long long count) {
    // The masks are "###0 'text'": the number without grouping, a blank, the literal.
    return std::to_string(count) + " " + PageInfoOf(page).footer;
}

const std::vector<ThemeInfo>& Themes() {
    static const std::vector<ThemeInfo> themes = {
        {13, "Drumlin (normal)", false},
        {5, "Leopardo", false},
        {9, "Office 2007 Azul", false},
        {11, "Office 2007 Prata", false},
        {10, "Office 2007 Preto", false},
        {8, "Office 2003", false},
        {4, "Areia", false},
        {0, "Aluminio", false},
        {6, "Cinzento Claro", false},
        {99, "Desactivar Temas", false},
        {1, "Athen", true},
        {2, "Dream", true},
        {3, "Eos", true},
        {12, "Vista Blue", true},
        {7, "Office XP", true},
    };
    return themes;
}

int NormalizeTheme(int number) {
    return number > kNoTheme || number < 0 ? kDefaultTheme : number;
}

std::pair<int, int> MinimumWindowSize(bool showSideMenu, bool showToolbars) {
    return {showSideMenu ? 990 : 796, showToolbars ? 700 : 655};
}

std::string HelpTopicFor(HelpEntry entry) {
    switch (entry) {
    case HelpEntry::ProcessingPage:
        return "Processamento_Normal";
    case HelpEntry::AnnualIncomePage:
        return "Declaracao_Anual_de_Rendimento";
    case HelpEntry::SignInPage:
        return "Entrar_no_programa";
    case HelpEntry::StaffTablesWindow:
        return "Quadros_de_Pessoal";
    case HelpEntry::Instructions:
        break;
    }
    return "Apresentacao";
}

const std::vector<std::string>& HelpTopics() {
    static const std::vector<std::string> topics = {"Apresentacao", "Processamento_Normal",
                                                    "Declaracao_Anual_de_Rendimento", "Entrar_no_programa",
                                                    "Quadros_de_Pessoal"};
    return topics;
}

const std::vector<WebAddress>& WebAddresses() {
    static const std::vector<WebAddress> addresses = {
        {"Instruções on-line", "https://www.tavernix.pt/instrucoes/"},
        {"Instruções em PDF", "https://www.tavernix.pt/instrucoes/Tavernix.pdf"},
        {"Página do programa", "https://www.tavernix.pt/"},
        {"Portal das Finanças", "https://www.portaldasfinancas.gov.pt/"},
        {"Segurança Social", "https://www.seg-social.pt/"},
        {"Suporte e erros", "https://www.tavernix.pt/contactos/"},
        {"Actualizações", "https://www.tavernix.pt/update/"},
        {"Suporte remoto", "https://www.tavernix.pt/suporte/"},
    };
    return addresses;
}

std::string WebAddressFor(Settings& settings, const std::string& key) {
    for (const auto& a : WebAddresses()) {
        if (key != a.key) continue;
        const std::string padded = Settings::PadKey(a.key);
        if (!settings.keyExists(SecEnderecos, padded)) settings.writeString(SecEnderecos, padded, a.defaultUrl);
        return settings.readString(SecEnderecos, padded, a.defaultUrl);
    }
    return {};
}

} // namespace tavernix::shell
