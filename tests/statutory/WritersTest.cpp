// Golden files: a small company and month, the expected bytes of every file, compared whole.
// Set TAVERNIX_UPDATE_GOLDEN=1 to rewrite them after a deliberate layout change (then read the
// diff before committing).

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <functional>

#include "FileChecker.h"
#include "Golden.h"
#include "WriterFixtures.h"
#include "base/CodePage.h"
#include "base/UserError.h"
#include "statutory/RecordCheck.h"
#include "statutory/RecordText.h"
#include "statutory/XmlWriter.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::ExpectGolden;
using namespace tavernix::statutory;
using tavernix::test::FixturesDir;
using tavernix::test::ReadFile;

namespace {

// Each string is followed by a newline, so an empty vector gives "" and every
// `EXPECT_EQ(Joined(...), "")` reads as "no problems", while a failure prints the whole list, one
// item per line.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v)
        s += x + "\n";
    return s;
}

// Records come back in file order and are indexed from 0, so `recs[2]` is the third record and
// every `substr(pos, len)` below uses zero-based offsets within one record.
std::vector<std::string> Records(const std::string& bytes) {
    return tavernix::test::SplitRecords(bytes, nullptr);
}

} // namespace

TEST(SocialSecurityFile, GoldenMonthWithThreeClasses) {
    // The fixture is built, converted to the ANSI code page, compared byte for byte with the
    // golden file, and then read back by the file checker before single fields are picked out.
    const std::string bytes = ToAnsiFile(BuildSocialSecurityFile(tavernix::test::SocialSecurityMonth()));
    ExpectGolden("DRI_month.txt", bytes);
    EXPECT_EQ(Joined(tavernix::test::CheckDriFile(bytes, true)), "");
    const auto recs = Records(bytes);
    // R0; class 1: two groups (3 + 1 lines); class 2: one group; class 3: an empty group.
    ASSERT_EQ(recs.size(), 1u + 5u + 3u + 3u + 2u);
    EXPECT_EQ(recs[2].substr(0, 17), "R2200123456700000");
    EXPECT_EQ(recs[2].substr(96, 22), "2023063000 P0001500000"); // month, days 300, sign, nature, amount, sign
    EXPECT_EQ(recs[4].substr(102, 3), "225");                    // 22.5 days
    EXPECT_EQ(recs[5].substr(56, 10), "3475000003");             // rate, count
    EXPECT_EQ(recs[7].substr(28, 17), "MARIA JOAO ALVES ");      // capitals without accents
    EXPECT_EQ(recs[7].substr(13, 4), "0012");
    // Only the presence of the name in the record is checked, not its position.
    EXPECT_NE(recs[10].find("RUI MANUEL COSTA"), std::string::npos); // the class 2 line only in its own section
    EXPECT_EQ(recs.back().substr(60, 6), "000000");                  // empty class 3 group
}

TEST(SocialSecurityFile, EdgeCases) {
    auto in = tavernix::test::SocialSecurityMonth();
    // With no class selected, only the R0 record is written: 12 characters of header and 106
    // spaces make the same 118 positions that each record has, followed by CR LF.
    in.classes = {false, false, false};
    EXPECT_EQ(BuildSocialSecurityFile(in), "R0RC4008  01" + std::string(106, ' ') + "\r\n");

    // The month in the name comes from the date: the 24th of June gives "06", and the day is not
    // written.
    EXPECT_EQ(SocialSecurityFileName("501964843", Date(2023, 6, 24)), "DRI 501964843 06.txt");

    in = tavernix::test::SocialSecurityMonth();
    in.lines[0].valRem = 10000000.0; // nine digits cannot hold it
    // `FAIL` runs only if no exception is thrown. The catch then checks that the message names the
    // field RVALREM, so the user can see which value overflowed.
    try {
        BuildSocialSecurityFile(in);
        FAIL() << "a value wider than its field must not be cut";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("RVALREM"), std::string::npos) << e.what();
    }
}

