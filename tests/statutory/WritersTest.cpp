// Golden files: a small company and month, the expected bytes of every file, compared whole.
// Set TAVERNIX_UPDATE_GOLDEN=1 to rewrite them after a deliberate layout change (then read the
// diff before committing).

#include <gtest/gtest.h>

#include <cstdlib>

#include "FileChecker.h"
#include "WriterFixtures.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"
#include "statutory/XmlWriter.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::statutory;
using tavernix::test::FixturesDir;
using tavernix::test::ReadFile;

namespace {

void ExpectGolden(const std::string& name, const std::string& bytes) {
    const auto file = FixturesDir() / "statutory" / name;
    if (std::getenv("TAVERNIX_UPDATE_GOLDEN")) tavernix::test::WriteFile(file, bytes);
    const std::string expected = ReadFile(file);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << file;
    EXPECT_EQ(bytes, expected) << "differs from " << file;
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

std::vector<std::string> Records(const std::string& bytes) { return tavernix::test::SplitRecords(bytes, nullptr); }

} // namespace

TEST(SocialSecurityFile, GoldenMonthWithThreeClasses) {
    const std::string bytes = ToAnsiFile(BuildSocialSecurityFile(tavernix::test::SocialSecurityMonth()));
    ExpectGolden("DRI_month.txt", bytes);
    EXPECT_EQ(Joined(tavernix::test::CheckDriFile(bytes, true)), "");
    const auto recs = Records(bytes);
    // R0; class 1: two groups (3 + 1 lines); class 2: one group; class 3: an empty group.
    ASSERT_EQ(recs.size(), 1u + 5u + 3u + 3u + 2u);
    EXPECT_EQ(recs[2].substr(0, 17), "R2200123456780000");
    EXPECT_EQ(recs[2].substr(96, 22), "2023063000 P0001500000"); // month, days 300, sign, nature, amount, sign
    EXPECT_EQ(recs[4].substr(102, 3), "225");                     // 22.5 days
    EXPECT_EQ(recs[5].substr(56, 10), "3475000003");              // rate, count
    EXPECT_EQ(recs[7].substr(28, 17), "MARIA JO\xc3O ALVES "); // Windows-1252, one byte a character
    EXPECT_EQ(recs[7].substr(13, 4), "0012");
    EXPECT_NE(recs[10].find("RUI MANUEL COSTA"), std::string::npos); // the class 2 line only in its own section
    EXPECT_EQ(recs.back().substr(60, 6), "000000");                  // empty class 3 group
}

TEST(SocialSecurityFile, EdgeCases) {
    auto in = tavernix::test::SocialSecurityMonth();
    in.classes = {false, false, false};
    EXPECT_EQ(BuildSocialSecurityFile(in), "R0RC4008  01" + std::string(106, ' ') + "\r\n");

    EXPECT_EQ(SocialSecurityFileName("501964843", Date(2023, 6, 24)), "DRI 501964843 06.txt");

    in = tavernix::test::SocialSecurityMonth();
    in.groups[0][0].razSoc = std::string(70, 'X'); // padded, never cut
    EXPECT_EQ(Records(BuildSocialSecurityFile(in))[1].size(), 122u);

    in = tavernix::test::SocialSecurityMonth();
    in.lines[0].valRem = 10000000.0; // nine digits cannot hold it
    try {
        BuildSocialSecurityFile(in);
        FAIL() << "a value wider than its field must not be cut";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("RVALREM"), std::string::npos) << e.what();
    }
}

TEST(RecordText, PatternsRoundHalvesAwayAndDropTheSeparator) {
    struct Case {
        double v;
        int i, d;
        const char* want;
    } cases[] = {{1234.5, 7, 2, "000123450"}, {30, 2, 1, "300"},  {23.75, 2, 2, "2375"}, {0.125, 1, 2, "013"},
                 {-0.125, 1, 2, "013"},       {0.05, 2, 1, "001"}, {0.004, 7, 2, "000000000"}};
    for (const auto& c : cases) EXPECT_EQ(PatternDigits(c.v, c.i, c.d, "x"), c.want) << c.v;
    EXPECT_THROW(PatternDigits(100, 2, 1, "dias"), UserError);
    EXPECT_EQ(CentsField(1234.56, 14, "x"), "00000000123456");
    EXPECT_THROW(CentsField(-0.01, 13, "x"), UserError);
    EXPECT_THROW(CentsField(1e11, 13, "x"), UserError);
    EXPECT_EQ(NumberPart2("12  "), "0012");
    EXPECT_EQ(NumberPart2("123456"), "3456");
}

