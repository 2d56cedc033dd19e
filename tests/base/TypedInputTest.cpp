#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/IdentifierWarnings.h"
#include "shell/TerminalProgress.h"

using namespace tavernix;

TEST(TypedDates, AcceptTheFormsClerksType) {
    struct Case {
        const char* typed;
        std::optional<Date> expected;
    } cases[] = {
        {"12051990", Date(1990, 5, 12)},   {"12-05-1990", Date(1990, 5, 12)},
        {"12/05/1990", Date(1990, 5, 12)}, {"12.05.1990", Date(1990, 5, 12)},
        {" 1/5/1990 ", Date(1990, 5, 1)},  {"29022024", Date(2024, 2, 29)},
        {"1990-05-12", Date(1990, 5, 12)}, // stored form, still read back
        {"29022023", std::nullopt},        {"31041990", std::nullopt},
        {"1205199", std::nullopt},         {"12-05/1990", std::nullopt},
        {"12-05-90", std::nullopt},        {"120519900", std::nullopt},
        {"ab051990", std::nullopt},        {"", std::nullopt},
        {"123-05-1990", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Date::parse(c.typed), c.expected) << c.typed;
}

TEST(IdentifierWarnings, NameTheFieldAndNeverBlameAnIncompleteNumberWhileTyping) {
    using K = IdentifierKind;
    struct Case {
        K kind;
        const char* text;
        bool finished;
        const char* warning; // nullptr: no warning
    } cases[] = {
        {K::Nif, "123456789", true, nullptr},
        {K::Nif, "PT 123 456 789", true, nullptr},
        {K::Nif, "", true, nullptr},
        {K::Nif, "229876543", true, "Atenção: o \"Nº Contribuinte\" não é válido (o dígito de controlo não confere)."},
        {K::Nif, "22987", false, nullptr},
        {K::Nif, "22987", true, "Atenção: o \"Nº Contribuinte\" deve ter 9 algarismos."},
        {K::Nif, "1234567890", false, "Atenção: o \"Nº Contribuinte\" deve ter 9 algarismos."},
        {K::Nif, "12345A789", false, "Atenção: o \"Nº Contribuinte\" só pode ter algarismos."},
        {K::Niss, "12000000004", true, nullptr},
        {K::Niss, "20123456783", true, nullptr},
        {K::Niss, "20123456784", true,
         "Atenção: o \"Nº Contribuinte\" não é válido (o dígito de controlo não confere)."},
        {K::Niss, "2012345678", true, "Atenção: o \"Nº Contribuinte\" deve ter 11 algarismos."},
        {K::Iban, "PT50 0002 0123 1234 5678 9015 4", true, nullptr},
        {K::Iban, "pt50000201231234567890154", true, nullptr},
        {K::Iban, "000201231234567890154", true, nullptr}, // the NIB inside that IBAN
        {K::Iban, "GB82WEST12345698765432", true, nullptr},
        {K::Iban, "PT50000201231234567890155", true,
         "Atenção: o \"Nº Contribuinte\" não é válido (o dígito de controlo não confere)."},
        {K::Iban, "000201231234567890155", true,
         "Atenção: o \"Nº Contribuinte\" não é válido (o dígito de controlo não confere)."},
        {K::Iban, "PT5000020123", false, nullptr},
        {K::Iban, "PT5000020123", true,
         "Atenção: o \"Nº Contribuinte\" deve ter 25 caracteres (PT50 e 21 algarismos)."},
    };
    for (const auto& c : cases) {
        const auto w = IdentifierWarning(c.kind, "Nº Contribuinte", c.text, c.finished);
        if (c.warning)
            EXPECT_EQ(w.value_or("(nenhum)"), c.warning) << c.text;
        else
            EXPECT_FALSE(w) << c.text << ": " << *w;
    }
}

TEST(TerminalProgress, DrawsOnATerminalOnlyAndEndsTheLine) {
    EXPECT_EQ(TerminalProgress::Line("Recibos", 278, 619), "Recibos [########------------]  44%  278/619");
    EXPECT_EQ(TerminalProgress::Line("Recibos", 700, 619), "Recibos [####################] 100%  619/619");

    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    {
        TerminalProgress quiet(f); // a file is not a terminal
        EXPECT_FALSE(quiet.active());
        ProgressScope s(quiet, "Recibos", 10);
        for (int i = 0; i <= 10; ++i)
            EXPECT_TRUE(s.advance(i));
    }
    EXPECT_EQ(std::ftell(f), 0);
    {
        TerminalProgress bar(f, true);
        bar.delay = std::chrono::milliseconds(0);
        ProgressScope s(bar, "Recibos", 4);
        for (int i = 0; i <= 4; ++i)
            s.advance(i);
    }
    std::rewind(f);
    char buf[512] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    const std::string out(buf, n);
    EXPECT_NE(out.find("\rRecibos [##########----------]  50%  2/4"), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    std::fclose(f);
}
