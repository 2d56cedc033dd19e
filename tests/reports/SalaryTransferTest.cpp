// The salary transfer file is checked against the published pain.001.001.03 schema before it
// is handed over: what the schema refuses never reaches the clerk's folder, and a file that
// was already there is left as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "base/CheckDigits.h"
#include "base/SchemaCheck.h"
#include "base/UserError.h"
#include "reports/SalaryTransfer.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::reports;
using tavernix::test::ReadFile;
using tavernix::test::TempDir;
namespace fs = std::filesystem;

namespace {

const fs::path kSchema = fs::path(TAVERNIX_SOURCE_SYSTEM_DIR) / kSalaryTransferSchema;

SalaryTransferOrder Order() {
    SalaryTransferOrder o;
    o.messageId = "SAL00103202611301712000000";
    o.createdAt = "2026-12-17T12:00:00";
    o.processingDate = Date(2026, 11, 30);
    o.today = Date(2026, 12, 17);
    o.execution = Date(2026, 12, 18);
    o.debtorName = "Açores & Filhos, Lda.";
    o.debtorTaxNumber = "500000000";
    o.debtorIban = IbanWithCheckDigits("PT", "003300004531234567890");
    o.debtorBic = "BCOMPTPL";
    o.payments.push_back(
        {1, "João Conceição", IbanWithCheckDigits("PT", "003500001234567890123"), "", Currency::fromDouble(950.4)});
    o.payments.push_back({2, "Inês Araújo", IbanWithCheckDigits("PT", "001000009876543210987"), "BBPIPTPL",
                          Currency::fromDouble(1210.0)});
    return o;
}

} // namespace

TEST(SalaryTransferFile, AValidOrderIsWrittenAndPassesTheSchema) {
    TempDir out;
    const fs::path file = out.path() / "sepa.xml";
    const SalaryTransferOutcome r = WriteSalaryTransferFile(Order(), file, kSchema);
    ASSERT_TRUE(r.ok) << (r.problems.empty() ? "" : r.problems.front());
    EXPECT_EQ(r.payments, 2);
    EXPECT_EQ(r.total.roundedCents(), 216040);
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("<CtrlSum>2160.40</CtrlSum>"), std::string::npos);
    EXPECT_TRUE(ValidateAgainstSchema(text, kSchema).empty());
}

TEST(SalaryTransferFile, WhatTheSchemaRefusesIsNamedAndNothingIsWritten) {
    // Fields the order checks do not cover and the schema does: a creation time that is no
    // date-time, an empty message identifier.
    struct Case {
        const char* what;
        void (*spoil)(SalaryTransferOrder&);
        const char* element;
    };
    const Case cases[] = {
        {"creation time", [](SalaryTransferOrder& o) { o.createdAt = "17-12-2026 12:00"; }, "CreDtTm"},
        {"message id", [](SalaryTransferOrder& o) { o.messageId.clear(); }, "MsgId"},
    };
    for (const Case& c : cases) {
        TempDir out;
        const fs::path file = out.path() / "sepa.xml";
        test::WriteFile(file, "the file of last month");
        SalaryTransferOrder order = Order();
        c.spoil(order);
        ASSERT_TRUE(SalaryTransferProblems(order).empty()) << c.what;
        const SalaryTransferOutcome r = WriteSalaryTransferFile(order, file, kSchema);
        EXPECT_FALSE(r.ok) << c.what;
        ASSERT_FALSE(r.problems.empty()) << c.what;
        EXPECT_EQ(r.problems.front().rfind("O ficheiro gerado não cumpre o esquema SEPA pain.001.001.03: linha ", 0),
                  0u)
            << r.problems.front();
        EXPECT_EQ(r.problems.front().find("Element"), std::string::npos) << r.problems.front();
        EXPECT_NE(r.problems.front().find(c.element), std::string::npos) << r.problems.front();
        EXPECT_EQ(ReadFile(file), "the file of last month") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1) << c.what;
    }
}

