// The salary transfer file is checked against the published pain.001.001.03 schema before it
// is handed over: what the schema refuses never reaches the clerk's folder, and a file that
// was already there is left as it was.

#include <gtest/gtest.h>

#include <filesystem>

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
    o.execution = Date(2026, 12, 1);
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
        EXPECT_EQ(r.problems.front().rfind("O ficheiro não cumpre o esquema SEPA pain.001.001.03: Linha ", 0), 0u)
            << r.problems.front();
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
