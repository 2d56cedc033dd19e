// The month under the Social Security's new contributory model, from small hand-made inputs:
// which lines are permanent pay and which are exceptions, the days, rates and totals, the
// communications of permanent pay, admissions and terminations, the comparison with the
// Social Security's own figures, and when the old file is refused.

#include <gtest/gtest.h>

#include "base/UserError.h"
#include "statutory/ContributoryModel.h"
#include "statutory/MonthDeclaration.h"
#include "statutory/PermanentPay.h"
#include "statutory/SocialSecurityChannel.h"
#include "statutory/SocialSecurityComparison.h"

using namespace tavernix;
using namespace tavernix::statutory;

namespace {

store::ContributionItem Item(int code, int group, char type, int nature, int valueForm = 1, bool twelfths = false) {
    store::ContributionItem i;
    i.code = code;
    i.description = "Item " + std::to_string(code);
    i.group = group;
    i.type = type;
    i.valueForm = valueForm;
    i.subject = true;
    i.nature = nature;
    i.twelfths = twelfths;
    return i;
}

store::ContributionWorker Worker(int n, double salary, bool active = true) {
    store::ContributionWorker w;
    w.number = n;
    w.name = "Trabalhador " + std::to_string(n);
    w.niss = std::to_string(11000000000LL + n);
    w.salary = salary;
    w.active = active;
    w.regime = 1;
    w.admission = Date(2020, 1, 1);
    return w;
}

store::StoredRunLine Line(int worker, int item, int group, char type, double quantity, double value, double subject,
                          int covid = 1, Date date = Date(2027, 1, 31), Date mref = {}) {
    store::StoredRunLine s;
    s.C_FUNC = worker;
    s.DATA = date;
    s.line.abon = item;
    s.line.grup = group;
    s.line.tipo = type;
    s.line.quan = quantity;
    s.line.valo = value;
    s.line.tota = subject;
    s.line.vsuj = subject;
    s.line.mref = mref.isNull() ? date : mref;
    s.line.covid = covid;
    return s;
}

// January 2027: base pay, a fixed and a one-off diuturnidade, the Christmas subsidy paid
// late, meal allowance, absences by days and by hours, layoff pay, and people with no line.
DeclarationInput January() {
    DeclarationInput in;
    in.year = 2027;
    in.month = 1;
    for (auto i : {Item(1, 1, 'A', 1, 2), Item(3, 2, 'A', 14), Item(5, 5, 'A', 4), Item(6, 3, 'A', 10, 5),
                   Item(12, 6, 'A', 8), Item(32, 20, 'B', 1, 2), Item(33, 20, 'B', 1, 4), Item(50, 5, 'A', 4, 1, true)})
        in.items.emplace(i.code, i);
    in.workers = {Worker(1, 1500), Worker(2, 1000), Worker(3, 900), Worker(4, 800, false), Worker(5, 1200)};
    in.fixedItems[1] = {1, 6};
    in.fixedItems[2] = {1};
    in.regimes[1] = store::RegimeRow{1, "Geral", 11, 23.75};
    in.lines = {
        Line(1, 1, 1, 'A', 30, 50, 1500),
        Line(1, 6, 3, 'A', 2, 32.5, 65),
        Line(1, 3, 2, 'A', 21, 4, 84),
        Line(1, 32, 20, 'B', 2, 50, 100),
        Line(1, 5, 5, 'A', 30, 50, 1500, 1, Date(2027, 1, 31), Date(2026, 12, 1)),
        Line(2, 1, 1, 'A', 30, 1000.0 / 30, 1000),
        Line(2, 6, 3, 'A', 1, 40, 40), // paid once: not one of the worker's fixed items
        Line(2, 33, 20, 'B', 4, 6.25, 25),
        Line(2, 50, 5, 'A', 1, 83.33, 83.33), // Christmas subsidy in twelfths
        Line(3, 1, 1, 'A', 30, 30, 900, 2),   // layoff: the employer pays half its rate
    };
    return in;
}

// A change of permanent pay marked communicated.
store::CommunicationRecord Marked(int employee, Date month, double value, std::string at, std::string by) {
    store::CommunicationRecord r;
    r.employee = employee;
    r.kind = 'R';
    r.month = month;
    r.value = value;
    r.communicatedAt = std::move(at);
    r.communicatedBy = std::move(by);
    return r;
}

const DeclarationLine* Find(const MonthDeclaration& d, int worker, const std::string& nature, Date ref = {}) {
    for (const auto& l : d.lines)
        if (l.employee == worker && l.nature == nature && (ref.isNull() || l.refMonth == ref)) return &l;
    return nullptr;
}

} // namespace

