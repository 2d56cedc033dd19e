// The tables of the common database, of a company database and of the memory database.
// Column order, types, sizes, labels, defaults and index names are those the stored files
// and the SQL texts rely on; change them only together with an upgrade step.

#include "store/schema/Schema.h"

namespace tavernix::store::schema {
namespace {

using T = ColumnType;

// Terse builder for the column lists below.
struct Col {
    Column c;
    Col(std::string name, ColumnType type, int size = 0, std::string label = {}) {
        c.name = std::move(name);
        c.type = type;
        c.size = size;
        c.label = std::move(label);
    }
    Col& req() {
        c.required = true;
        return *this;
    }
    Col& range(double lo, double hi) {
        c.min = lo;
        c.max = hi;
        return *this;
    }
    Col& atMost(double hi) {
        c.max = hi;
        return *this;
    }
    Col& def(std::string v) {
        c.defaultValue = std::move(v);
        return *this;
    }
    Col& band(std::string b) {
        c.band = std::move(b);
        return *this;
    }
    Col& edit(int width) {
        c.editWidth = width;
        return *this;
    }
    // Euros with two decimals, as the windows and reports show money.
    Col& euros() {
        c.money = true;
        c.decimals = 2;
        return *this;
    }
    Col& shown(int decimals, std::string suffix = {}) {
        c.decimals = decimals;
        c.suffix = std::move(suffix);
        return *this;
    }
    Col& blankZero() {
        c.blankZero = true;
        return *this;
    }
    Col& choices(std::vector<Choice> list) {
        c.choices = std::move(list);
        return *this;
    }
    Col& whenAdded(std::string sql) {
        c.whenAdded = std::move(sql);
        return *this;
    }
    operator Column() const { return c; }
};

Col text(std::string n, int size, std::string label = {}) {
    return Col(std::move(n), T::Text, size, std::move(label));
}
Col small(std::string n, std::string label = {}) {
    return Col(std::move(n), T::SmallInt, 0, std::move(label));
}
Col integer(std::string n, std::string label = {}) {
    return Col(std::move(n), T::Integer, 0, std::move(label));
}
Col real(std::string n, std::string label = {}) {
    return Col(std::move(n), T::Float, 0, std::move(label));
}
Col date(std::string n, std::string label = {}) {
    return Col(std::move(n), T::Date, 0, std::move(label));
}
Col logical(std::string n, std::string label = {}) {
    return Col(std::move(n), T::Logical, 0, std::move(label));
}
Col memo(std::string n, std::string label = {}) {
    return Col(std::move(n), T::Memo, 0, std::move(label));
}
Col money(std::string n, std::string label = {}) {
    return Col(std::move(n), T::Currency, 0, std::move(label));
}

Index key(std::string name, std::vector<std::string> cols, bool unique = false, bool nocase = false) {
    return Index{std::move(name), std::move(cols), unique, nocase};
}

const std::vector<Choice> kYesNo = {{"S", "Sim"}, {"N", "Não"}};
const std::vector<Choice> kIrsZones = {{"0", "Continente"}, {"1", "Açores"}, {"2", "Madeira"}};
const std::vector<Choice> kLogicalYesNo = {{"1", "Sim"}, {"0", "Não"}};

// Nature codes in the order the pick lists show them.
const std::vector<Choice> kNatures = {
    {"7", "A - Ajudas de custo e transportes"},
    {"8", "B - Prémios, bónus e outros mensais"},
    {"2", "C - Comissões"},
    {"3", "D - Compensação por cessação do contrato"},
    {"5", "F - Subsídio de Férias"},
    {"13", "H - Honorários de prestação de serviços"},
    {"10", "M - Subsídios regulares mensais"},
    {"4", "N - Subsídio de Natal"},
    {"11", "O - Prémios, bónus e outros não mensais"},
    {"1", "P - Remuneração base"},
    {"14", "R - Subsídio de refeição"},
    {"15", "S - Trabalho suplementar"},
    {"16", "T - Trabalho nocturno"},
    {"6", "X - Subsídios regulares não mensais"},
    {"9", "2 - Férias pagas e não gozadas"},
    {"12", "6 - Diferenças de vencimento"},
    {"18", "I - Compensação do contrato intermitente"},
};

std::vector<Choice> Irs2023Codes() {
    const char* base[] = {"Não casado ou casado 2 titulares, sem dependentes", "Não casado, com dependentes",
                          "Casado 2 titulares, com dependentes", "Casado 1 titular, sem dependentes",
                          "Casado 1 titular, com dependentes"};
    std::vector<Choice> out;
    for (int i = 0; i < 10; ++i)
        out.push_back({std::to_string(i + 1), std::string(base[i % 5]) + (i >= 5 ? " - Deficiente" : "")});
    return out;
}

Table Irs2023Table(std::string name) {
    return Table{std::move(name),
                 {
                     small("CODI", "Código").req().range(1, 10).choices(Irs2023Codes()),
                     real("ATE", "Até").euros().atMost(kAmountLimit),
                     real("Taxa_marginal", "Taxa Marginal").shown(2, " %"),
                     real("Abate_valor", "Valor").band("Parcela a abater").euros().blankZero(),
                     real("Abate_fator1", "Fator").band("Parcela a abater|Formula").shown(-1, " x").blankZero(),
                     real("Abate_fator2", "Valor Base").band("Parcela a abater|Formula").euros().blankZero(),
                     real("Abate_dependentes", "Valor por dependente").band("Parcela a abater").euros().blankZero(),
                 },
                 {key("KEY_1", {"CODI", "ATE"}, true)}};
}

Table ControlTable() {
    return Table{"CONTROL", {text("Version", 6, "Versão"), integer("Build", "Build")}, {}};
}

std::vector<Table> MakeCommon() {
    std::vector<Table> t;
    t.push_back(Table{"firm",
                      {
                          text("CODI", 3, "Firma"),
                          text("NOME", 60, "Nome"),
                          text("MORA", 40, "Morada"),
                          text("LOCA", 20, "Localidade"),
                          text("CODP", 25, "Código Postal"),
                          text("Contacto", 20),
                          text("TELF", 12, "Telefone").edit(11),
                          text("Telemovel", 12),
                          text("TLFX", 12, "Fax").edit(11),
                          text("DIST", 20, "Distrito"),
                          text("CONC", 20, "Concelho"),
                          text("FREG", 20, "Freguesia"),
                          text("INSC", 60, "Associação Patronal"),
                          text("PRIN", 60, "Actividade Principal"),
                          text("JURI", 30, "Natureza Juridica"),
                          text("NFISCAL", 15, "Nº Pessoa Colectiva").edit(9),
                          small("ANOC", "Ano de Constituição"),
                          real("NPES", "Nº de Pessoas ao Serviço"),
                          real("CAPI", "Capital Social").euros(),
                          real("CAPI_N", "Capital Nacional"),
                          real("CAPI_E", "Capital Estrangeiro"),
                          real("CAPI_P", "Capital Privado"),
                          real("VEND", "Volume de Vendas"),
                          real("DIA_VENC", "Dias de Vencimento"),
                          real("DIA_ALIM", "Dias de Alimentação"),
                          date("DAT_PROC", "Ultimo Processamento"),
                          real("TAX_SEGU", "Seguro do Patronato"),
                          real("VAL_DIUT", "Valor de uma diuturnidade").euros(),
                          small("DIA_ANTE", "Cessão de contratos"),
                          real("CT_RECIB", "Próximo Recibo"),
                          text("DPOCG", 8, "POC Gerentes Débito"),
                          text("CPOCG", 8, "POC Gerentes Crédito"),
                          text("DPOCP", 8, "POC Pessoal Débito"),
                          text("CPOCP", 8, "POC Pessoal Crédito"),
                          text("CodDisConFre", 6),
                          text("EMail", 60),
                          logical("FirmaAtiva").def("1"),
                          text("NIF_Rep", 15).def("000000000").edit(9),
                          text("NIF_TOC", 15).def("000000000").edit(9),
                          logical("EntregaDMR", "Entrega a DMR").def("1"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"NOME"}, false, true)}});

