// The staff tables document against the published schema 3.2.13 (annex 1.3.13), validated whole
// with libxml2 from the copy the program ships; and the data the report needs before it is
// laid out at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "WriterFixtures.h"
#include "base/SchemaCheck.h"
#include "base/UserError.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::statutory;
using tavernix::test::Joined;
namespace fs = std::filesystem;

namespace {

const fs::path kSchema = fs::path(TAVERNIX_SOURCE_SYSTEM_DIR) / kStaffTablesSchema;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(StaffTablesSchema, TheDocumentsAreValid) {
    auto in = test::StaffTablesYear();
    EXPECT_EQ(Joined(ValidateAgainstSchema(BuildStaffTablesXml(in), kSchema)), "");
    // A year without workers still lists the establishments, each without workers.
    in.workers.clear();
    const std::string none = BuildStaffTablesXml(in);
    EXPECT_EQ(Joined(ValidateAgainstSchema(none, kSchema)), "");
    EXPECT_NE(none.find("<estab id=\"2\" sede=\"N\">"), std::string::npos);
    EXPECT_EQ(none.find("<trabalhadores>"), std::string::npos);
}

TEST(StaffTablesSchema, TheValidatorRefusesWhatTheSchemaForbids) {
    const std::string doc = BuildStaffTablesXml(test::StaffTablesYear());
    const std::pair<const char*, const char*> faults[] = {
        {"<data_nasc>1985-02</data_nasc>", "<data_nasc>1985-02-14</data_nasc>"}, // day where yyyy-mm is required
        {"<pnt>400</pnt>", "<pnt>40</pnt>"},
        {"XML_DATA=\"3.2.13\"", "XML_DATA=\"3.2.0\""},
        {"<natJur_31Out tbl=\"RU_NATJUR\">31</natJur_31Out>", ""},
        {"<horas_remun_Out>168</horas_remun_Out>", ""},
        {"<rem_paga_Out>1500.00</rem_paga_Out>", "<rem_paga_Out>1500,00</rem_paga_Out>"},
        {"</anexo_qp>", "</anexo_q>"}, // not even well formed
    };
    for (const auto& [from, to] : faults)
        EXPECT_FALSE(ValidateAgainstSchema(Replaced(doc, from, to), kSchema).empty()) << from;
    EXPECT_THROW(ValidateAgainstSchema(doc, kSchema.parent_path() / "missing.xsd"), UserError);
}

TEST(StaffTablesSchema, MissingDataIsListedByEmployeeAndField) {
    struct Case {
        const char* what;
        std::function<void(QpInput&)> change;
        const char* problem;
    } cases[] = {
        {"legal form as text", [](QpInput& in) { in.company.juri = "Sociedade por quotas"; },
         "Firma: a natureza jurídica"},
        {"no CAE", [](QpInput& in) { in.company.prin = "Restaurantes"; }, "Firma: o código CAE"},
        {"no NISS", [](QpInput& in) { in.workers[1].niss = ""; },
         "Funcionário Nº 2 - José Carlos Pires: o número de identificação da Segurança Social"},
        {"wrong NISS", [](QpInput& in) { in.workers[1].niss = "12345678911"; },
         "Funcionário Nº 2 - José Carlos Pires: o número de identificação"},
        {"installed profession code", [](QpInput& in) { in.workers[0].profCode = "000000"; },
         "Funcionário Nº 1 - Ana Maria Sousa: a profissão"},
        {"no category code", [](QpInput& in) { in.workers[2].cateCode = "00000"; },
         "Funcionário Nº 3 - Rui O'Neil: a categoria não tem o código"},
        {"no qualification level", [](QpInput& in) { in.workers[3].qualificationLevel = ""; },
         "Funcionário Nº 4 - Maria João Alves: a categoria não tem o nível"},
        {"no retirement regime", [](QpInput& in) { in.workers[0].pensionRegime = ""; },
         "Funcionário Nº 1 - Ana Maria Sousa: o regime"},
        {"no birth date", [](QpInput& in) { in.workers[0].nasc = Date(); },
         "Funcionário Nº 1 - Ana Maria Sousa: falta a data de nascimento"},
        {"no situation", [](QpInput& in) { in.workers[0].situCode = ""; },
         "Funcionário Nº 1 - Ana Maria Sousa: falta a situação"},
        {"nationality not a country", [](QpInput& in) { in.workers[0].nationality = "XX"; },
         "Funcionário Nº 1 - Ana Maria Sousa: a nacionalidade não é um código de país ISO"},
        {"year without workers", [](QpInput& in) { in.workers.clear(); },
         "Não há trabalhadores com remunerações em outubro de 2023"},
    };
    EXPECT_EQ(Joined(StaffTablesMissingData(test::StaffTablesYear())), "");
    for (const auto& c : cases) {
        auto in = test::StaffTablesYear();
        c.change(in);
        const auto problems = StaffTablesMissingData(in);
        ASSERT_EQ(problems.size(), 1u) << c.what << "\n" << Joined(problems);
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << c.what << ": " << problems[0];
    }
}