TEST(MonthDeclaration, PermanentPayAndExceptionsByNatureWithDaysRatesAndTotals) {
    const MonthDeclaration d = BuildMonthDeclaration(January());

    // Worker 1: base pay and the fixed diuturnidade are permanent, less two days of absence.
    const auto* p1 = Find(d, 1, "P");
    ASSERT_NE(p1, nullptr);
    EXPECT_DOUBLE_EQ(p1->amount, 1465.00);
    EXPECT_DOUBLE_EQ(p1->days, 28);
    EXPECT_DOUBLE_EQ(p1->workerContribution, 161.15);
    EXPECT_DOUBLE_EQ(p1->employerContribution, 347.94);
    ASSERT_NE(Find(d, 1, "R"), nullptr);
    EXPECT_DOUBLE_EQ(Find(d, 1, "R")->days, 0);
    // The Christmas subsidy of December paid in January keeps its reference month.
    const auto* n1 = Find(d, 1, "N");
    ASSERT_NE(n1, nullptr);
    EXPECT_EQ(n1->refMonth, Date(2026, 12, 1));

    // Worker 2: the diuturnidade paid once is an exception (M); the twelfths are permanent;
    // an absence counted in hours takes no day off the month.
    EXPECT_DOUBLE_EQ(Find(d, 2, "P")->amount, 1058.33);
    EXPECT_DOUBLE_EQ(Find(d, 2, "P")->days, 30);
    ASSERT_NE(Find(d, 2, "M"), nullptr);
    EXPECT_EQ(Find(d, 2, "N"), nullptr);

    // Worker 3 in layoff: 11 % and half of 23.75 %.
    EXPECT_EQ(Find(d, 3, "P")->contributionClass, 2);
    EXPECT_DOUBLE_EQ(Find(d, 3, "P")->employerRate, 11.88);

    // Worker 5 is bound to the company and has no line: the whole month away, 0 days and 0 €;
    // worker 4, inactive, is not declared.
    const auto* p5 = Find(d, 5, "P");
    ASSERT_NE(p5, nullptr);
    EXPECT_DOUBLE_EQ(p5->amount, 0);
    EXPECT_DOUBLE_EQ(p5->days, 0);
    EXPECT_EQ(Find(d, 4, "P"), nullptr);

    // Totals per rate, contributions on the total.
    ASSERT_EQ(d.totals.size(), 2u);
    EXPECT_DOUBLE_EQ(d.totals[0].workerRate + d.totals[0].employerRate, 34.75);
    EXPECT_NEAR(d.totals[0].amount, 4147.33, 1e-9);
    EXPECT_DOUBLE_EQ(d.totals[0].workerContribution, 456.21);
    EXPECT_DOUBLE_EQ(d.totals[0].employerContribution, 984.99);
    EXPECT_DOUBLE_EQ(d.totals[1].amount, 900);
    EXPECT_DOUBLE_EQ(d.totals[1].employerContribution, 106.92);

    // The dates of the month after.
    EXPECT_EQ(d.confirmBy, Date(2027, 2, 20));
    EXPECT_EQ(d.communicateBy, Date(2027, 2, 10));
    EXPECT_EQ(d.paymentFrom, Date(2027, 2, 1));
    EXPECT_EQ(d.paymentTo, Date(2027, 2, 25));
}