TEST(SalaryTransferFile, AMissingSchemaStopsTheFile) {
    TempDir out;
    const fs::path file = out.path() / "sepa.xml";
    try {
        WriteSalaryTransferFile(Order(), file, out.path() / "nada.xsd");
        ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("Falta o esquema de validação"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST(SalaryTransferFile, EveryEmployeeThatCannotBePaidIsNamedInPortugueseAndNothingIsWritten) {
    struct Case {
        const char* what;
        void (*spoil)(SalaryTransferOrder&);
        std::string problem;
    };
    const std::string joao = "Funcionário Nº 1 - João Conceição: ";
    const Case cases[] = {
        {"negative net pay", [](SalaryTransferOrder& o) { o.payments[0].amount = Currency::fromDouble(-12.4); },
         joao + "o valor a transferir (-12,40 €) não é positivo."},
        {"zero net pay", [](SalaryTransferOrder& o) { o.payments[0].amount = Currency(); },
         joao + "o valor a transferir (0,00 €) não é positivo."},
        {"no IBAN", [](SalaryTransferOrder& o) { o.payments[0].iban.clear(); }, joao + "não tem IBAN."},
        {"bad check digits", [](SalaryTransferOrder& o) { o.payments[0].iban = "PT50003500001234567890124"; },
         joao + "o IBAN PT50003500001234567890124 não é válido."},
        {"Brazilian IBAN",
         [](SalaryTransferOrder& o) { o.payments[0].iban = IbanWithCheckDigits("BR", "00360305000010009795493P1"); },
         joao + "o IBAN " + IbanWithCheckDigits("BR", "00360305000010009795493P1") +
             " é de um país fora da zona SEPA (BR); pague este vencimento por outro meio."},
        {"UK IBAN without BIC",
         [](SalaryTransferOrder& o) { o.payments[0].iban = IbanWithCheckDigits("GB", "NWBK60161331926819"); },
         joao + "o IBAN é de um país SEPA fora do Espaço Económico Europeu (GB), que exige o BIC do banco; falta o "
                "BIC."},
        {"Swiss IBAN without BIC",
         [](SalaryTransferOrder& o) { o.payments[0].iban = IbanWithCheckDigits("CH", "00762011623852957"); },
         joao + "o IBAN é de um país SEPA fora do Espaço Económico Europeu (CH), que exige o BIC do banco; falta o "
                "BIC."},
        {"bad BIC", [](SalaryTransferOrder& o) { o.payments[0].bic = "BANK"; }, joao + "o BIC BANK não é válido."},
        {"name with no Latin letter", [](SalaryTransferOrder& o) { o.payments[0].name = "文字"; },
         "Funcionário Nº 1 - 文字: o nome não tem letras do alfabeto latino que o banco aceite."},
        {"execution in the past", [](SalaryTransferOrder& o) { o.execution = Date(2026, 11, 28); },
         "A data de execução 28-11-2026 já passou: o banco só executa a partir de hoje (17-12-2026)."},
        {"execution on Christmas", [](SalaryTransferOrder& o) { o.execution = Date(2026, 12, 25); },
         "A data de execução 25-12-2026 não é dia útil dos bancos (25 de dezembro); o dia útil seguinte é "
         "28-12-2026."},
        {"execution on Easter Monday", [](SalaryTransferOrder& o) { o.execution = Date(2027, 3, 29); },
         "A data de execução 29-03-2027 não é dia útil dos bancos (Segunda-feira de Páscoa); o dia útil seguinte é "
         "30-03-2027."},
        {"execution on a Saturday", [](SalaryTransferOrder& o) { o.execution = Date(2026, 12, 19); },
         "A data de execução 19-12-2026 não é dia útil dos bancos (sábado); o dia útil seguinte é 21-12-2026."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        const fs::path file = out.path() / "sepa.xml";
        test::WriteFile(file, "the file of last month");
        SalaryTransferOrder order = Order();
        c.spoil(order);
        const SalaryTransferOutcome r = WriteSalaryTransferFile(order, file, kSchema);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(r.problems.size(), 1u) << (r.problems.empty() ? "" : r.problems.front());
        EXPECT_EQ(r.problems.front(), c.problem);
        EXPECT_EQ(ReadFile(file), "the file of last month");
    }
}

TEST(SalaryTransferFile, PaymentsAbroadInsideSepaAreWrittenAndValid) {
    // A German IBAN needs no BIC; a Swiss one is written with the BIC it needs.
    SalaryTransferOrder order = Order();
    order.payments[0].iban = IbanWithCheckDigits("DE", "370400440532013000");
    order.payments[1].iban = IbanWithCheckDigits("CH", "00762011623852957");
    order.payments[1].bic = "UBSWCHZH80A";
    TempDir out;
    const SalaryTransferOutcome r = WriteSalaryTransferFile(order, out.path() / "sepa.xml", kSchema);
    ASSERT_TRUE(r.ok) << (r.problems.empty() ? "" : r.problems.front());
    const std::string text = ReadFile(out.path() / "sepa.xml");
    EXPECT_NE(text.find("<BIC>UBSWCHZH80A</BIC>"), std::string::npos);
    EXPECT_TRUE(ValidateAgainstSchema(text, kSchema).empty());
}

TEST(SalaryTransferFile, NamesAreWrittenOutInTheSepaLettersAndTheChangesListed) {
    struct Case {
        std::string stored, written;
    };
    const Case cases[] = {
        {"Ærø Straße", "AEro Strasse"},
        {"Łukasz Żółć", "Lukasz Zolc"},
        {"Þór Øyvind Œuvre", "THor Oyvind OEuvre"},
        {"Тарас Шевченко", "Taras Shevchenko"},
        {"Nguyễn Thị Ánh", "Nguyen Thi Anh"},
        {"Maria da Conceição\tSilva", "Maria da Conceicao Silva"},
        {"Ana & Rui_Lda", "Ana + Rui-Lda"},
        {"D. Inês 3ª", "D. Ines 3a"},
    };
    SalaryTransferOrder order = Order();
    order.payments.resize(1);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SalaryPayment p = order.payments.front();
        p.employee = int(i) + 10;
        p.name = cases[i].stored;
        order.payments.push_back(p);
        std::string shown = cases[i].stored; // a tab is shown as a blank
        std::replace(shown.begin(), shown.end(), '\t', ' ');
        expected.push_back(fmt::format("Funcionário Nº {} - {}: escrito «{}»", p.employee, shown, cases[i].written));
    }
    TempDir out;
    const SalaryTransferOutcome r = WriteSalaryTransferFile(order, out.path() / "sepa.xml", kSchema);
    ASSERT_TRUE(r.ok) << (r.problems.empty() ? "" : r.problems.front());
    const std::string text = ReadFile(out.path() / "sepa.xml");
    for (const Case& c : cases)
        EXPECT_NE(text.find("<Nm>" + c.written + "</Nm>"), std::string::npos) << c.written;
    // João Conceição is changed too; he comes first.
    ASSERT_EQ(r.nameChanges.size(), expected.size() + 1);
    EXPECT_EQ(r.nameChanges.front(), "Funcionário Nº 1 - João Conceição: escrito «Joao Conceicao»");
    EXPECT_EQ(std::vector<std::string>(r.nameChanges.begin() + 1, r.nameChanges.end()), expected);
    EXPECT_TRUE(ValidateAgainstSchema(text, kSchema).empty());
}

TEST(SalaryTransferFile, EndToEndIdentifiersFollowTheMessageIdentifier) {
    SalaryTransferOrder order = Order();
    order.messageId = "SAL00103261217120000000042";
    const std::string text = SalaryTransferXml(order);
    EXPECT_NE(text.find("<EndToEndId>SAL00103261217120000000042-00001</EndToEndId>"), std::string::npos) << text;
    EXPECT_NE(text.find("<EndToEndId>SAL00103261217120000000042-00002</EndToEndId>"), std::string::npos);
}