TEST(DmrFile, GoldenMonthWithAWrongTaxpayerNumber) {
    auto in = tavernix::test::DmrMonth();
    in.rows[1].nif = "501964842"; // wrong check digit
    const DmrOutput o = BuildDmrFile(in);
    const std::string bytes = ToAnsiFile(o.text);
    ExpectGolden("DMR_month.txt", bytes);
    EXPECT_EQ(Joined(tavernix::test::CheckDmrFile(bytes)), "");
    EXPECT_TRUE(o.nifError);
    ASSERT_EQ(o.warnings.size(), 1u);
    EXPECT_EQ(o.warnings[0], "Funcionário Nº 2 - José Carlos Pires\r\n\r\nO NIF do funcionário não está preenchido ou está incorrecto.\r\n\r\n"
                             "Corrija o erro e volte criar o ficheiro.\r\n\r\nSe não corrigir o erro, o ficheiro não será validado na AT.");
    const auto recs = Records(bytes);
    ASSERT_EQ(recs.size(), 8u + 5u);
    EXPECT_EQ(recs[2].substr(0, 7), "0031200");
    // Employee 1: subject (1510.50) and A21; employee 2: subject from other regular allowances;
    // employee 3: A22 and A23 only, its IRS in 004 but not in 009.
    EXPECT_EQ(recs[5].substr(37, 19), "00000000151050A  RM");
    EXPECT_EQ(recs[6].substr(37, 19), "00000000015000A21RM");
    EXPECT_EQ(recs[7].substr(37, 19), "00000000020000A  RM");
    EXPECT_EQ(recs[8].substr(51, 3), "A22");
    EXPECT_EQ(recs[9].substr(51, 3), "A23");
    EXPECT_EQ(recs[3].substr(18, 14), "00000000015500"); // 004 IRS total 155.00
    EXPECT_EQ(recs[10].substr(34, 15), "000000000015000"); // 009 IRS 150.00
    EXPECT_EQ(recs[7].substr(82, 9), "500715505");
    EXPECT_EQ(recs[8].substr(69, 22), "0000000000000000000000"); // exempt: no contributions, no entity
}

TEST(DmrFile, EmptyMonthAndNames) {
    auto in = tavernix::test::DmrMonth();
    in.rows.clear();
    const auto recs = Records(BuildDmrFile(in).text);
    ASSERT_EQ(recs.size(), 8u);
    EXPECT_EQ(recs[5].substr(94, 7), "0000002");
    EXPECT_EQ(recs[6].substr(0, 12), "099000000004");
    EXPECT_EQ(recs[7].substr(0, 12), "999000000006");
    in.taxOffice = "";
    EXPECT_EQ(Records(BuildDmrFile(in).text)[2].substr(3, 4), "0000");
    EXPECT_EQ(DmrFileName("001", "501964843", 2023, 12), "DMR_001_501964843_2023_12.txt");
    EXPECT_EQ(DmrRegionCode("Continente"), "C ");
    EXPECT_EQ(DmrRegionCode("Açores"), "RA");
    in = tavernix::test::DmrMonth();
    in.rows[0].nif = "";
    const auto o = BuildDmrFile(in);
    EXPECT_TRUE(o.nifError);
    EXPECT_EQ(Records(o.text)[5].substr(10, 9), "         ");
}

TEST(DarcFile, GoldenYear) {
    const std::string bytes = ToAnsiFile(BuildDarcFile(tavernix::test::DarcYear()));
    ExpectGolden("DARC_year.asc", bytes);
    EXPECT_EQ(Joined(tavernix::test::CheckDarcFile(bytes)), "");
    const auto recs = Records(bytes);
    ASSERT_EQ(recs.size(), 9u + 4u);
    EXPECT_EQ(recs[1].substr(0, 37), "002DANUAL5019648430001010100010101202");
    EXPECT_EQ(recs[2].substr(0, 7), "00312  ");                  // blanks stay blanks here
    EXPECT_EQ(recs[5].substr(16, 13), "0000000210055");        // type 1 without the suppressed row
    EXPECT_EQ(recs[5].substr(107, 13), "0000000025000");       // type 8
    EXPECT_EQ(recs[5].substr(120, 39), "000000000100000000000002500000000001250"); // liberatory, compensations, surtax
    EXPECT_EQ(recs[8].substr(49, 5), "A  C ");
    EXPECT_EQ(recs[10].substr(3, 30), "000000000235055000000000235805"); // 2350.55; + 10.00 - 2.50
    EXPECT_EQ(recs[10].substr(33, 15), "000000000275055");                // detail VRET includes ALTE 3
}

