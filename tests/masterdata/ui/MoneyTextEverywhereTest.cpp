// An amount reads the same wherever it is shown, edited or written: lists and payslips,
// edit fields, machine-read files and fixed-width records all round with the money module.

#include <gtest/gtest.h>

#include <QString>

#include "base/MoneyText.h"
#include "masterdata/ui/FormBinder.h"
#include "statutory/RecordText.h"

using namespace tavernix;
using tavernix::masterdata::ui::FormBinder;

TEST(MoneyText, OneTextForAnAmountInListsFieldsFilesAndRecords) {
    struct Case {
        double value;
        const char* shown;  // lists, payslips, maps
        const char* edited; // an edit field: no thousands mark
        const char* record; // a fixed-width field of 7 + 2 digits, sign apart
    };
    const Case cases[] = {
        {2.675, "2,68", "2,68", "000000268"},
        {1.005, "1,00", "1,00", "000000100"},
        {-0.005, "0,00", "0,00", "000000000"},
        {1234.565, "1.234,57", "1234,57", "000123457"},
        {-2450.1, "-2.450,10", "-2450,10", "000245010"},
        {0.0, "0,00", "0,00", "000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatAmount(c.value), c.shown);
        EXPECT_EQ(FormBinder::formatValue(store::Value{c.value}, FormBinder::Kind::Money).toStdString(), c.edited);
        EXPECT_EQ(QString::fromStdString(FormatPlain(c.value)).replace('.', ',').toStdString(), c.edited);
        EXPECT_EQ(statutory::PatternDigits(c.value, 7, 2, "Valor"), c.record);
    }
}