TEST(SocialSecurityFile, NamesAreCutToTheirFieldInPlainCapitalsAndEachChangeIsNamed) {
    // The Social Security knows people by their number: a long name is cut to its field, with
    // a warning naming the employee and the field, rather than the month left undeclared.
    struct Case {
        const char* what;
        std::string stored;
        // The expected text is padded with spaces to 60 before it is compared. "ANA SILVA", for
        // example, gets 51 spaces.
        std::string written; // the 60 characters of the field
        // An empty warning means `SocialSecurityNameWarnings` must return an empty list for that
        // case.
        std::string warning; // empty: only capitals and accents change
    };
    // Once capitalised and stripped of accents, this name is longer than 60 characters, so only
    // its first 60 survive, ending in "PEREIRA F".
    const std::string longName = "Maria da Conceição Albuquerque de Vasconcelos e Sá Pereira Fontes";
    const Case cases[] = {
        {"ordinal letters", "Mª da Graça 2º Nº", "MA DA GRACA 2O NO", ""},
        {"letters outside Windows-1252", "Łukasz Żółć Ærø", "LUKASZ ZOLC AERO", ""},
        {"too long", longName, "MARIA DA CONCEICAO ALBUQUERQUE DE VASCONCELOS E SA PEREIRA F",
         "Funcionário Nº 1 - " + longName +
             ": o nome (campo RNOMBEN) foi alterado no ficheiro: cortado a 60 caracteres: \"MARIA DA CONCEICAO "
             "ALBUQUERQUE DE VASCONCELOS E SA PEREIRA F\"."},
        {"no Latin form", "Ana 文 Silva", "ANA SILVA",
         "Funcionário Nº 1 - Ana 文 Silva: o nome (campo RNOMBEN) foi alterado no ficheiro: letras sem forma latina "
         "retiradas (\"文\")."},
        {"control character", "Ana\tSilva", "ANA SILVA",
         "Funcionário Nº 1 - Ana Silva: o nome (campo RNOMBEN) foi alterado no ficheiro: caracteres de controlo "
         "retirados."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto in = tavernix::test::SocialSecurityMonth();
        in.lines[0].nomBen = in.lines[1].nomBen = c.stored;
        const std::string bytes = ToAnsiFile(BuildSocialSecurityFile(in));
        // Both checkers must pass after any change to a name. A cut or cleaned name therefore
        // leaves every record at its full length and every total intact.
        EXPECT_EQ(Joined(tavernix::test::CheckDriFile(bytes, true)), "");
        EXPECT_EQ(Joined(CheckRemunerationRecords(bytes, false)), "");
        const auto recs = Records(bytes);
        EXPECT_EQ(recs[2].substr(28, 60), c.written + std::string(60 - c.written.size(), ' '));
        // The warnings are taken from the input alone, without building the file.
        const auto warnings = SocialSecurityNameWarnings(in);
        EXPECT_EQ(Joined(warnings), c.warning.empty() ? "" : c.warning + "\n");
    }
    auto in = tavernix::test::SocialSecurityMonth();
    // The firm's name field holds 66 characters, so 70 X's lose four, and the record still
    // measures 118.
    in.groups[0][0].razSoc = std::string(70, 'X');
    EXPECT_EQ(Records(BuildSocialSecurityFile(in))[1].size(), 118u);
    EXPECT_EQ(Joined(SocialSecurityNameWarnings(in)),
              "Firma: o nome da entidade empregadora (campo RRAZSOC) foi alterado no ficheiro: cortado a 66 "
              "caracteres: \"" +
                  std::string(66, 'X') + "\".\n");
}

// Rounded as the screen rounds (RoundToDecimals): a negative half goes towards zero there too.
TEST(RecordText, PatternsRoundAsTheScreenAndDropTheSeparator) {
    struct Case {
        double v;
        int i, d;
        const char* want;
    } cases[] = {{1234.5, 7, 2, "000123450"}, {30, 2, 1, "300"},   {23.75, 2, 2, "2375"},     {0.125, 1, 2, "013"},
                 {-0.125, 1, 2, "012"},       {0.05, 2, 1, "001"}, {0.004, 7, 2, "000000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(PatternDigits(c.v, c.i, c.d, "x"), c.want) << c.v;
    // 100 needs three integer digits where only two are allowed, so it is refused rather than
    // written cut.
    EXPECT_THROW(PatternDigits(100, 2, 1, "dias"), UserError);
    // The amount goes to whole cents (123456) and is left-padded with zeros to 14 digits.
    EXPECT_EQ(CentsField(1234.56, 14, "x"), "00000000123456");
    EXPECT_THROW(CentsField(-0.01, 13, "x"), UserError);
    // 1e11 is 1e13 cents, which needs 14 digits, one more than the 13 given.
    EXPECT_THROW(CentsField(1e11, 13, "x"), UserError);
    // Trailing spaces are dropped and the digits are zero-padded on the left to four; a longer
    // number keeps only its last four digits, as "123456" gives "3456".
    EXPECT_EQ(NumberPart2("12  "), "0012");
    EXPECT_EQ(NumberPart2("123456"), "3456");
}

TEST(DmrFile, GoldenMonthInTheCurrentLayout) {
    const DmrOutput o = BuildDmrFile(tavernix::test::DmrMonth());
    // Problems are checked before the text is used: when the builder lists problems, the text is
    // empty (see the missing-data test).
    ASSERT_EQ(Joined(o.problems), "");
    const std::string bytes = ToAnsiFile(o.text);
    ExpectGolden("DMR_month.txt", bytes);
    EXPECT_EQ(Joined(tavernix::test::CheckDmrFile(bytes)), "");
    EXPECT_EQ(Joined(CheckDmrRecords(bytes)), "");
    const auto recs = Records(bytes);
    ASSERT_EQ(recs.size(), 8u + 8u);
    EXPECT_EQ(recs[0].substr(0, 10), "001ASCII05");
    // This record 003 is compared with the one in the substitution test: there, a substitution
    // puts "2" where this has "1" and fills in the change date and the impediment fields that are
    // zeros and spaces here.
    EXPECT_EQ(recs[2].substr(0, 53), std::string("003") + "1234" + "1" + "0" + "00000000" + "124885446" + "204716624" +
                                         "  " + "00000000" + "00000000");
    // Each line by what it is: pay, meal allowance (exempt part), allowances, and a young
    // worker's pay under A68 with the subsidies apart.
    std::string types;
    // Records 5 to 12 are the eight detail lines. Five characters from offset 53 hold each line's
    // income type and its location.
    for (std::size_t i = 5; i < 13; ++i)
        types += recs[i].substr(53, 5) + "|";
    // Each worker where the worker earns: the declaration's region, the worker's own zone, abroad.
    EXPECT_EQ(types, "A  RM|A21RM|A  RA|A22E |A23E |A68RM|A3 RM|A4 RM|");
    EXPECT_EQ(recs[5].substr(38, 20), "+00000000151050A  RM");
    // The IRS of a worker with no subject income goes on the first line there is.
    EXPECT_EQ(recs[8].substr(58, 14), "+0000000000500");
    // Worker 4: the whole ordinary pay on A68, exempt part included; each subsidy with its own
    // withholding and share of the contributions, the rest of the month on the pay.
    EXPECT_EQ(recs[10].substr(38, 20), "+00000000020000A68RM");
    EXPECT_EQ(recs[10].substr(58, 37), "+0000000001800+0000000002200500792968");
    EXPECT_EQ(recs[11].substr(38, 20), "+00000000080000A3 RM");
    EXPECT_EQ(recs[11].substr(58, 37), "+0000000001000+0000000008800500792968");
    EXPECT_EQ(recs[12].substr(38, 20), "+00000000090000A4 RM");
    EXPECT_EQ(recs[12].substr(58, 37), "+0000000001200+0000000009900500792968");
    EXPECT_EQ(recs[7].substr(86, 9), "505305500");
    // 004: subject 3610.50, nothing exempt; 005: not subject 202.34 and the whole 3812.84.
    EXPECT_EQ(recs[3].substr(3, 16), "+000000000361050");
    EXPECT_EQ(recs[3].substr(79, 16), "+000000000000000");
    EXPECT_EQ(recs[4].substr(3, 16), "+000000000020234");
    EXPECT_EQ(recs[4].substr(79, 17), "+0000000000381284");
    // With these eight detail records this field reads 10. In the empty month, which has eight
    // records, the same offset of record 5 reads 2.
    EXPECT_EQ(recs[13].substr(100, 7), "0000010");
}

TEST(DmrFile, JustoImpedimentoAndSubstitution) {
    auto in = tavernix::test::DmrMonth();
    // A substitution, with impediment reason "03" and its two dates, is laid out in record 003
    // from offset 7, as the expectation below spells out.
    in.replacement = true;
    in.impediment = "03";
    in.impedimentFrom = Date(2023, 7, 5);
    in.impedimentTo = Date(2023, 7, 20);
    const auto o = BuildDmrFile(in);
    ASSERT_EQ(Joined(o.problems), "");
    // A substitution carries its change date: the declaration date unless given.
    EXPECT_EQ(Records(o.text)[2].substr(7, 46),
              std::string("2") + "0" + "20230710" + "124885446" + "204716624" + "03" + "20230705" + "20230720");
    in.changeDate = Date(2023, 7, 15);
    // Given a change date, positions 9 to 16 take it in place of the declaration date.
    EXPECT_EQ(Records(BuildDmrFile(in).text)[2].substr(9, 8), "20230715");
}

TEST(DmrFile, CorrectionsAreNegativeLinesExceptInJanuary) {
    auto in = tavernix::test::DmrMonth();
    // A negative holiday subsidy and its negative IRS become a line of their own with minus signs
    // (record 6), while the pay line in record 5 keeps the rest.
    in.rows[0].subsidioFerias = -100.0; // a holiday subsidy paid in excess in an earlier month
    in.rows[0].irsFerias = -12.0;
    auto o = BuildDmrFile(in);
    ASSERT_EQ(Joined(o.problems), "");
    const std::string bytes = ToAnsiFile(o.text);
    EXPECT_EQ(Joined(tavernix::test::CheckDmrFile(bytes)), "");
    EXPECT_EQ(Joined(CheckDmrRecords(bytes)), "");
    const auto recs = Records(bytes);
    EXPECT_EQ(recs[6].substr(38, 34), "-00000000010000A3 RM-0000000001200");
    EXPECT_EQ(recs[5].substr(58, 14), "+0000000016200"); // the pay keeps the rest: 150.00 + 12.00

    // The same input dated January gives no text and exactly one problem, which quotes the
    // negative amount in Portuguese form.
    in.month = 1;
    o = BuildDmrFile(in);
    EXPECT_TRUE(o.text.empty());
    ASSERT_EQ(o.problems.size(), 1u);
    EXPECT_EQ(o.problems[0], "Funcionário Nº 1 - Ana Maria Sousa: a linha A3 tem valores negativos (-100,00 €), que a "
                             "declaração de janeiro não aceita; corrija o processamento.");
}

TEST(DmrFile, MissingDataIsRefusedWithAListAndNoText) {
    struct Case {
        const char* what;
        std::function<void(DmrInput&)> change;
        // Each expected problem is a prefix: the `rfind(prefix, 0) == 0` check below allows any
        // wording after it, but the number of problems must match exactly.
        std::vector<std::string> problems;
    } cases[] = {
        {"company NIF", [](DmrInput& in) { in.companyNif = "501964842"; }, {"Firma: o NIF da empresa"}},
        {"tax office", [](DmrInput& in) { in.taxOffice = "12"; }, {"Firma: o código do serviço de finanças"}},
        {"no accountant", [](DmrInput& in) { in.nifToc = "000000000"; }, {"Firma: o NIF do contabilista certificado"}},
        {"no representative", [](DmrInput& in) { in.nifRep = ""; }, {"Firma: o NIF do representante legal"}},
        {"employee NIF",
         [](DmrInput& in) { in.rows[1].nif = "501964842"; },
         {"Funcionário Nº 2 - José Carlos Pires: o NIF"}},
        {"contribution entity",
         [](DmrInput& in) { in.rows[3].contributionEntity = ""; },
         {"Funcionário Nº 4 - Inês Carvalho: o regime"}},
        {"unknown location",
         [](DmrInput& in) { in.rows[1].location = "XX"; },
         {"Funcionário Nº 2 - José Carlos Pires: o local de obtenção do rendimento é desconhecido"}},
        {"withholding without income",
         [](DmrInput& in) {
             // Row 1's other subject income is zeroed while it keeps IRS 10, so the row withholds
             // without any income.
             in.rows[1].outrosAboRegSuj = 0;
             in.rows[1].irs = 10;
         },
         {"Funcionário Nº 2 - José Carlos Pires: tem IRS, contribuições ou quotizações no mês mas nenhum "
          "rendimento"}},
        {"impediment dates",
         [](DmrInput& in) { in.impediment = "03"; },
         {"Justo impedimento: falta a data de ocorrência", "Justo impedimento: falta a data de cessação"}},
        {"impediment reason",
         [](DmrInput& in) {
             // Only the reason is listed here, even though no end date is set.
             in.impediment = "7";
             in.impedimentFrom = Date(2023, 7, 1);
         },
         {"Justo impedimento: o motivo"}},
    };
    for (const auto& c : cases) {
        auto in = tavernix::test::DmrMonth();
        // Each case starts from a fresh fixture, so changes never pile up from one case to the
        // next.
        c.change(in);
        const auto o = BuildDmrFile(in);
        EXPECT_TRUE(o.text.empty()) << c.what;
        ASSERT_EQ(o.problems.size(), c.problems.size()) << c.what << "\n" << Joined(o.problems);
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_EQ(o.problems[i].rfind(c.problems[i], 0), 0u) << o.problems[i];
    }
    // The NIF warning of each employee stays as it was shown before.
    auto in = tavernix::test::DmrMonth();
    // An empty employee NIF is reported through `nifError` and a single CR LF formatted warning.
    // Those are checked here, not `problems`.
    in.rows[1].nif = "";
    const auto o = BuildDmrFile(in);
    EXPECT_TRUE(o.nifError);
    ASSERT_EQ(o.warnings.size(), 1u);
    EXPECT_EQ(o.warnings[0],
              "Funcionário Nº 2 - José Carlos Pires\r\n\r\nO NIF do funcionário não está preenchido ou está "
              "incorrecto.\r\n\r\n"
              "Corrija o erro e volte a criar o ficheiro.\r\n\r\nSe não corrigir o erro, o ficheiro não será validado "
              "na AT.");
}

TEST(DmrFile, EmptyMonthAndNames) {
    auto in = tavernix::test::DmrMonth();
    // Without rows the file still has its eight fixed records, and the counter records 099 and 999
    // read 4 and 6.
    in.rows.clear();
    const std::string bytes = ToAnsiFile(BuildDmrFile(in).text);
    const auto recs = Records(bytes);
    ASSERT_EQ(recs.size(), 8u);
    EXPECT_EQ(recs[5].substr(100, 7), "0000002");
    EXPECT_EQ(recs[6].substr(0, 12), "099000000004");
    EXPECT_EQ(recs[7].substr(0, 12), "999000000006");
    // Laid out, but not handed over: a declaration without a single line.
    EXPECT_NE(Joined(CheckDmrRecords(bytes)).find("nenhuma linha"), std::string::npos);
    EXPECT_EQ(DmrFileName("001", "501964843", 2023, 12), "DMR_001_501964843_2023_12.txt");
    EXPECT_EQ(DmrRegionCode("Continente"), "C ");
    EXPECT_EQ(DmrRegionCode("Açores"), "RA");
    // With "C " as the declaration's region, zones 2 and 3 map to "RA" and "RM". Zone 0 takes the
    // region passed in. The `true` flag gives "E " whatever the zone.
    EXPECT_EQ(IncomeLocation(2, false, "C "), "RA");
    EXPECT_EQ(IncomeLocation(3, false, "C "), "RM");
    EXPECT_EQ(IncomeLocation(0, false, "RM"), "RM"); // the program's zone: the declaration's region
    EXPECT_EQ(IncomeLocation(1, true, "C "), "E ");
}

TEST(DarcFile, GoldenYear) {
    const std::string bytes = ToAnsiFile(BuildDarcFile(tavernix::test::DarcYear()));
    ExpectGolden("DARC_year.asc", bytes);
    EXPECT_EQ(Joined(tavernix::test::CheckDarcFile(bytes)), "");
    const auto recs = Records(bytes);
    EXPECT_EQ(recs[0].substr(0, 10), "001ASCII12");
    EXPECT_EQ(recs[1].substr(0, 41), "002DANUAL50196484320230101202312312023EUR");
    EXPECT_EQ(recs[2].substr(0, 62), std::string("003") + "1234" + "56101" + "000" + "0000" + "00000" + "1" + "0" +
                                         "00000000" + "204716624" + "124885446" + "  " + "00000000");
    // Nine fixed records and three detail records: the fixture's suppressed row adds no record of
    // its own.
    ASSERT_EQ(recs.size(), 9u + 3u);                                               // the suppressed row has no record
    EXPECT_EQ(recs[5].substr(16, 13), "0000000210055");                            // A without the suppressed row
    EXPECT_EQ(recs[5].substr(94, 13), "0000000025000");                            // H
    EXPECT_EQ(recs[5].substr(107, 13), "0000000000000");                           // IRC
    EXPECT_EQ(recs[5].substr(120, 39), "000000000100000000000002500000000001250"); // liberatory, compensations, surtax
    EXPECT_EQ(recs[7].substr(35, 23),
              std::string("0000") + "00000000030000" + "F  RA");        // year of earlier income, income, where
    EXPECT_EQ(recs[9].substr(3, 30), "000000000235055000000000235805"); // 2350.55; + 10.00 - 2.50
    EXPECT_EQ(recs[9].substr(33, 15), "000000000235055");               // the lines' IRS is J01's
}

TEST(DarcFile, EmptyYearAndNegativeTotals) {
    auto in = tavernix::test::DarcYear();
    in.rows.clear();
    const auto recs = Records(BuildDarcFile(in));
    // With no rows, all eleven 13-digit totals from offset 16 are zeros, and the counters in
    // records 006 and 999 read 5 and 7.
    ASSERT_EQ(recs.size(), 9u);
    EXPECT_EQ(recs[5].substr(16, 13 * 11), std::string(13 * 11, '0'));
    EXPECT_EQ(recs[6].substr(120, 7), "0000000");
    EXPECT_EQ(recs[7].substr(0, 12), "006000000005");
    EXPECT_EQ(recs[8].substr(0, 12), "999000000007");
    EXPECT_EQ(DarcFileName("001", 2023), "DARC_001_2023.asc");
    // Compensations above the withholding have no sign position: refused, not written wrong.
    in = tavernix::test::DarcYear();
    // When compensations exceed the withholding the result would be negative, and that field has
    // no sign position, so the build throws.
    in.rows[1].compensaIrs = 5000;
    EXPECT_THROW(BuildDarcFile(in), UserError);
}

TEST(DarcFile, TypesWithoutIncomeCodeCountOnlyInTheCompanyTotals) {
    auto in = tavernix::test::DarcYear();
    // The output before any insertion is the baseline: every record or field that the new rows
    // must not touch is compared against it.
    const auto before = Records(BuildDarcFile(in));
    auto contributions = tavernix::test::DarcLine(3, "204716624", 13, "", 0, 400.0, 0);
    contributions.taxasLiber = 100.0;
    contributions.compensaIrs = 30.0;
    contributions.descontos = 400.0;
    auto health = tavernix::test::DarcLine(1, "124885446", 14, "", 0, 0, 0);
    health.compensaIrs = 7.5;
    auto suppressed = tavernix::test::DarcLine(2, "507842545", 13, "", 3, 0, 0); // ALTE 3: in no total
    suppressed.taxasLiber = 1000.0;
    // The health row goes in after the first row, the suppressed row before the last one, and the
    // contributions row at the end, so each sits at a different position in the list. `end() - 1`
    // needs a non-empty fixture.
    in.rows.insert(in.rows.begin() + 1, health);
    in.rows.insert(in.rows.end() - 1, suppressed);
    in.rows.push_back(contributions);
    const std::string bytes = ToAnsiFile(BuildDarcFile(in));
    EXPECT_EQ(Joined(tavernix::test::CheckDarcFile(bytes)), "");
    const auto recs = Records(bytes);
    ASSERT_EQ(recs.size(), before.size());                              // no J02 for types 13 and 14
    EXPECT_EQ(recs[5].substr(16, 104), before[5].substr(16, 104));      // withheld totals of types 1 to 8 unchanged
    EXPECT_EQ(recs[5].substr(120, 26), "00000000110000000000004000");   // 10.00 + 100.00; 2.50 + 30.00 + 7.50
    EXPECT_EQ(recs[9].substr(3, 30), "000000000235055000000000242055"); // 2350.55 + 110.00 - 40.00
    EXPECT_EQ(recs[9].substr(33, 100), before[9].substr(33, 100));      // detail totals and N as the J02 records
    // The detail records, 006 and 999 are byte-identical to the baseline, so types 13 and 14 and
    // ALTE 3 leave only the J01 totals changed.
    for (std::size_t i : {6, 7, 8, 10, 11})
        EXPECT_EQ(recs[i], before[i]) << i; // J02, 006, 999
}

TEST(DarcFile, DependentWorkStaysInTheMonthlyDeclarationAndTheFormOrdersTheTotals) {
    auto in = tavernix::test::DarcYear();
    in.rows.push_back(tavernix::test::DarcLine(3, "204716624", 6, "G", 0, 500.0, 140.0)); // capital gains
    in.rows.push_back(tavernix::test::DarcLine(3, "204716624", 5, "F", 0, 800.0, 200.0)); // rents
    // When the company also files the monthly declaration, the dependent work (type A) falls out
    // of the totals: A reads zero here, against 2100.55 in the golden year.
    in.filesDmr = true;
    ASSERT_EQ(Joined(DarcMissingData(in)), "");
    const std::string bytes = ToAnsiFile(BuildDarcFile(in));
    EXPECT_EQ(Joined(tavernix::test::CheckDarcFile(bytes)), "");
    EXPECT_EQ(Joined(CheckDarcRecords(bytes)), "");
    const auto recs = Records(bytes);
    std::string types;
    for (std::size_t i = 6; i + 3 < recs.size(); ++i)
        types += recs[i].substr(53, 3) + "|";
    EXPECT_EQ(types, "F  |H  |G  |F  |");
    // A, B, E, EE, F, G, H, IRC; the surtax of dependent work is not declared here either.
    EXPECT_EQ(recs[5].substr(16, 104),
              std::string(52, '0') + "0000000020000" + "0000000014000" + "0000000025000" + std::string(13, '0'));
    EXPECT_EQ(recs[5].substr(146, 13), std::string(13, '0'));

    // Only dependent work: nothing to declare, said so.
    in.rows = {tavernix::test::DarcLine(1, "124885446", 1, "A", 0, 21000.0, 2100.55)};
    EXPECT_EQ(DarcNothingToDeclare(in).rfind("Não há rendimentos a declarar na Modelo 10", 0), 0u);
    in.filesDmr = false; // a company outside the monthly declaration declares the same line here
    EXPECT_EQ(DarcNothingToDeclare(in), "");
}

TEST(DarcFile, OnlyTheIncomeCodesOfTheCurrentInstructionsAreWritten) {
    // Each accumulation type without a code of its own in the year declared is refused by name:
    // written, it would be refused by the portal, and its withholding would swell a J01 total
    // that its lines do not add up to.
    struct Case {
        int type;
        int year;
        const char* text;
    };
    const Case refused[] = {
        {3, 2023, "C - Comissões (Categoria C)"},
        {9, 2023, "S - Rendimentos isentos suj. englobamento"},
        {10, 2023, "B1 - Trab.independente (isento)"},
        {11, 2023, "E1 - Capitais (isento)"},
        {8, 2020, "R - Retenções de IRC"},
        {4, 2015, "E - Outros rendimentos de capitais"},
    };
    for (const auto& c : refused) {
        // Setting the year is what makes some types refused: type 8 is refused in 2020 but still
        // gets "R" in 2019, and type 4 is refused in 2015 but gets "E" in 2014.
        auto in = tavernix::test::DarcYear();
        in.year = c.year;
        auto row = tavernix::test::DarcLine(3, "204716624", c.type, "", 0, 500.0, 50.0);
        row.name = "Rui Costa";
        in.rows.push_back(row);
        const auto problems = DarcMissingData(in);
        // Exactly one problem is expected, naming the employee, the year and the type's text, and
        // the build must throw for the same input.
        ASSERT_EQ(problems.size(), 1u) << c.type << "\n" << Joined(problems);
        EXPECT_EQ(problems[0], fmt::format("Funcionário Nº 3 - Rui Costa: os acumulados de {} do tipo \"{}\" não têm "
                                           "código de rendimento nas instruções em vigor da Modelo 10; passe-os para o "
                                           "tipo certo (acumulados anuais).",
                                           c.year, c.text));
        EXPECT_THROW(BuildDarcFile(in), UserError) << c.type;
    }
    // The codes of their years are still written for those years.
    EXPECT_EQ(Modelo10IncomeCode(8, 2019), "R");
    EXPECT_EQ(Modelo10IncomeCode(4, 2014), "E");
    EXPECT_EQ(Modelo10IncomeCode(12, 2023), "F1");
    // Business income: J01 B is its lines' sum, nothing else.
    auto in = tavernix::test::DarcYear();
    // A type 2 line withholding 575.00 makes J01 B exactly 575.00, at offsets 29 to 41.
    in.rows.push_back(tavernix::test::DarcLine(3, "204716624", 2, "", 0, 2300.0, 575.0));
    const std::string bytes = ToAnsiFile(BuildDarcFile(in));
    EXPECT_EQ(Joined(tavernix::test::CheckDarcFile(bytes)), "");
    EXPECT_EQ(Joined(CheckDarcRecords(bytes)), "");
    EXPECT_EQ(Records(bytes)[5].substr(29, 13), "0000000057500");
}

TEST(DarcFile, MissingDataIsListed) {
    struct Case {
        std::function<void(DarcInput&)> change;
        const char* problem;
    } cases[] = {
        {[](DarcInput& in) { in.taxOffice = ""; }, "Firma: o código do serviço de finanças"},
        {[](DarcInput& in) { in.cae = "Resta"; }, "Firma: o código CAE"},
        {[](DarcInput& in) { in.nifRep = "000000000"; }, "Firma: o NIF do representante legal"},
        {[](DarcInput& in) { in.nifToc = "1"; }, "Firma: o NIF do contabilista certificado"},
        {[](DarcInput& in) { in.rows[3].nif = "204716625"; }, "Funcionário Nº 3 - : o NIF"},
    };
    for (const auto& c : cases) {
        auto in = tavernix::test::DarcYear();
        c.change(in);
        const auto problems = DarcMissingData(in);
        // Each change must produce a single problem starting with the given prefix. The fixture's
        // row 3 has no name, so nothing stands between the dash and the colon.
        ASSERT_EQ(problems.size(), 1u) << c.problem << "\n" << Joined(problems);
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
}

TEST(InsuranceFile, GoldenMonth) {
    const auto in = tavernix::test::InsuranceMonth();
    const std::string bytes = ToAnsiFile(BuildInsuranceFile(in));
    ExpectGolden("insurance_month.eur", bytes);
    EXPECT_EQ(Joined(tavernix::test::CheckInsuranceFile(bytes, false)), "");
    // Insurer code 7 gives "0007". The policy is left-padded with zeros to 20 characters, followed
    // by the month "06" and the two-digit year "23". A policy such as "../x" is refused.
    EXPECT_EQ(InsuranceFileName(in.policy, in.insurerCode, in.periodEnd),
              "0007" + std::string(14, '0') + "12034506" + "23.eur");
    EXPECT_EQ(InsuranceFileName("12345", 7, Date(2023, 6, 30)), "0007000000000000000123450623.eur");
    const auto recs = Records(bytes);
    EXPECT_EQ(recs[0].substr(0, 42), "R0FOLHAF  01202306000000000000001203450007");
    EXPECT_EQ(recs[2].substr(108, 16), "000150000051311 ");
    EXPECT_THROW(InsuranceFileName("../x", 7, Date(2023, 6, 30)), UserError);
    // `true` selects the insurance layout; the Social Security file passes `false` for the same
    // check.
    EXPECT_EQ(Joined(CheckRemunerationRecords(bytes, true)), "");
}

TEST(RemunerationFiles, MissingDataIsListedByEmployeeAndField) {
    struct Case {
        std::function<void(InsuranceInput&)> change;
        const char* problem;
    } cases[] = {
        {[](InsuranceInput& in) { in.lines[2].numBen = in.lines[3].numBen = in.lines[4].numBen = "           "; },
         "Funcionário Nº 2 - JOSE CARLOS PIRES: falta o número de identificação da Segurança Social"},
        {[](InsuranceInput& in) { in.lines[0].numBen = in.lines[1].numBen = "12345678911"; },
         "Funcionário Nº 1 - ANA MARIA SOUSA: o número de identificação da Segurança Social \"12345678911\" é "
         "inválido"},
        {[](InsuranceInput& in) { in.lines[6].datNasc = "        "; },
         "Funcionário Nº 4 - MARIA JOÃO ALVES: falta a data de nascimento"},
        {[](InsuranceInput& in) { in.groups[1].numCont1 = "20012345671"; },
         "Estabelecimento 0012: o número de identificação"},
        {[](InsuranceInput& in) { in.lines[6].profissao = 0; },
         "Funcionário Nº 4 - MARIA JOÃO ALVES: a profissão do funcionário não tem o código"},
        {[](InsuranceInput& in) { in.insurerCode = 0; }, "Seguro: falta o código da seguradora"},
        {[](InsuranceInput& in) { in.policy = ""; }, "Seguro: falta o número da apólice"},
    };
    // The unchanged fixture must list nothing, so each problem below comes from its own change
    // alone.
    EXPECT_EQ(Joined(InsuranceMissingData(tavernix::test::InsuranceMonth())), "");
    for (const auto& c : cases) {
        auto in = tavernix::test::InsuranceMonth();
        c.change(in);
        const auto problems = InsuranceMissingData(in);
        ASSERT_EQ(problems.size(), 1u) << c.problem << "\n" << Joined(problems);
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
    // The Social Security file asks the same of its lines, but no profession.
    auto ss = tavernix::test::SocialSecurityMonth();
    EXPECT_EQ(Joined(SocialSecurityMissingData(ss)), "");
    for (auto& l : ss.lines)
        l.profissao = 0;
    ss.lines[5].numBen = "";
    const auto problems = SocialSecurityMissingData(ss);
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find("RUI MANUEL COSTA"), std::string::npos);
}

TEST(RecordText, NamesInCapitalsWithoutAccents) {
    const std::pair<const char*, const char*> cases[] = {
        {"Zoë Núñez", "ZOE NUNEZ"},           {"Hélène Ìtalo", "HELENE ITALO"},
        {"João Conceição", "JOAO CONCEICAO"}, {"Åsa Øyvind Straße", "ASA OYVIND STRASSE"},
        {"ý ÿ þ æ Æ", "Y Y TH AE AE"},        {"Rui O'Neil, Lda.", "RUI O'NEIL, LDA."},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(PlainCapitals(in), want) << in;
}

TEST(SelfCheck, ATamperedFileIsCaughtAndNeverTakesTheDeclarationsName) {
    const std::string dmr = ToAnsiFile(BuildDmrFile(tavernix::test::DmrMonth()).text);
    const std::string darc = ToAnsiFile(BuildDarcFile(tavernix::test::DarcYear()));
    const std::string dri = ToAnsiFile(BuildSocialSecurityFile(tavernix::test::SocialSecurityMonth()));
    const std::string eur = ToAnsiFile(BuildInsuranceFile(tavernix::test::InsuranceMonth()));
    struct Case {
        std::string bytes;
        FileCheck check;
        // The offsets assume whole records in the file: 174 bytes for DMR and DARC, 120 for the
        // Social Security file (118 plus CR LF), and 126 for the insurance file. 174 × 13 + 105,
        // for example, is position 105 of record 13, the counter field.
        std::size_t at; // a digit of a detail amount, or a character of a counter
        const char* found;
    } cases[] = {
        {dmr, CheckDmrRecords, 174 * 5 + 50, "Registo 004"},
        {dmr, CheckDmrRecords, 174 * 13 + 105, "Registo 009: número de registos"},
        {darc, CheckDarcRecords, 174 * 6 + 50, "Registo J99: rendimentos"},
        {dri, [](const std::string& b) { return CheckRemunerationRecords(b, false); }, 120 * 2 + 114,
         "total das remunerações"},
        {eur, [](const std::string& b) { return CheckRemunerationRecords(b, true); }, 126 * 2 + 114,
         "total das remunerações"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Joined(c.check(c.bytes)), "") << c.found;
        std::string bad = c.bytes;
        // A '9' becomes '8' and any other digit goes up by one, so the character is still a digit
        // and only the check on the total or count can catch the change.
        bad[c.at] = bad[c.at] == '9' ? '8' : static_cast<char>(bad[c.at] + 1);
        EXPECT_NE(Joined(c.check(bad)).find(c.found), std::string::npos) << Joined(c.check(bad));
        std::string cut = c.bytes;
        cut.erase(c.at, 1);
        // Removing one character shortens a record, and that is reported as a wrong number of
        // characters.
        EXPECT_NE(Joined(c.check(cut)).find("caracteres"), std::string::npos);

        tavernix::test::TempDir dir;
        const auto target = dir.path() / "declaracao.txt";
        tavernix::test::WriteFile(target, "anterior");
        // A file that fails its check is not written, and the earlier content "anterior" stays.
        // The good bytes then replace it, and the directory holds exactly one file, so no
        // temporary file is left behind.
        EXPECT_FALSE(WriteCheckedFile(target, bad, c.check).empty());
        EXPECT_EQ(ReadFile(target), "anterior");
        EXPECT_TRUE(WriteCheckedFile(target, c.bytes, c.check).empty());
        EXPECT_EQ(ReadFile(target), c.bytes);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, 1u);
    }
}

TEST(StaffTables, GoldenXmlAndText) {
    const auto in = tavernix::test::StaffTablesYear();
    const std::string xml = BuildStaffTablesXml(in);
    ExpectGolden("QP_year.xml", xml);
    // &, < and > are written as entities, and the accented letters are written as they are.
    EXPECT_NE(xml.find("<nome_entidade>Taberna &amp; Adega &lt;Largo&gt; Conceição, Lda.</nome_entidade>"),
              std::string::npos);
    // A promotion dated before admission gets no element at all. One on the admission day is
    // written as year and month.
    EXPECT_EQ(xml.find("<data_ult_prom>2010"), std::string::npos);                    // promoted before admission
    EXPECT_NE(xml.find("<data_ult_prom>2015-09</data_ult_prom>"), std::string::npos); // same day as admission
    EXPECT_NE(xml.find("<nome>Rui O&apos;Neil</nome>"), std::string::npos);
    EXPECT_NE(xml.find("<pnt>375</pnt>"), std::string::npos);
    EXPECT_NE(xml.find("<estab id=\"2\" sede=\"N\">"), std::string::npos);
    EXPECT_NE(xml.find("<total_pess_servico_31Out>4</total_pess_servico_31Out>"), std::string::npos);
    // Each allowance in its own element; each worker's nationality.
    const auto meal = xml.find("<sub_ref_Out>132.00</sub_ref_Out>");
    ASSERT_NE(meal, std::string::npos) << xml;
    // The first `out_sub_Out` after the meal allowance must be the 40.00 one, so the two
    // allowances are not merged.
    EXPECT_EQ(xml.find("<out_sub_Out>", meal), xml.find("<out_sub_Out>40.00</out_sub_Out>"));
    EXPECT_NE(xml.find("<nacionalidade tbl=\"RU_CODPAIS\">BR</nacionalidade>"), std::string::npos);
    EXPECT_NE(xml.find("<nacionalidade tbl=\"RU_CODPAIS\">PT</nacionalidade>"), std::string::npos);

    const std::string text = ToAnsiFile(BuildStaffTablesText(in));
    ExpectGolden("QP_year.xml_txt", text);
    EXPECT_EQ(Joined(tavernix::test::CheckStaffTablesText(text)), "");
    const auto recs = Records(text);
    // 00, 10, 20 (sede), 30 (123), 20 (second establishment, same agreement: no 30), 30 (77), four 40.
    std::string types;
    // The first two characters of each record give its type. Worker records (40) come last.
    for (const auto& r : recs)
        types += r.substr(0, 2) + " ";
    EXPECT_EQ(types, "00 10 20 30 20 30 40 40 40 40 ");
    // A phone number longer than its nine positions is cut in both records: written whole it
    // would push the e-mail out of its columns.
    EXPECT_EQ(recs[0].substr(102, 18), "212345678000000000");
    EXPECT_EQ(recs[1].substr(102, 9), "212345678");
    EXPECT_EQ(recs[1].substr(199, 12), "000000500000");
    EXPECT_EQ(recs[5].substr(0, 11), "30000177   ");
    std::string situations;
    // Offset 112 of each record 40 holds the worker's situation. The four workers read 1, 0, 3 and
    // 2.
    for (std::size_t i = 6; i < recs.size(); ++i)
        situations += recs[i][112];
    EXPECT_EQ(situations, "1032");
    EXPECT_EQ(recs[6].substr(131, 2), "10");    // situation 1: contract written as 0
    EXPECT_EQ(recs[7].substr(83, 6), "000000"); // promotion before admission
}

TEST(StaffTables, HostileNamesNeverBreakARecordNorReachAFileRaw) {
    auto in = tavernix::test::StaffTablesYear();
    // Tabs and newlines become spaces in the XML, and a separate warning names the employee.
    in.workers[0].name = "Ana\tMaria\nSousa";
    in.workers[1].name = "José Carlos Pires de Albuquerque e Vasconcelos Sampaio";
    const std::string xml = BuildStaffTablesXml(in);
    EXPECT_NE(xml.find("<nome>Ana Maria Sousa</nome>"), std::string::npos);
    EXPECT_EQ(Joined(StaffTablesControlCharacterWarnings(in)),
              "Funcionário Nº 1 - Ana Maria Sousa: o nome tem caracteres de controlo (tabulação, mudança de linha), "
              "que os ficheiros escrevem sem eles; corrija a ficha do funcionário.\n");
    const std::string text = ToAnsiFile(BuildStaffTablesText(in));
    EXPECT_EQ(Joined(tavernix::test::CheckStaffTablesText(text)), "");
    const auto recs = Records(text);
    // Cut to the forty characters of its field: the record keeps its length.
    EXPECT_NE(recs[7].find(Utf8ToCp1252("José Carlos Pires de Albuquerque e Vasco") + "1985"), std::string::npos)
        << recs[7];
    EXPECT_EQ(recs[7].size(), recs[6].size());
}

TEST(StaffTables, SituationAndNumbering) {
    auto in = tavernix::test::StaffTablesYear();
    auto w = in.workers[1];
    w.hFalt = 0;
    // With no absences and no extra or irregular amounts the situation is '0'. Four hours of
    // absence make it '1'.
    w.vExtr = w.vIrre = w.hExtr = 0;
    EXPECT_EQ(WorkerSituation(w), '0');
    w.hFalt = 4;
    EXPECT_EQ(WorkerSituation(w), '1');
    // Numbering uses two digits and wraps after 99: worker 99 is 99, worker 100 is 01 and worker
    // 101 is 02, and the file still passes the check.
    in.workers.assign(101, in.workers[0]);
    const auto recs = Records(BuildStaffTablesText(in));
    EXPECT_EQ(recs.back().substr(11, 2), "02"); // 101st worker: 99, then 01, 02
    EXPECT_EQ(recs[recs.size() - 3].substr(11, 2), "99");
    EXPECT_EQ(Joined(tavernix::test::CheckStaffTablesText(ToAnsiFile(BuildStaffTablesText(in)))), "");

    // The people at service are never fewer than the workers listed.
    QpInput counted = tavernix::test::StaffTablesYear();
    // With counts of zero, the totals fall back to the workers listed: 4 for the company and 2 for
    // the second establishment.
    counted.company.npes = 0;
    counted.establishments.at(1).npes = 0;
    const std::string xml = BuildStaffTablesXml(counted);
    EXPECT_NE(xml.find("<total_pess_servico_31Out>4</total_pess_servico_31Out>"), std::string::npos);
    EXPECT_NE(xml.find("<pess_servico_31Out>2</pess_servico_31Out>"), std::string::npos);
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
        // A missing contract or situation leaves its element out of the XML, and leaves a space at
        // its position in record 40.
        EXPECT_EQ(xml.find("<tipo_contr") != std::string::npos, c.contractElement) << c.contract << "/" << c.situation;
        EXPECT_EQ(xml.find("<sit_prof") != std::string::npos, c.situationElement) << c.contract << "/" << c.situation;
        const std::string text = ToAnsiFile(BuildStaffTablesText(in));
        EXPECT_EQ(Joined(tavernix::test::CheckStaffTablesText(text)), "");
        EXPECT_EQ(Records(text).back().substr(131, 2), c.record40) << c.contract << "/" << c.situation;
    }
}

TEST(RecordText, StoredValuesNeverChangeTheOutputPath) {
    tavernix::test::TempDir dir;
    // A plain name is joined under the directory. A name that climbs out of it, or a directory
    // that does not exist, is refused.
    EXPECT_EQ(OutputPath(dir.path(), "DRI 501964843 06.txt"), dir.path() / "DRI 501964843 06.txt");
    EXPECT_THROW(OutputPath(dir.path(), SocialSecurityFileName("../../x", Date(2023, 6, 30))), UserError);
    EXPECT_THROW(OutputPath(dir.path() / "missing", "a.txt"), UserError);
}

TEST(RecordText, CharactersOutsideTheCodePageAreRefused) {
    // Text is converted to Windows-1252, so ç and ã become single bytes. A letter with no place in
    // that code page makes the conversion throw instead of writing something else.
    EXPECT_EQ(ToAnsiFile("Conceição"), std::string("Concei\xe7\xe3o"));
    EXPECT_THROW(ToAnsiFile("Łukasz"), UserError);
}
