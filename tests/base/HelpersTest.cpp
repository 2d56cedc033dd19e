#include <gtest/gtest.h>

#include "base/CheckDigits.h"
#include "base/CodePage.h"
#include "base/Currency.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"

#include <clocale>
#include <optional>

using namespace tavernix;

TEST(RoundToDecimals, FollowsTheDoubleAsComputed) {
    struct Case {
        int n;
        double x, expected;
    } cases[] = {
        {2, 1.005, 1.00}, // 100.49999999999999 as a double
        {2, 2.675, 2.68}, // exactly 267.5
        {2, 0.125, 0.13},     {2, -1.239, -1.23}, {0, 87.5, 88.0},
        {0, -2.7, -2.0},      {0, 2.5, 3.0},      {2, 0.285, 0.28}, // 28.499999999999996
        {4, 1.23456, 1.2346}, {7, 2.5, 3.0},                        // outside 1..4 rounds to a whole number
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.n, c.x), c.expected) << c.n << " " << c.x;
}

TEST(FixedText, PadsCutsAndRepeats) {
    EXPECT_EQ(FixedWidth("ABC", 5), "ABC  ");
    EXPECT_EQ(FixedWidth("ABCDEFG", 5), "ABCDE");
    EXPECT_EQ(FixedWidth("João", 3), "Joã"); // characters, not bytes
    EXPECT_EQ(FixedWidth("x", 0), "");
    EXPECT_EQ(RepeatText("0", 9), "000000000");
    EXPECT_EQ(RepeatText("ab", 0), "");
    EXPECT_EQ(RepeatText("ab", -3), "");
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123456789"));
    EXPECT_FALSE(IsAllDigits("12a"));
}

TEST(IsValidNif, ChecksPortugueseNumbersOnly) {
    EXPECT_TRUE(IsValidNif("123456789", "PT"));
    EXPECT_FALSE(IsValidNif("123456788", "PT"));
    EXPECT_TRUE(IsValidNif("PT 123 456 789", "pt"));
    EXPECT_FALSE(IsValidNif("PT 123 456 788", "PT"));
    EXPECT_TRUE(IsValidNif("501.964.843", "PT"));
    EXPECT_FALSE(IsValidNif("12345678", "PT"));
    EXPECT_TRUE(IsValidNif("whatever", "ES"));
    EXPECT_TRUE(IsValidNif("100000010", "PT")); // s mod 11 = 1 gives check digit 0
}

TEST(MonthBounds, HandleLeapYears) {
    EXPECT_EQ(FirstDayOfMonth(Date(2024, 2, 17)), Date(2024, 2, 1));
    EXPECT_EQ(LastDayOfMonth(Date(2024, 2, 17)), Date(2024, 2, 29));
    EXPECT_EQ(LastDayOfMonth(Date(2023, 2, 1)), Date(2023, 2, 28));
    EXPECT_EQ(LastDayOfMonth(Date(2023, 12, 31)), Date(2023, 12, 31));
    EXPECT_TRUE(IsNullOrZero(std::nullopt));
    EXPECT_TRUE(IsNullOrZero(0.0));
    EXPECT_FALSE(IsNullOrZero(0.01));
}

TEST(DateText, ParsesBothFormsAndRefusesImpossibleDates) {
    EXPECT_EQ(Date::parse("2023-07-31"), Date(2023, 7, 31));
    EXPECT_EQ(Date::parse("31-07-2023"), Date(2023, 7, 31));
    EXPECT_FALSE(Date::parse("2023-02-29"));
    EXPECT_FALSE(Date::parse("31-04-2023"));
    EXPECT_FALSE(Date::parse("2023/07/31x"));
    EXPECT_EQ(Date(2023, 7, 1).toDisplay(), "01-07-2023");
    EXPECT_EQ(Date(2023, 1, 31).addMonths(1), Date(2023, 2, 28));
}

TEST(Currency, KeepsExactSumsAndRoundsHalvesAway) {
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += Currency::fromDouble(0.1);
    EXPECT_EQ(sum, Currency::fromCents(100));
    EXPECT_EQ(Currency::fromUnits(12345).toString(2), "1.23");
    EXPECT_EQ(Currency::fromUnits(12350).toString(2), "1.24");
    EXPECT_EQ(Currency::fromUnits(-12350).toString(2), "-1.24");
    EXPECT_EQ(Currency::fromUnits(-12350).roundedCents(), -124);
    EXPECT_EQ(Currency::fromDouble(1234567.89).toString(4), "1234567.8900");
}

