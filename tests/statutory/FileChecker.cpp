#include "FileChecker.h"

#include <cstdint>
#include <map>
#include <string_view>

namespace tavernix::test {

namespace {

using Problems = std::vector<std::string>;

std::int64_t Num(const std::string& rec, std::size_t pos1, std::size_t width, Problems& p) {
    if (rec.size() < pos1 - 1 + width) {
        p.push_back("record too short for field at " + std::to_string(pos1) + ": " + rec.substr(0, 3));
        return 0;
    }
    const std::string f = rec.substr(pos1 - 1, width);
    // Fields wider than 18 digits (two dates side by side) are checked for digits; their
    // value wraps instead of overflowing, and nobody compares it.
    std::uint64_t v = 0;
    for (char c : f) {
        if (c < '0' || c > '9') {
            p.push_back("non-digit in numeric field at " + std::to_string(pos1) + " of record " + rec.substr(0, 3) +
                        ": \"" + f + "\"");
            return 0;
        }
        v = v * 10 + std::uint64_t(c - '0');
    }
    return static_cast<std::int64_t>(v);
}

void Expect(bool ok, const std::string& what, Problems& p) {
    if (!ok) p.push_back(what);
}

void ExpectEq(std::int64_t got, std::int64_t want, const std::string& what, Problems& p) {
    if (got != want) p.push_back(what + ": " + std::to_string(got) + " instead of " + std::to_string(want));
}

Problems CheckRemunerationFile(const std::string& bytes, bool sums, std::size_t length, bool insurance) {
    Problems p;
    auto recs = SplitRecords(bytes, &p);
    for (std::size_t i = 0; i < recs.size(); ++i)
        if (recs[i].size() != length)
            p.push_back("record " + std::to_string(i + 1) + " has " + std::to_string(recs[i].size()) + " characters");
    if (recs.empty() || recs[0].rfind(insurance ? "R0FOLHAF  01" : "R0RC4008  01", 0) != 0) {
        p.push_back("missing R0 record");
        return p;
    }
    std::size_t i = 1;
    while (i < recs.size()) {
        const std::string& r1 = recs[i];
        if (r1.rfind("R1", 0) != 0) {
            p.push_back("expected R1 at record " + std::to_string(i + 1));
            return p;
        }
        const std::string employer = r1.substr(2, 15);
        ++i;
        std::int64_t count = 0, sum = 0;
        while (i < recs.size() && recs[i].rfind("R2", 0) == 0) {
            const std::string& r2 = recs[i];
            Expect(r2.substr(2, 15) == employer, "R2 of another employer in group at record " + std::to_string(i + 1),
                   p);
            Expect(r2[105] == '0' || r2[105] == '-', "bad sign of days in record " + std::to_string(i + 1), p);
            const std::int64_t v = Num(r2, 109, 9, p);
            Expect(v > 0, "R2 with a zero amount at record " + std::to_string(i + 1), p);
            Expect(r2[117] == '0', "R2 amount sign not 0 at record " + std::to_string(i + 1), p);
            sum += v;
            ++count;
            ++i;
        }
        if (i >= recs.size() || recs[i].rfind("R3", 0) != 0) {
            p.push_back("group without R3 at record " + std::to_string(i + 1));
            return p;
        }
        const std::string& r3 = recs[i];
        Expect(r3.substr(2, 15) == employer, "R3 of another employer", p);
        Expect(r3.substr(17, 11) == "99999999999", "R3 without the eleven nines", p);
        if (sums) ExpectEq(Num(r3, 29, 14, p), sum, "R3 total remunerations", p);
        ExpectEq(Num(r3, 61, 6, p), count, "R3 count of R2 records", p);
        Num(r3, 44, 12, p);
        Num(r3, 57, 4, p);
        ++i;
    }
    return p;
}

} // namespace

std::vector<std::string> SplitRecords(const std::string& bytes, std::vector<std::string>* problems) {
    std::vector<std::string> recs;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            if (problems) problems->push_back("last record not ended by CR LF");
            recs.push_back(bytes.substr(start));
            break;
        }
        const std::string rec = bytes.substr(start, end - start);
        if (problems && rec.find_first_of("\r\n") != std::string::npos)
            problems->push_back("stray line break inside a record");
        recs.push_back(rec);
        start = end + 2;
    }
    return recs;
}