    t.push_back(Table{"abon",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          small("C_GRUP", "Grupo").req().range(1, 99),
                          text("C_TIPO", 1, "Tipo").req(),
                          text("DESC", 25, "Descrição").req(),
                          real("perc", "Percentagem").atMost(999).def("100"),
                          small("Q_FORM", "Quantidade")
                              .req()
                              .choices({{"1", "Definido pelo Utilizador"},
                                        {"2", "1 Unidade"},
                                        {"3", "Dias de Vencimento"},
                                        {"4", "Dias de Alimentação"}}),
                          small("V_FORM", "Valor Unitário")
                              .req()
                              .choices({{"1", "Definido pelo Utilizador"},
                                        {"2", "1 Dia de Vencimento"},
                                        {"3", "1 Dia de Alimentação"},
                                        {"4", "1 Hora de Vencimento"},
                                        {"5", "1 Diuturnidade"}}),
                          small("I_FORM", "Isento Até")
                              .req()
                              .choices({{"1", "Definido pelo Utilizador"},
                                        {"2", "6,00 € por dia"},
                                        {"3", "5% do vencimento base"},
                                        {"4", "50,20 € por dia"},
                                        {"5", "9,60 € por dia (vales ou cartão)"},
                                        {"6", "5,20 € por dia (anterior)"}}),
                          logical("SEGS", "Segurança Social"),
                          logical("IRS", "I.R.S."),
                          logical("SELO", "Selo"),
                          logical("SIND", "Sindicato"),
                          logical("SEGU", "Seguro"),
                          small("COLU", "Coluna"),
                          real("ISEN", "Isento Até Valor").euros(),
                          small("C_COMP", "C_COMP ??????????"),
                          text("DPOCG", 8),
                          text("CPOCG", 8),
                          text("DPOCP", 8),
                          text("CPOCP", 8),
                          small("C_NATU", "Natureza").choices(kNatures),
                          logical("IRS2", "Especial").def("0"),
                          logical("SEGS_P00", "S. S. Empresa 0%").def("0"),
                          logical("SEGS_P50", "S. S. Empresa 50%").def("0"),
                          // The shipped overtime items are flagged by the template; a file of an
                          // earlier build gets the flag on them too, or its overtime would be
                          // withheld at the full rate from 2025. Only where they still are
                          // what was shipped: same code, an earning, overtime by description.
                          logical("HEXT", "Trabalho suplementar")
                              .def("0")
                              .whenAdded("UPDATE abon SET HEXT = 1 WHERE CODI IN (7, 8, 9) AND C_TIPO = 'A' AND "
                                         "(\"DESC\" LIKE '%suplementar%' OR \"DESC\" LIKE '%supl.%' OR "
                                         "\"DESC\" LIKE '%hora%extra%' OR \"DESC\" LIKE '%trab%extraordin%')"),
                          logical("DUOD", "Subsídio em duodécimos").def("0"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"grup",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("C_TIPO", 1),
                          text("DESC", 25, "Descrição"),
                          text("DPOC", 8, "POC Debito"),
                          text("CPOC", 8, "POC Credito"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"habi",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("DESC", 20, "Descrição"),
                          logical("LOCK"),
                          text("CodigoQP", 3).def("000"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"irs",
                      {
                          small("CODI", "Tabela")
                              .req()
                              .choices({{"1", "Não Casado"},
                                        {"2", "Casado - 1 Titular"},
                                        {"3", "Casado - 2 Titulares"},
                                        {"4", "Não Casado - Deficiente"},
                                        {"5", "Casado - 1 Titular - Deficiente"},
                                        {"6", "Casado - 2 Titulares - Deficiente"}}),
                          real("ATE", "Até").euros().atMost(kAmountLimit),
                          real("DEPE0", "Sem dependentes"),
                          real("DEPE1", "1 dependente"),
                          real("DEPE2", "2 dependentes"),
                          real("DEPE3", "3 dependentes"),
                          real("DEPE4", "4 dependentes"),
                          real("DEPE5", "5 ou mais dependentes"),
                      },
                      {key("KEY_1", {"CODI", "ATE"}, true)}});

    t.push_back(Irs2023Table("IRS_2023-V2"));
    t.push_back(Irs2023Table("IRS_A_2023-V2"));

    // Withholding tables by zone and by the first day of pay they apply to, loaded from the
    // dated scripts of "SQL IRS"; a period ends where IRS_PERIODOS says.
    t.push_back(
        Table{"IRS_DATADA",
              {
                  small("ZONA", "Zona").req().choices(kIrsZones),
                  date("INICIO", "Desde").req(),
                  small("CODI", "Código").req().range(1, 10).choices(Irs2023Codes()),
                  real("ATE", "Até").euros().atMost(kAmountLimit),
                  real("Taxa_marginal", "Taxa Marginal").shown(2, " %"),
                  real("Abate_valor", "Valor").band("Parcela a abater").euros().blankZero(),
                  real("Abate_fator1", "Fator").band("Parcela a abater|Formula").shown(-1, " x").blankZero(),
                  real("Abate_fator2", "Valor Base").band("Parcela a abater|Formula").euros().blankZero(),
                  real("Abate_dependentes", "Valor por dependente").band("Parcela a abater").euros().blankZero(),
              },
              {key("KEY_1", {"ZONA", "INICIO", "CODI", "ATE"}, true)}});
    t.push_back(Table{"IRS_PERIODOS",
                      {
                          small("ZONA", "Zona").req().choices(kIrsZones),
                          date("INICIO", "Desde").req(),
                          date("FIM", "Até"),
                          text("DESCR", 160, "Base legal"),
                          text("SCRIPT", 60, "Script"),
                          integer("VERSAO", "Versão"),
                      },
                      {key("KEY_1", {"ZONA", "INICIO"}, true)}});
    // The version of each script of "SQL IRS" already run on this file.
    t.push_back(Table{"IRS_SCRIPTS",
                      {text("SCRIPT", 60, "Script").req(), integer("VERSAO", "Versão")},
                      {key("KEY_1", {"SCRIPT"}, true)}});
    // Yearly figures of the law (minimum wage, IAS, meal allowance limits, layoff cap and the
    // dated withholding rules), each valid from its date until the next row of its code.
    t.push_back(Table{"PARAMETROS",
                      {
                          text("CODI", 12, "Parâmetro").req(),
                          small("ZONA", "Zona").req().choices(kIrsZones),
                          date("INICIO", "Desde").req(),
                          real("VALO", "Valor"),
                          text("DESCR", 80, "Descrição"),
                      },
                      {key("KEY_1", {"CODI", "ZONA", "INICIO"}, true)}});

    t.push_back(Table{"irt",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("DESC", 60, "Descrição"),
                          small("NUME", "Boletim Nº").atMost(99),
                          date("DATA", "Publicado em"),
                          text("CodIRCT", 5).def("00000"),
                      },
                      {key("KEY_1", {"CODI"}, true)}});

    t.push_back(
        Table{"prof",
              {
                  small("CODI", "Código").req().range(1, 99),
                  text("DESC", 30, "Descrição"),
                  text("CodigoQP", 6).def("000000"),
                  integer("CodigoProf", "Código Profissão").atMost(99999).def("0"),
                  logical("LOCK"),
              },
              {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true), key("KEY_3", {"CodigoProf"})}});

    t.push_back(Table{"sind",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("DESC", 20, "Descrição"),
                          text("CPOC", 8, "Conta do POC"),
                          logical("LOCK"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"situ",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("DESC", 10, "Descrição"),
                          logical("LOCK"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    // UserPass holds the Argon2id string of the key (about 100 characters), never the key.
    t.push_back(Table{"Utilizadores",
                      {
                          text("UserName", 20, "Utilizador").req(),
                          text("UserPass", 255, "Chave de Acesso"),
                          logical("IsSupervisor", "Supervisor").choices(kLogicalYesNo),
                          logical("Lock"),
                      },
                      {key("KEY_UName", {"UserName"}, true, true)}});

    // Kept because older files have it; the program never reads it.
    t.push_back(Table{"parm",
                      {small("CODI", "Código"), text("DESC", 60, "Descrição"), memo("VALO", "Valor")},
                      {key("KEY_1", {"CODI"})}});

    t.push_back(ControlTable());
    return t;
}

std::vector<Table> MakeCompany() {
    std::vector<Table> t;
    t.push_back(
        Table{"func",
              {
                  small("CODI", "Número"),
                  text("NOME", 40, "Nome"),
                  text("MORA", 40, "Morada"),
                  text("LOCA", 20, "Localidade"),
                  text("CODP", 25, "Código Postal"),
                  text("TELF", 12, "Telefone"),
                  text("Telemovel", 12),
                  text("CASA", 1, "Casado").req().choices(kYesNo),
                  small("TITU", "Titulares").req().range(1, 2),
                  text("DEFI", 1, "Deficientes").choices(kYesNo),
                  small("DEPE", "Dependentes"),
                  date("NASC", "Nascimento"),
                  date("CONI", "Contrato desde"),
                  date("CONF", "Contrato até"),
                  date("ULTP", "Ultima promoção"),
                  small("C_CRSS", "CRSS").req(),
                  small("C_SEGU", "Seguro").req(),
                  small("C_SIND", "Sindicato").req(),
                  small("C_REGI", "Regime").req(),
                  small("C_CATE", "Categoria").req(),
                  small("C_CUST", "Centro de Custo").req(),
                  small("C_CONT", "Contrato").req(),
                  small("C_PAGA", "Forma de pagamento").req(),
                  small("C_HABI", "Habilitações").req(),
                  small("C_ESTA", "Estabelecimento").req(),
                  small("C_PROF", "Profissão").req(),
                  small("C_SITU", "Situação").req(),
                  small("C_IRT", "IRT").req(),
                  real("SEGS"),
                  real("IRS", "Taxa fixa de IRS"),
                  real("SIND", "Sindicato %"),
                  real("SEGU", "Seguro %"),
                  real("VENC", "Vencimento Mensal").req().euros(),
                  real("VMED", "Vencimento Medio").euros(),
                  real("SUBA", "Subsidio de Alimentação").euros(),
                  real("HORS", "Horas por Semana").req().shown(1),
                  real("HORA", "Salário Hora").euros(),
                  text("NFiscal", 15, "Nº Contribuinte").edit(9),
                  text("NSEGSOC", 11, "Nº Seg. Social"),
                  text("Bi", 15, "Nº B. I."),
                  text("CONT", 21, "NIB"),
                  text("BANC", 20, "Nome do Banco"),
                  text("SEXO", 1, "Sexo").choices({{"M", "Masculino"}, {"F", "Feminino"}}),
                  real("SOCI", "Nº Socio do Sindicato"),
                  text("OBSS", 20, "Observação"),
                  text("ACTIVO", 1, "Activo").choices(kYesNo),
                  date("ZDATAADMI"),
                  small("ZONA", "Zona fiscal")
                      .choices({{"0", "A da configuração"}, {"1", "Continente"}, {"2", "Açores"}, {"3", "Madeira"}})
                      .def("0"),
                  small("DEPD", "Dependentes deficientes").def("0"),
                  text("DEFC", 1, "Cônjuge deficiente").choices(kYesNo).def("N"),
                  small("IRSJ", "IRS Jovem: 1.º ano").def("0"),
                  text("IBAN", 34, "IBAN"),
                  text("BIC", 11, "BIC"),
              },
              {key("KEY_1", {"CODI"}, true), key("KEY_2", {"NOME"}, false, true)}});

    t.push_back(Table{"auto",
                      {
                          small("C_FUNC", "Funcionário"),
                          small("C_ABON", "Tipo de Abono").req(),
                          real("QUAN", "Quantidade").shown(2),
                          real("VALO", "Valor Unitário").euros(),
                      },
                      {key("KEY_1", {"C_FUNC", "C_ABON"}, true)}});

    t.push_back(Table{"feri",
                      {small("C_FUNC", "Funcionário"), date("DATI", "Data Inicio"), date("DATF", "Data Fim")},
                      {key("KEY_1", {"C_FUNC", "DATI"}, true)}});

    t.push_back(Table{"obse",
                      {small("C_FUNC", "Funcionário"), date("DATA", "Data"), memo("OBSS", "Observações")},
                      {key("KEY_1", {"C_FUNC", "DATA"}, true), key("KEY_2", {"DATA"})}});

    t.push_back(Table{"proc",
                      {
                          small("C_FUNC", "Funcionário"),
                          date("DATA", "Data"),
                          small("C_REND", "Rendimento"),
                          small("C_GRUP", "Grupo"),
                          text("C_TIPO", 1, "Tipo"),
                          small("C_ABON", "Código"),
                          real("QUAN", "Quantidade"),
                          real("VALO", "Valor Unitário"),
                          real("TOTA", "Valor Total").euros(),
                          real("VSUJ", "Valor Sujeito").euros(),
                          date("MREF", "Mês de Referência"),
                          small("covid").def("0"),
                          real("IRSJovemIsento", "IRS Jovem isento").euros().def("0"),
                          text("TabIRS", 60, "Tabela de IRS"),
                          text("TaxasIRS", 120, "Taxas efetivas de IRS por rendimento"),
                      },
                      {key("KEY_1", {"C_FUNC", "DATA"}), key("KEY_2", {"DATA", "C_FUNC"}), key("KEY_3", {"DATA"})}});

    t.push_back(Table{"rend",
                      {
                          small("C_FUNC", "Funcionário"),
                          small("ANO", "Ano"),
                          small("REPO"),
                          small("C_REND", "Tipo de Rendimento"),
                          real("VRET", "Valor Retido").euros(),
                          real("VSUJ", "Valor Sujeito").euros(),
                          small("ALTE", "Alterações"),
                          real("Descontos").def("0"),
                          real("Sindicato").def("0"),
                          real("TaxaRet2011").def("0"),
                          real("TaxaSuj2011").def("0"),
                          real("DespSaude"),
                          real("TaxasLiber").def("0"),
                          real("CompensaIRS").def("0"),
                      },
                      {key("KEY_1", {"C_FUNC", "ANO", "C_REND"}, true), key("KEY_2", {"ANO", "C_FUNC", "C_REND"})}});

    t.push_back(Table{"cate",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("DESC", 30, "Descrição"),
                          text("GERE", 1, "Gerente").choices(kYesNo),
                          text("CodigoQP", 5).def("00000"),
                          text("NivelQual", 2, "Nível de qualificação (QP)"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"cont",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("DESC", 20, "Descrição"),
                          memo("TEXT", "Texto"),
                          logical("LOCK"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"crss",
                      {
                          small("CODI", "Código").req(),
                          text("DESC", 20, "Descrição"),
                          text("DPOCG", 8, "POC Gerentes - Débito"),
                          text("CPOCG", 8, "POC Gerentes - Crédito"),
                          text("DPOCP", 8, "POC Pessoal - Débito"),
                          text("CPOCP", 8, "POC Pessoal - Crédito"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"cust",
                      {small("CODI", "Código").req(), text("DESC", 20, "Descrição"), text("CPOC", 8, "Conta do SNC")},
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"esta",
                      {
                          small("CODI", "Código").req(),
                          text("NOME", 55, "Descrição").req(),
                          text("MORA", 40, "Morada"),
                          text("LOCA", 20, "Localidade"),
                          text("CODP", 25, "Código Postal"),
                          text("TELF", 11, "Telefone"),
                          text("TLFX", 11, "Fax"),
                          text("DIST", 20, "Distrito"),
                          text("CONC", 20, "Concelho"),
                          text("FREG", 20, "Freguesia"),
                          text("SEGS", 30, "Instituição de Segurança Social"),
                          text("NCONTRIB", 15, "Contribuinte  da Segurança Social"),
                          text("PRIN", 60, "Actividade Principal"),
                          real("NPES", "Pessoas ao Serviço"),
                          text("F_CODI", 4),
                          text("F_DESC", 30),
                          date("UL_TAB_SAL", "Ultima Tabela Salarial"),
                          text("CodDisConFre", 6),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"NOME"}, false, true)}});

    t.push_back(Table{"paga",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("DESC", 20, "Descrição"),
                          text("CONT", 25, "Conta"),
                          logical("LOCK"),
                          text("IBAN", 34, "IBAN"),
                          text("BIC", 11, "BIC"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"regi",
                      {
                          small("CODI", "Código").req().range(1, 999),
                          text("DESC", 20, "Descrição"),
                          real("FUNC", "Desconto Pessoal"),
                          real("EMPR", "Desconto Empresa"),
                          text("DPOCG", 8, "POC Gerentes - Débito"),
                          text("CPOCG", 8, "POC Gerentes - Crédito"),
                          text("DPOCP", 8, "POC Pessoal - Débito"),
                          text("CPOCP", 8, "POC Pessoal - Crédito"),
                          text("CREG", 3, "Regime"),
                          text("NIPC_DMR", 9, "NIPC da entidade (DMR)").def("505305500"),
                          text("CodigoRU", 2, "Regime de reforma (QP)"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true)}});

    t.push_back(Table{"segu",
                      {
                          small("CODI", "Código").req().range(1, 99),
                          text("DESC", 20, "Descrição"),
                          text("SEGU", 30, "Seguradora"),
                          text("APOL", 25, "Apólice Nº"),
                          small("CodSeg", "Código Seguradora").atMost(9999).def("0"),
                          logical("LOCK"),
                      },
                      {key("KEY_1", {"CODI"}, true), key("KEY_2", {"DESC"}, false, true), key("KEY_3", {"CodSeg"})}});

    t.push_back(ControlTable());
    return t;
}

std::vector<Column> WorkingLineColumns(bool withSpecialRate, const char* classColumn) {
    std::vector<Column> cols = {
        integer("MC_ABON", "Código"),
        integer("MC_REND"),
        integer("MC_GRUP"),
        text("MC_TIPO", 1),
        real("MQUAN", "Quantidade").shown(2),
        money("MVALO", "Valor Unitário").euros().blankZero(),
        money("MTOTA", "Valor Total").euros().blankZero(),
        money("MVSUJ").euros(),
        date("MMREF", "Mês de Referência"),
    };
    if (withSpecialRate) cols.push_back(money("Natal2011", "Taxa Especial").euros().blankZero());
    cols.push_back(small(classColumn));
    return cols;
}

std::vector<Table> MakeMemory() {
    // The item description (ABON_DESC) is looked up from abon when read, never stored.
    return {
        Table{"cs99pa", WorkingLineColumns(true, "Mcovid"), {key("KEY_1", {"MC_ABON"})}},
        Table{"cs98p", WorkingLineColumns(false, "MCovid"), {key("KEY_1", {"MC_ABON"})}},
    };
}

} // namespace

const std::vector<Table>& CommonTables() {
    static const std::vector<Table> tables = MakeCommon();
    return tables;
}

const std::vector<Table>& CompanyTables() {
    static const std::vector<Table> tables = MakeCompany();
    return tables;
}

const std::vector<Table>& MemoryTables() {
    static const std::vector<Table> tables = MakeMemory();
    return tables;
}

} // namespace tavernix::store::schema