TEST(CodePage, RoundTripsPortugueseText) {
    const std::string text = "Gestão de Pessoal — ç € Ú";
    const std::string cp = Utf8ToCp1252(text);
    EXPECT_EQ(cp.size(), Utf8Length(text));
    EXPECT_EQ(static_cast<unsigned char>(cp[4]), 0xE3); // ã
    EXPECT_EQ(Cp1252ToUtf8(cp), text);
    std::string out;
    EXPECT_FALSE(ToCp1252Checked("日本", out));
    EXPECT_EQ(ToUpperPt("ação é"), "AÇÃO É");
}

TEST(Dialogs, BeepByKindAndAnswerFromTheScript) {
    ScriptedDialogService dialogs;
    dialogs.answer(No);
    EXPECT_EQ(ShowDialog("Apagar?", DialogKind::Confirmation, Yes | No, std::string(" Título")), No);
    EXPECT_EQ(ShowDialog("Falhou", DialogKind::Error, Ok), Ok); // no answer left: default button
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].title, std::string(" Título"));
    EXPECT_EQ(dialogs.unexpected, 1);
    EXPECT_EQ(dialogs.beeps, (std::vector<BeepKind>{BeepKind::Warning, BeepKind::Error}));
}

TEST(MoneyText, RoundsFirstThenWritesThePortugueseForm) {
    struct Case {
        double x;
        int decimals;
        const char* amount;
        const char* plain;
    } cases[] = {
        {1234.5, 2, "1.234,50", "1234.50"},
        {2.675, 2, "2,68", "2.68"},
        {1.005, 2, "1,00", "1.00"},
        {-0.004, 2, "0,00", "0.00"},
        {1234567.125, 2, "1.234.567,13", "1234567.13"},
        {-2450, 2, "-2.450,00", "-2450.00"},
        {87.5, 0, "88", "88"},
        {0.12345, 4, "0,1235", "0.1235"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatAmount(c.x, c.decimals), c.amount) << c.x;
        EXPECT_EQ(FormatPlain(c.x, c.decimals), c.plain) << c.x;
    }
    EXPECT_EQ(FormatAmountOrBlank(0.004), "");
    EXPECT_EQ(FormatQuantity(7.5), "7,5");
    EXPECT_EQ(FormatQuantity(22), "22");
    EXPECT_EQ(FormatPercent(15.456), "15,46 %");
}

TEST(MoneyText, ReadsWhatPeopleAndFilesWrite) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2.450,00", 2450.0},  {"2450,00", 2450.0},     {"2450.00", 2450.0},        {" -3 ", -3.0},
        {"2.450", 2450.0},     {"0.125", 0.125},        {"1.234.567,8", 1234567.8}, {"", std::nullopt},
        {"12a", std::nullopt}, {"1e400", std::nullopt}, {"-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAmount(c.text), c.value) << c.text;
}

TEST(MoneyText, DoesNotFollowTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "pt_PT.UTF-8")) GTEST_SKIP() << "pt_PT.UTF-8 locale not generated";
    EXPECT_EQ(FormatAmount(2450), "2.450,00");
    EXPECT_EQ(ParseAmount("2450.5"), 2450.5);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CheckDigits, NissAndIban) {
    struct Case {
        const char* text;
        bool niss, iban;
    } cases[] = {
        {"11000079197", false, false},
        {"PT50000201231234567890154", false, true}, // the Portuguese IBAN example of the banks
        {"PT50 0002 0123 1234 5678 9015 4", false, true},
        {"PT51000201231234567890154", false, false}, // one check digit off
        {"PT5000020123123456789015", false, false},  // a Portuguese IBAN one short
        {"GB82WEST12345698765432", false, true},
        {"1234567890", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidNiss(c.text), c.niss) << c.text;
        EXPECT_EQ(IsValidIban(c.text), c.iban) << c.text;
    }
    for (const char* ten : {"1100007919", "2000123456", "1234567890"}) {
        const std::string n = WithNissCheckDigit(ten);
        EXPECT_TRUE(IsValidNiss(n)) << n;
        EXPECT_FALSE(IsValidNiss(n.substr(0, 10) + char('0' + (n[10] - '0' + 1) % 10))) << n;
    }
    EXPECT_EQ(IbanWithCheckDigits("PT", "000201231234567890154"), "PT50000201231234567890154");
}