std::vector<std::string> CheckDriFile(const std::string& bytes, bool sums) {
    return CheckRemunerationFile(bytes, sums, 118, false);
}
std::vector<std::string> CheckInsuranceFile(const std::string& bytes, bool sums) {
    return CheckRemunerationFile(bytes, sums, 124, true);
}

// A signed amount of the DMR: '+' or '-' then digits.
std::int64_t Signed(const std::string& rec, std::size_t pos1, std::size_t width, Problems& p) {
    if (rec.size() < pos1 - 1 + width) {
        p.push_back("record too short for field at " + std::to_string(pos1));
        return 0;
    }
    const char s = rec[pos1 - 1];
    if (s != '+' && s != '-') p.push_back("no sign at " + std::to_string(pos1) + " of record " + rec.substr(0, 3));
    const std::int64_t v = Num(rec, pos1 + 1, width - 1, p);
    return s == '-' ? -v : v;
}

std::vector<std::string> CheckDmrFile(const std::string& bytes) {
    Problems p;
    auto recs = SplitRecords(bytes, &p);
    for (std::size_t i = 0; i < recs.size(); ++i)
        if (recs[i].size() != 172)
            p.push_back("record " + std::to_string(i + 1) + " has " + std::to_string(recs[i].size()) + " characters");
    if (recs.size() < 8) {
        p.push_back("fewer than eight records");
        return p;
    }
    const char* heads[] = {"001ASCII05", "002DMR-AT", "003", "004", "005"};
    for (int i = 0; i < 5; ++i)
        Expect(recs[std::size_t(i)].rfind(heads[i], 0) == 0, std::string("record ") + heads[i] + " out of place", p);
    const std::string& r003 = recs[2];
    Num(r003, 4, 4, p);
    Num(r003, 18, 18, p);
    Num(r003, 38, 16, p);
    const std::size_t n = recs.size() - 8;
    // [group][field]: group 0 subject (A68 included: it is the whole income of a young worker),
    // 1 exempt, 2 not subject (A20-A23); fields amount, IRS, contributions, union, surtax.
    std::int64_t sums[3][5] = {};
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& r = recs[5 + k];
        Expect(r.rfind("006", 0) == 0, "expected 006 at record " + std::to_string(6 + k), p);
        ExpectEq(Num(r, 4, 7, p), std::int64_t(k + 1), "006 sequence number", p);
        ExpectEq(Signed(r, 20, 15, p), 0, "006 income of earlier years", p);
        const std::string type = r.substr(53, 3);
        const int g = (type == "A20" || type == "A21" || type == "A22" || type == "A23") ? 2 : 0;
        const std::int64_t contrib = Signed(r, 73, 14, p);
        const std::int64_t v[5] = {Signed(r, 39, 15, p), Signed(r, 59, 14, p), contrib, Signed(r, 114, 14, p),
                                   Signed(r, 128, 14, p)};
        for (int f = 0; f < 5; ++f)
            sums[g][f] += v[f];
        const std::string entity = r.substr(86, 9);
        Expect((contrib != 0) == (entity != "000000000"),
               "006 contribution entity inconsistent at record " + std::to_string(6 + k), p);
        const std::string region = r.substr(56, 2);
        Expect(region == "C " || region == "RA" || region == "RM" || region == "E ", "006 bad region", p);
    }
    const std::string& r004 = recs[3];
    const std::string& r005 = recs[4];
    const std::size_t pos[5] = {4, 20, 35, 50, 65};
    const std::size_t wid[5] = {16, 15, 15, 15, 15};
    const std::size_t tpos[5] = {80, 97, 113, 129, 145};
    const std::size_t twid[5] = {17, 16, 16, 16, 16};
    for (int f = 0; f < 5; ++f) {
        ExpectEq(Signed(r004, pos[f], wid[f], p), sums[0][f], "004 subject field " + std::to_string(f), p);
        ExpectEq(Signed(r004, pos[f] + 76, wid[f], p), sums[1][f], "004 exempt field " + std::to_string(f), p);
        ExpectEq(Signed(r005, pos[f], wid[f], p), sums[2][f], "005 not subject field " + std::to_string(f), p);
        ExpectEq(Signed(r005, tpos[f], twid[f], p), sums[0][f] + sums[1][f] + sums[2][f],
                 "005 total field " + std::to_string(f), p);
    }
    const std::string& r009 = recs[5 + n];
    Expect(r009.rfind("009", 0) == 0, "record 009 out of place", p);
    const std::size_t npos9[5] = {20, 37, 53, 69, 85};
    for (int f = 0; f < 5; ++f)
        ExpectEq(Signed(r009, npos9[f], f == 0 ? 17 : 16, p), sums[0][f] + sums[1][f] + sums[2][f],
                 "009 detail total " + std::to_string(f), p);
    ExpectEq(Num(r009, 101, 7, p), std::int64_t(n + 2), "009 count", p);
    Expect(recs[6 + n].rfind("099", 0) == 0, "record 099 out of place", p);
    ExpectEq(Num(recs[6 + n], 4, 9, p), std::int64_t(n + 4), "099 count", p);
    Expect(recs[7 + n].rfind("999", 0) == 0, "record 999 out of place", p);
    ExpectEq(Num(recs[7 + n], 4, 9, p), std::int64_t(n + 6), "999 count", p);
    return p;
}