TEST(MonthDeclaration, ExceptionsAreTheNonPermanentPayAndTheAbsences) {
    const MonthDeclaration d = BuildMonthDeclaration(January());
    std::vector<std::string> got;
    for (const auto& l : ExceptionLines(d))
        got.push_back(std::to_string(l.employee) + l.nature);
    EXPECT_EQ(got, (std::vector<std::string>{"1R", "1N", "2M"}));
    ASSERT_EQ(d.absences.size(), 3u);
    EXPECT_EQ(d.absences[0].item, 32);
    EXPECT_FALSE(d.absences[0].hours);
    EXPECT_TRUE(d.absences[1].hours);
    EXPECT_EQ(d.absences[2].employee, 5);
    EXPECT_DOUBLE_EQ(d.absences[2].quantity, 30);

    // What the clerk types in the portal carries the same, and the pending communications.
    Communication pending;
    pending.employee = 7;
    pending.kind = 'A';
    pending.value = 950;
    pending.factDate = Date(2027, 1, 11);
    Communication done = pending;
    done.employee = 8;
    done.communicated = true;
    PortalByHand portal;
    const std::string typed = portal.deliver(CollectMonthCommunications(d, {pending, done}));
    EXPECT_NE(typed.find("natureza M ref. 01-2027 valor 40,00"), std::string::npos) << typed;
    EXPECT_NE(typed.find("Admissão: 950,00 desde 11-01-2027"), std::string::npos) << typed;
    EXPECT_EQ(typed.find("Admissão", typed.find("Admissão") + 1), std::string::npos) << typed;
}

TEST(PermanentPay, ChangesAdmissionsTerminationsAndWhatWasCommunicated) {
    CommunicationsInput in;
    in.month = January();
    in.month.salaryDays = 30;
    in.month.workers[1].admission = Date(2027, 1, 11);   // worker 2 admitted this month
    in.month.workers[2].termination = Date(2027, 1, 20); // worker 3 leaves
    in.declaredBefore = {{1, 1500}, {3, 900}, {5, 1100}};
    in.declaredMonth = Date(2026, 12, 1);
    in.records = {Marked(1, Date(2026, 11, 1), 1565, "2026-12-05 10:00:00", "ana")};

    auto list = BuildCommunications(in);
    std::vector<std::string> got;
    for (const auto& c : list)
        got.push_back(std::to_string(c.employee) + c.kind);
    // Worker 1's permanent pay (1500 + 65) is what was last communicated: nothing to say.
    // Worker 3 keeps 900 but leaves; worker 5 has no run: nothing for him either.
    EXPECT_EQ(got, (std::vector<std::string>{"2A", "3C"}));
    EXPECT_DOUBLE_EQ(list[0].value, 1083.33);
    EXPECT_EQ(list[0].deadline, Date(2027, 2, 10));
    EXPECT_EQ(list[1].factDate, Date(2027, 1, 20));

    // A raise of worker 3 before leaving is listed with the pay the Social Security knew.
    in.month.lines.push_back(Line(3, 6, 3, 'A', 1, 32.5, 32.5));
    in.month.fixedItems[3] = {1, 6};
    list = BuildCommunications(in);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].kind, 'R');
    ASSERT_TRUE(list[1].previous.has_value());
    EXPECT_DOUBLE_EQ(*list[1].previous, 900);
    EXPECT_DOUBLE_EQ(list[1].value, 932.5);
    EXPECT_EQ(list[1].previousSource, "declarada em 12-2026");
    EXPECT_FALSE(list[1].communicated);

    // Marked communicated with that value it shows who and when; a later run that changes
    // the pay again makes it pending again.
    in.records.push_back(Marked(3, Date(2027, 1, 1), 932.5, "2027-02-03 09:30:00", "rui"));
    list = BuildCommunications(in);
    EXPECT_TRUE(list[1].communicated);
    EXPECT_EQ(list[1].communicatedBy, "rui");
    in.records.back().value = 930;
    EXPECT_FALSE(BuildCommunications(in)[1].communicated);
}

