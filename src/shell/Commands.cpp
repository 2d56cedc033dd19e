#include "shell/Commands.h"

#include <algorithm>

#include "base/Settings.h"

namespace tavernix::shell {
namespace {

using A = CommandAction;

CommandInfo page(int number, const char* caption, int p) {
    CommandInfo c;
    c.number = number;
    c.caption = caption;
    c.action = A::Page;
    c.page = p;
    return c;
}

CommandInfo window(int number, const char* caption, const char* id, const char* title = " ", int thenPage = -1) {
    CommandInfo c;
    c.number = number;
    c.caption = caption;
    c.action = A::Window;
    c.window = id;
    c.title = title;
    c.thenPage = thenPage;
    return c;
}

CommandInfo act(int number, const char* caption, A action, int target = 0) {
    CommandInfo c;
    c.number = number;
    c.caption = caption;
    c.action = action;
    c.target = target;
    return c;
}

CommandInfo web(int number, const char* caption, const char* key) {
    CommandInfo c;
    c.number = number;
    c.caption = caption;
    c.action = A::Web;
    c.webKey = key;
    return c;
}

std::vector<CommandInfo> buildCommands() {
    std::vector<CommandInfo> t = {
        page(101, "Gestão de firmas", 1),
        page(102, "Ficheiro de &Funcionários", 2),
        page(103, "Abonos e Faltas", 3),
        page(104, "Profissões", 4),
        page(105, "Situações na profissão", 5),
        page(106, "Habilitações literárias", 6),
        page(107, "Sindicatos", 7),
        page(108, "Inst. Regul. Trabalho", 8),
        page(109, "IRS", 9),
        page(110, "Categorias", 10),
        page(111, "Centros de custo", 11),
        page(112, "Centros de Seg. Social", 12),
        page(113, "Contratos", 13),
        page(114, "Estabelecimentos", 14),
        page(115, "Formas de pagamento", 15),
        page(116, "Regimes", 16),
        page(117, "Seguros", 17),
        page(118, "Grupos de Abonos e Faltas", 18),
        page(120, "Processamento normal", 20),
        page(121, "Declaração anual de rendimentos", 21),
        window(301, "Folha de vencimentos", "FolhaVencimentos"),
        window(302, "Mapa para a contabilidade", "MapaContabilidade"),
        window(303, "Mapa para a segurança social", "MapaSegSocial"),
        window(304, "Mapa de liquidação do IRS e sobretaxa", "MapaLiquidacaoIRS"),
        window(305, "Transferências bancárias", "TransferenciasBancarias"),
        window(306, "Mapa para o sindicato", "MapaSindicato"),
        window(308, "Mapa de alterações mensais", "MapaAlteracoes"),
        window(309, "Quadros de pessoal", "QuadrosPessoal"),
        window(310, "Acumulados mensais", "AcumuladosMensais"),
        window(311, "Mapa para o seguro", "MapaSeguro"),
        window(312, "Mapa de férias", "MapaFerias"),
        window(313, "Mapa de abonos e faltas", "MapaAbonosFaltas"),
        window(350, "Emitir recibos", "Recibos"),
        window(360, "Fichas dos funcionários", "FichasFuncionarios"),
        window(370, "Sobretaxa 3,5% 2013", "Sobretaxa2013"),
        window(380, "Processamento especial", "ProcessamentoEspecial", " ", 20),
        window(390, "Declaração mensal de remunerações", "DMR"),
        window(510, "Copias de segurança", "Segurancas", "Seguranças"),
        window(520, "Manutenção de ficheiros", "Manutencao", "Manutenção"),
        window(530, "Configurar programa", "Configurar", "Configuração"),
        act(541, "Menu Lateral", A::ToggleSideMenu),
        act(542, "Barra de titulos", A::ToggleTitleTabs),
        act(543, "Barras de ferramentas", A::ToggleToolbars),
        act(549, "VISUALIZAR - Repor opções por defeito", A::ResetView),
        act(560, "Mudar de Utilizador", A::Redirect, 2198),
        page(570, "Configurar chaves de acesso", 19),
        act(610, "Instruções do programa", A::Help, 610),
        act(620, "Procurar actualização", A::Update),
        window(630, "Suporte remoto on-line", "SuporteRemoto"),
        web(635, "Instruções ON-LINE", "Instruções on-line"),
        web(636, "Instruções em formato PDF", "Instruções em PDF"),
        web(641, "Página do Tavernix", "Página do programa"),
        web(642, "Portal das Finanças", "Portal das Finanças"),
        web(643, "Segurança Social", "Segurança Social"),
        web(651, "Suporte e erros", "Suporte e erros"),
        act(660, "Acerca do Tavernix ...", A::Redirect, 2191),
        act(2191, "Versão", A::About),
        act(2194, "Menu lateral", A::SideMenuOnce),
        act(2197, "Ecrã inteiro", A::FullScreen),
        act(2198, "Utilizador", A::ChangeUser),
        act(2199, "Data de Trabalho", A::ChangeWorkDate),
        act(9001, "Calculadora", A::Calculator),
        act(9999, "Sair do programa", A::Exit),
    };
    for (int g : {1111, 1112, 1113, 1121, 1122, 1123, 1131, 1132, 1133, 1134, 1141, 1142})
        t.push_back(act(g, FindSideGroup(g)->caption, A::SideGroup));
    std::sort(t.begin(), t.end(), [](const CommandInfo& a, const CommandInfo& b) { return a.number < b.number; });
    return t;
}

} // namespace

const std::vector<CommandInfo>& AllCommands() {
    static const std::vector<CommandInfo> table = buildCommands();
    return table;
}

const CommandInfo* FindCommand(int number) {
    const auto& t = AllCommands();
    auto it = std::lower_bound(t.begin(), t.end(), number, [](const CommandInfo& c, int n) { return c.number < n; });
    return it != t.end() && it->number == number ? &*it : nullptr;
}

std::string UnavailableText() {
    return "Opção não disponível";
}
std::string UnavailableTitle(int number) {
    return "Opcao: " + std::to_string(number);
}

const std::vector<SideSection>& SideMenu() {
    static const std::vector<SideSection> menu = {
        {"Menu Principal",
         {{1111,
           "Geral",
           {{"&1. Gestão de firmas", 101},
            {"&2. Processamentos", 120},
            {"&3. Ficheiro de funcionários", 102},
            {"&4. Emissão de recibos", 350, "Recibos"}}},
          {1112,
           "Tabelas mais usadas",
           {{"&5. Abonos e Faltas", 103},
            {"&6. Categorias *", 110},
            {"&7. Habilitações literárias", 106},
            {"&8. Profissões", 104}}},
          {1113, "Cópias e Manutenção", {{"Cópias de Segurança", 510}, {"Manutenção de ficheiros", 520}}}}},
        {"Tabelas",
         {{1121,
           "Tabelas comuns",
           {{"Abonos e Faltas", 103},
            {"Habilitações literárias", 106},
            {"Instrumentos Regul. Trabalho", 108},
            {"IRS", 109},
            {"Profissões", 104},
            {"Sindicatos", 107},
            {"Situações na profissão", 105}}},
          {1122,
           "Tabelas específicas",
           {{"Categorias", 110},
            {"Centros de custo", 111},
            {"Centros de Segurança Social", 112},
            {"Contratos", 113},
            {"Estabelecimentos", 114},
            {"Formas de pagamento", 115},
            {"Regimes", 116},
            {"Seguros", 117}}},
          {1123, "Tabelas especiais", {{"Grupos de Abonos e Faltas", 118}}}}},
        {"Mapas",
         {{1131,
           "Mapas principais",
           {{"Dec. mensal de remunerações", 390},
            {"Mapa para a segurança social", 303},
            {"Liquidação do IRS / Sobretaxa", 304},
            {"Folha de vencimentos", 301},
            {"Mapa para a contabilidade", 302},
            {"Transferências bancárias", 305}}},
          {1132,
           "Acumulados e alterações",
           {{"Acumulados mensais", 310}, {"Mapa de abonos e faltas", 313}, {"Mapa de alterações mensais", 308}}},
          {1133,
           "Anuais",
           {{"Declaração anual rendimentos", 121}, {"Mapa de férias", 312}, {"Quadros de pessoal", 309}}},
          {1134,
           "Outros mapas",
           {{"Mapa para o seguro", 311}, {"Mapa para o sindicato", 306}, {"Fichas dos funcionários", 360}}}}},
        {"Utilidades",
         {{1141, "Cópias e Manutenção", {{"&1. Cópias de Segurança", 510}, {"&2. Manutenção de ficheiros", 520}}},
          {1142,
           "Controle de Acessos",
           {{"&3. Mudar Data de Trabalho", 2199}, {"&4. Mudar de Utilizador", 2198}, {"&5. Chaves de Acesso", 570}}}}},
    };
    return menu;
}

const SideGroup* FindSideGroup(int number) {
    for (const auto& s : SideMenu())
        for (const auto& g : s.groups)
            if (g.number == number) return &g;
    return nullptr;
}

const PageInfo& Page(int page) {
    static const PageInfo pages[kPageCount] = {
        {0, "", "", "", "", "", "", 6, 6, ""},
        {1, "Gestão de Firmas", "firm", "", "", "", "Lista de Firmas", 3, 2, "Firmas"},
        {2, "Ficheiro de Funcionários", "func", "", "", "", "Lista de Funcionários", 3, 2, "Funcionários "},
        {3, "Tabela de Abonos e Faltas", "abon", "CODI", "DESC", "", "", 4, 4, "Registos "},
        {4, "Tabela de Profissões", "prof", "CODI", "DESC", "", "", 6, 6, "Registos "},
        {5, "Tabela de Situações na Profissão", "situ", "CODI", "DESC", "", "", 6, 6, "Registos "},
        {6, "Tabela de Habilitações Literárias", "habi", "CODI", "DESC", "", "", 6, 6, "Registos "},
        {7, "Tabela de Sindicatos", "sind", "CODI", "DESC", "LOCK", "", 6, 6, "Registos "},
        {8, "Tabela de Instrumentos de Regulamentação do Trabalho", "irt", "CODI", "DESC", "",
         "Tabela de Inst. Regulamentação do Trabalho", 3, 3, "Registos "},
        {9, "Tabela de IRS", "irs", "CODI", "", "", "", 3, 2, "Registos "},
        {10, "Tabela de Categorias", "cate", "CODI", "DESC", "", "", 5, 4, "Registos "},
        {11, "Tabela de Centros de Custo", "cust", "CODI", "DESC", "", "", 5, 4, "Registos "},
        {12, "Tabela de Centros Regionais de Segurança Social", "crss", "CODI", "DESC", "", "Tabela de C. R. S. S.", 3,
         2, "Registos "},
        {13, "Tabela de Contratos", "cont", "CODI", "DESC", "", "", 6, 6, "Registos "},
        {14, "Tabela de Estabelecimentos", "esta", "CODI", "NOME", "", "", 3, 2, "Registos "},
        {15, "Tabela de Meios de Pagamento", "paga", "CODI", "DESC", "LOCK", "", 3, 2, "Registos "},
        {16, "Tabela de Regimes", "regi", "CODI", "DESC", "", "", 3, 2, "Registos "},
        {17, "Tabela de Seguros", "segu", "CODI", "DESC", "LOCK", "", 3, 2, "Registos "},
        {18, "Tabela de Grupos de Abonos e Descontos", "grup", "CODI", "DESC", "", "", 5, 4, "Registos "},
        {19, "Tabela de Utilizadores", "Utilizadores", "", "", "Lock", "", 7, 6, "Registos "},
        {20, "Processamentos", "func", "", "", "", "", 6, 6, " Funcionários Activos "},
        {21, "Declaração Anual de Rendimentos (Ficheiro)", "func", "CODI", "NOME", "",
         "Ficheiro de Rendimentos (Funcionários)", 6, 6, " Funcionários"},
        {22, "Inicio de Sessão", "", "", "", "", "", 6, 6, ""},
    };
    return pages[page >= 0 && page < kPageCount ? page : 0];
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

std::string FooterText(int page, long long count) {
    // The masks are "###0 'text'": the number without grouping, a blank, the literal.
    return std::to_string(count) + " " + Page(page).footer;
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

std::string HelpTopicFor(int number) {
    switch (number) {
    case 420:
        return "Processamento_Normal";
    case 421:
        return "Declaracao_Anual_de_Rendimento";
    case 422:
        return "Entrar_no_programa";
    case 423:
        return "Quadros_de_Pessoal";
    default:
        return "Apresentacao";
    }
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