TEST(DarcFile, EmptyYearAndNegativeTotals) {
    auto in = tavernix::test::DarcYear();
    in.rows.clear();
    const auto recs = Records(BuildDarcFile(in));
    ASSERT_EQ(recs.size(), 9u);
    EXPECT_EQ(recs[5].substr(16, 13 * 11), std::string(13 * 11, '0'));
    EXPECT_EQ(recs[6].substr(120, 7), "0000000");
    EXPECT_EQ(recs[7].substr(0, 12), "006000000005");
    EXPECT_EQ(recs[8].substr(0, 12), "999000000007");
    EXPECT_EQ(DarcFileName("001", 2023), "DARC_001_2023.asc");
    // Compensations above the withholding have no sign position: refused, not written wrong.
    in = tavernix::test::DarcYear();
    in.rows[1].compensaIrs = 5000;
    EXPECT_THROW(BuildDarcFile(in), UserError);
}

TEST(DarcFile, TypesWithoutIncomeCodeCountOnlyInTheCompanyTotals) {
    auto in = tavernix::test::DarcYear();
    const auto before = Records(BuildDarcFile(in));
    auto contributions = tavernix::test::DarcLine(3, "204716624", 13, "", 0, 400.0, 0);
    contributions.taxasLiber = 100.0;
    contributions.compensaIrs = 30.0;
    contributions.descontos = 400.0;
    auto health = tavernix::test::DarcLine(1, "124885446", 14, "", 0, 0, 0);
    health.compensaIrs = 7.5;
    auto suppressed = tavernix::test::DarcLine(2, "507842545", 13, "", 3, 0, 0); // ALTE 3: in no total
    suppressed.taxasLiber = 1000.0;
    in.rows.insert(in.rows.begin() + 1, health);
    in.rows.insert(in.rows.end() - 1, suppressed);
    in.rows.push_back(contributions);
    const std::string bytes = ToAnsiFile(BuildDarcFile(in));
    EXPECT_EQ(Joined(tavernix::test::CheckDarcFile(bytes)), "");
    const auto recs = Records(bytes);
    ASSERT_EQ(recs.size(), before.size());                      // no J02 for types 13 and 14
    EXPECT_EQ(recs[5].substr(16, 104), before[5].substr(16, 104)); // withheld totals of types 1 to 8 unchanged
    EXPECT_EQ(recs[5].substr(120, 26), "00000000110000000000004000"); // 10.00 + 100.00; 2.50 + 30.00 + 7.50
    EXPECT_EQ(recs[10].substr(3, 30), "000000000235055000000000242055"); // 2350.55 + 110.00 - 40.00
    EXPECT_EQ(recs[10].substr(33, 100), before[10].substr(33, 100));      // detail totals and N as the J02 records
    for (std::size_t i : {6, 7, 8, 9, 11, 12}) EXPECT_EQ(recs[i], before[i]) << i; // J02, 006, 999
}

TEST(InsuranceFile, GoldenMonth) {
    const auto in = tavernix::test::InsuranceMonth();
    const std::string bytes = ToAnsiFile(BuildInsuranceFile(in));
    ExpectGolden("insurance_month.eur", bytes);
    EXPECT_EQ(Joined(tavernix::test::CheckInsuranceFile(bytes, false)), "");
    EXPECT_EQ(InsuranceFileName(in.policy, in.insurerCode, in.periodEnd), "0007" + std::string(14, '0') + "12034506" + "23.eur");
    EXPECT_EQ(InsuranceFileName("12345", 7, Date(2023, 6, 30)), "0007000000000000000123450623.eur");
    const auto recs = Records(bytes);
    EXPECT_EQ(recs[0].substr(0, 42), "R0FOLHAF  01202306000000000000001203450007");
    EXPECT_EQ(recs[2].substr(108, 16), "000150000051311 ");
    EXPECT_THROW(InsuranceFileName("../x", 7, Date(2023, 6, 30)), UserError);
}