std::vector<std::string> CheckDarcFile(const std::string& bytes) {
    Problems p;
    auto recs = SplitRecords(bytes, &p);
    for (std::size_t i = 0; i < recs.size(); ++i)
        if (recs[i].size() != 172)
            p.push_back("record " + std::to_string(i + 1) + " has " + std::to_string(recs[i].size()) + " characters");
    if (recs.size() < 9) {
        p.push_back("fewer than nine records");
        return p;
    }
    const char* heads[] = {"001ASCII12", "002DANUAL", "003", "0040000000001000000", "005001", "J01"};
    for (int i = 0; i < 6; ++i)
        Expect(recs[std::size_t(i)].rfind(heads[i], 0) == 0, std::string("record ") + heads[i] + " out of place", p);
    Num(recs[1], 19, 20, p); // period from, to, year
    Num(recs[2], 4, 31, p);  // tax office, CAE, volume, activity, zeros, type, art. 119, date
    Num(recs[2], 35, 18, p); // representative, accountant
    const std::size_t n = recs.size() - 9;
    std::int64_t suj = 0, ret = 0, desc = 0, sind = 0, taxa = 0;
    // Income codes of the current instructions and the J01 total each one counts in
    // (A, B, E, EE, F, G, H, IRC).
    const std::map<std::string, int> codes{{"A  ", 0}, {"B  ", 1}, {"E  ", 2}, {"F  ", 4},
                                           {"F1 ", 4}, {"G  ", 5}, {"H  ", 6}, {"R  ", 7}};
    std::int64_t byCategory[8] = {};
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& r = recs[6 + k];
        Expect(r.rfind("J02", 0) == 0, "expected J02 at record " + std::to_string(7 + k), p);
        ExpectEq(Num(r, 4, 7, p), std::int64_t(k + 1), "J02 sequence", p);
        Num(r, 36, 4, p); // year of earlier-years income
        suj += Num(r, 40, 14, p);
        const std::int64_t withheld = Num(r, 59, 13, p);
        ret += withheld;
        const auto code = codes.find(r.substr(53, 3));
        Expect(code != codes.end(), "J02 income code '" + r.substr(53, 3) + "' is not a Modelo 10 code", p);
        if (code != codes.end()) byCategory[code->second] += withheld;
        const std::string where = r.substr(56, 2);
        Expect(where == "C " || where == "RA" || where == "RM" || where == "E ", "J02 bad location", p);
        desc += Num(r, 72, 13, p);
        sind += Num(r, 85, 13, p);
        taxa += Num(r, 98, 13, p);
        Expect(r.substr(110) == std::string(62, ' '), "J02 trailing blanks", p);
    }
    const std::string& j01 = recs[5];
    std::int64_t withheld = 0;
    for (int t = 0; t < 8; ++t) {
        const std::int64_t total = Num(j01, 17 + std::size_t(13 * t), 13, p);
        ExpectEq(total, byCategory[t], "J01 withheld total " + std::to_string(t) + " against its J02 lines", p);
        withheld += total;
    }
    const std::string& j99 = recs[6 + n];
    Expect(j99.rfind("J99", 0) == 0, "record J99 out of place", p);
    ExpectEq(Num(j99, 4, 15, p), withheld, "J99 sum of J01 withheld totals", p);
    ExpectEq(Num(j99, 19, 15, p), withheld + Num(j01, 121, 13, p) - Num(j01, 134, 13, p),
             "J99 total after liberatory and compensations", p);
    ExpectEq(Num(j99, 34, 15, p), ret, "J99 detail withheld", p);
    ExpectEq(Num(j99, 49, 15, p), suj, "J99 detail income", p);
    ExpectEq(Num(j99, 79, 14, p), desc, "J99 detail contributions", p);
    ExpectEq(Num(j99, 93, 14, p), sind, "J99 detail union", p);
    ExpectEq(Num(j99, 107, 14, p), taxa, "J99 detail surtax", p);
    ExpectEq(Num(j99, 121, 7, p), std::int64_t(n), "J99 count", p);
    ExpectEq(Num(recs[7 + n], 4, 9, p), std::int64_t(n + 5), "006 count", p);
    ExpectEq(Num(recs[8 + n], 4, 9, p), std::int64_t(n + 7), "999 count", p);
    Expect(recs[7 + n].rfind("006", 0) == 0 && recs[8 + n].rfind("999", 0) == 0, "trailers out of place", p);
    return p;
}