TEST(SocialSecurityComparison, ListsEveryDifferencePerWorkerAndNature) {
    const MonthDeclaration d = BuildMonthDeclaration(January());
    // Worker 1 as the program has it, but the Social Security's P is 10 € short and it
    // misses the meal allowance; it knows a nature the program has not.
    const std::string csv = "NISS;Natureza;Valor;Dias;Contribuições\r\n"
                            "11000000001;P;1.455,00;28;505,63\r\n"
                            "11000000001;N;1500,00;0;521,25\r\n"
                            "11000000002;P;1058.33;30;367.77\r\n"
                            "11000000002;M;40,00;0;13,90\r\n"
                            "11000000003;P;900;30;205,92\r\n"
                            "11000000005;P;0;0;0\r\n"
                            "11000000005;B;100;0;34,75\r\n";
    const auto diffs = CompareWithReported(d, ParseReportedValues(csv));
    std::vector<std::string> got;
    for (const auto& v : diffs)
        got.push_back(v.niss.substr(9) + v.nature + ":" + v.field);
    EXPECT_EQ(got, (std::vector<std::string>{"01P:Valor", "01P:Contribuições", "01R:Só no programa",
                                             "05B:Só na Segurança Social"}));
    EXPECT_DOUBLE_EQ(diffs[0].program, 1465);
    EXPECT_DOUBLE_EQ(diffs[0].reported, 1455);

    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"11000000001;P;12x;30;1\n", "Linha 1 do ficheiro da Segurança Social: valor inválido \"12x\"."},
             {"11000000001;P;1;30\n", "esperava 5 campos"},
             {"NISS;Natureza;Valor;Dias;Contr\n1100000000A;P;1;30;1\n",
              "Linha 2 do ficheiro da Segurança Social: NISS"},
         }) {
        try {
            ParseReportedValues(text);
            ADD_FAILURE() << text;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(ContributoryModel, TheOldFileUnderTheNewModel) {
    EXPECT_EQ(ModelStart(std::nullopt), Date(2027, 1, 1));
    EXPECT_EQ(ModelStart(Date(2026, 7, 15)), Date(2026, 7, 1));
    EXPECT_EQ(ModelStart(Date(2027, 5, 1)), Date(2027, 1, 1)); // the law comes first

    const struct {
        int year, month, workers;
        std::optional<Date> joined;
        OldFileVerdict verdict;
    } cases[] = {
        {2026, 12, 19, std::nullopt, OldFileVerdict::Allowed},
        {2027, 1, 19, std::nullopt, OldFileVerdict::Refused},
        {2027, 1, 10, std::nullopt, OldFileVerdict::Refused},
        {2027, 1, 9, std::nullopt, OldFileVerdict::AllowedWithWarning},
        {2026, 6, 12, Date(2026, 7, 1), OldFileVerdict::Allowed},
        {2026, 7, 12, Date(2026, 7, 1), OldFileVerdict::Refused},
        {2026, 7, 3, Date(2026, 7, 1), OldFileVerdict::AllowedWithWarning},
    };
    for (const auto& c : cases) {
        MonthModel m;
        m.year = c.year;
        m.month = c.month;
        m.workers = c.workers;
        m.joined = c.joined;
        m.since = ModelStart(c.joined);
        m.newModel = !(Date(c.year, c.month, 1) < m.since);
        const OldFileCheck check = CheckOldFile(m);
        EXPECT_EQ(check.verdict, c.verdict) << c.year << "-" << c.month << " " << c.workers;
        if (c.verdict == OldFileVerdict::Refused) {
            EXPECT_NE(check.text.find("10 ou mais"), std::string::npos);
        }
        if (c.verdict == OldFileVerdict::AllowedWithWarning) {
            EXPECT_NE(check.text.find("confirme os valores"), std::string::npos);
        }
    }
}