TEST(StaffTables, GoldenXmlAndText) {
    const auto in = tavernix::test::StaffTablesYear();
    const std::string xml = BuildStaffTablesXml(in);
    ExpectGolden("QP_year.xml", xml);
    EXPECT_NE(xml.find("<nome_entidade>Taberna &amp; Adega &lt;Largo&gt; Conceição, Lda.</nome_entidade>"), std::string::npos);
    EXPECT_EQ(xml.find("<data_ult_prom>2010"), std::string::npos);           // promoted before admission
    EXPECT_NE(xml.find("<data_ult_prom>2015-09-01</data_ult_prom>"), std::string::npos); // same day as admission
    EXPECT_NE(xml.find("<nome>Rui O&apos;Neil</nome>"), std::string::npos);
    EXPECT_NE(xml.find("<pnt>37.5</pnt>"), std::string::npos);

    const std::string text = ToAnsiFile(BuildStaffTablesText(in));
    ExpectGolden("QP_year.xml_txt", text);
    EXPECT_EQ(Joined(tavernix::test::CheckStaffTablesText(text)), "");
    const auto recs = Records(text);
    // 00, 10, 20 (sede), 30 (123), 20 (second establishment, same agreement: no 30), 30 (77), four 40.
    std::string types;
    for (const auto& r : recs) types += r.substr(0, 2) + " ";
    EXPECT_EQ(types, "00 10 20 30 20 30 40 40 40 40 ");
    // A phone number longer than its nine positions is cut in both records: written whole it
    // would push the e-mail out of its columns.
    EXPECT_EQ(recs[0].substr(102, 18), "212345678000000000");
    EXPECT_EQ(recs[1].substr(102, 9), "212345678");
    EXPECT_EQ(recs[1].substr(199, 12), "000000500000");
    EXPECT_EQ(recs[5].substr(0, 11), "30000177   ");
    std::string situations;
    for (std::size_t i = 6; i < recs.size(); ++i) situations += recs[i][112];
    EXPECT_EQ(situations, "1032");
    EXPECT_EQ(recs[6].substr(131, 2), "10");   // situation 1: contract written as 0
    EXPECT_EQ(recs[7].substr(83, 6), "000000"); // promotion before admission
}

TEST(StaffTables, SituationAndNumbering) {
    auto in = tavernix::test::StaffTablesYear();
    auto w = in.workers[1];
    w.hFalt = 0;
    w.vExtr = w.vIrre = w.hExtr = 0;
    EXPECT_EQ(WorkerSituation(w), '0');
    w.hFalt = 4;
    EXPECT_EQ(WorkerSituation(w), '1');
    in.workers.assign(101, in.workers[0]);
    const auto recs = Records(BuildStaffTablesText(in));
    EXPECT_EQ(recs.back().substr(11, 2), "02");      // 101st worker: 99, then 01, 02
    EXPECT_EQ(recs[recs.size() - 3].substr(11, 2), "99");
    EXPECT_EQ(Joined(tavernix::test::CheckStaffTablesText(ToAnsiFile(BuildStaffTablesText(in)))), "");

    QpInput none = tavernix::test::StaffTablesYear();
    none.workers.clear();
    const std::string xml = BuildStaffTablesXml(none);
    EXPECT_NE(xml.find("        <estabs>\r\n        </estabs>\r\n"), std::string::npos);
    EXPECT_EQ(xml.find("<estab "), std::string::npos);
    EXPECT_EQ(StaffTablesFileName("001", "501964843", 2024), "QP_001_501964843_2024.xml");
}

TEST(StaffTables, MissingContractOrSituationIsLeftOut) {
    struct Case {
        std::string contract, situation;
        bool contractElement, situationElement;
        std::string record40; // situation and contract positions
    } cases[] = {
        {"", "3", false, true, "3 "},
        {"2", "", true, false, " 2"},
        {"", "", false, false, "  "},
        {"", "1", false, true, "10"}, // situation 1 writes 0 whatever the contract
    };
    for (const auto& c : cases) {
        auto in = tavernix::test::StaffTablesYear();
        in.workers.resize(1);
        in.workers[0].contract = c.contract;
        in.workers[0].situCode = c.situation;
        const std::string xml = BuildStaffTablesXml(in);
        EXPECT_EQ(xml.find("<tipo_contr") != std::string::npos, c.contractElement) << c.contract << "/" << c.situation;
        EXPECT_EQ(xml.find("<sit_prof") != std::string::npos, c.situationElement) << c.contract << "/" << c.situation;
        const std::string text = ToAnsiFile(BuildStaffTablesText(in));
        EXPECT_EQ(Joined(tavernix::test::CheckStaffTablesText(text)), "");
        EXPECT_EQ(Records(text).back().substr(131, 2), c.record40) << c.contract << "/" << c.situation;
    }
}

TEST(RecordText, StoredValuesNeverChangeTheOutputPath) {
    tavernix::test::TempDir dir;
    EXPECT_EQ(OutputPath(dir.path(), "DRI 501964843 06.txt"), dir.path() / "DRI 501964843 06.txt");
    EXPECT_THROW(OutputPath(dir.path(), SocialSecurityFileName("../../x", Date(2023, 6, 30))), UserError);
    EXPECT_THROW(OutputPath(dir.path() / "missing", "a.txt"), UserError);
}

TEST(RecordText, CharactersOutsideTheCodePageAreRefused) {
    EXPECT_EQ(ToAnsiFile("Conceição"), std::string("Concei\xe7\xe3o"));
    EXPECT_THROW(ToAnsiFile("Łukasz"), UserError);
}