std::vector<std::string> CheckStaffTablesText(const std::string& bytes) {
    Problems p;
    auto recs = SplitRecords(bytes, &p);
    const std::map<std::string, std::size_t> lengths{{"00", 189}, {"10", 235}, {"20", 258}, {"30", 32}, {"40", 146}};
    if (recs.size() < 2 || recs[0].rfind("00", 0) != 0 || recs[1].rfind("10", 0) != 0) {
        p.push_back("records 00 and 10 must come first");
        return p;
    }
    bool workers = false;
    std::string lastKey;
    std::int64_t expected = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const std::string& r = recs[i];
        const std::string type = r.substr(0, 2);
        auto it = lengths.find(type);
        if (it == lengths.end()) {
            p.push_back("unknown record type " + type);
            continue;
        }
        if (r.size() != it->second)
            p.push_back("record " + std::to_string(i + 1) + " (" + type + ") has " + std::to_string(r.size()) +
                        " characters");
        if (i >= 2) Expect(type != "00" && type != "10", "record " + type + " repeated", p);
        if (type == "40") {
            workers = true;
            const std::string key = r.substr(2, 9);
            if (key != lastKey) expected = 0;
            expected = expected >= 99 ? 1 : expected + 1;
            ExpectEq(Num(r, 12, 2, p), expected, "worker number at record " + std::to_string(i + 1), p);
            lastKey = key;
            Expect(std::string("0123").find(r[113 - 1 + 0]) != std::string::npos, "bad situation code", p);
            Expect(r[133] == '1' && (r[134] == '1' || r[134] == '2'), "bad sex code at record " + std::to_string(i + 1),
                   p);
        } else if (type == "20" || type == "30") {
            Expect(!workers, "record " + type + " after the workers", p);
        }
    }
    return p;
}

} // namespace tavernix::test
