#include "statutory/RecordCheck.h"

#include <algorithm>

#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "base/Helpers.h"

namespace tavernix::statutory {

namespace {

using Problems = std::vector<std::string>;

// The records of a file; a last record without CR LF or a bare line break inside a record
// is a problem of its own.
std::vector<std::string> Records(const std::string& bytes, Problems& p) {
    std::vector<std::string> recs;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            p.push_back("O último registo não termina com CR LF.");
            recs.push_back(bytes.substr(start));
            break;
        }
        recs.push_back(bytes.substr(start, end - start));
        if (recs.back().find_first_of("\r\n") != std::string::npos)
            p.push_back(fmt::format("O registo {} tem uma mudança de linha no meio.", recs.size()));
        start = end + 2;
    }
    return recs;
}

struct Reader {
    Problems& p;
    // An unsigned number at pos (1-based).
    std::int64_t num(const std::string& rec, std::size_t pos, std::size_t width, std::size_t recNo) {
        if (rec.size() < pos - 1 + width) return 0; // the length check names the record
        std::int64_t v = 0;
        for (std::size_t i = pos - 1; i < pos - 1 + width; ++i) {
            const char c = rec[i];
            if (c < '0' || c > '9') {
                p.push_back(fmt::format("Registo {} ({}): a posição {} devia ter só algarismos e tem \"{}\".", recNo,
                                        rec.substr(0, 3), pos, rec.substr(pos - 1, width)));
                return 0;
            }
            v = v * 10 + (c - '0');
        }
        return v;
    }
    // A signed amount: '+' or '-' then digits.
    std::int64_t sig(const std::string& rec, std::size_t pos, std::size_t width, std::size_t recNo) {
        if (rec.size() < pos - 1 + width) return 0;
        const char s = rec[pos - 1];
        if (s != '+' && s != '-') {
            p.push_back(
                fmt::format("Registo {} ({}): o valor na posição {} não tem sinal.", recNo, rec.substr(0, 3), pos));
            return 0;
        }
        const std::int64_t v = num(rec, pos + 1, width - 1, recNo);
        return s == '-' ? -v : v;
    }
    void same(std::int64_t got, std::int64_t want, const std::string& what) {
        if (got != want) p.push_back(fmt::format("{}: {} em vez de {}.", what, got, want));
    }
    void expect(bool ok, const std::string& what) {
        if (!ok) p.push_back(what);
    }
};

void Lengths(const std::vector<std::string>& recs, std::size_t length, Problems& p) {
    for (std::size_t i = 0; i < recs.size(); ++i)
        if (recs[i].size() != length)
            p.push_back(fmt::format("O registo {} tem {} caracteres em vez de {}.", i + 1, recs[i].size(), length));
}

bool Starts(const std::string& rec, const char* head) {
    return rec.rfind(head, 0) == 0;
}

} // namespace

std::vector<std::string> CheckDmrRecords(const std::string& bytes) {
    Problems p;
    auto recs = Records(bytes, p);
    Lengths(recs, 172, p);
    if (!p.empty()) return p;
    if (recs.size() < 9) return {"A declaração não tem nenhuma linha de rendimentos (registo 006)."};
    Reader r{p};
    const char* heads[] = {"001ASCII05", "002DMR-AT", "003", "004", "005"};
    for (std::size_t i = 0; i < 5; ++i)
        r.expect(Starts(recs[i], heads[i]), fmt::format("O registo {} devia começar por {}.", i + 1, heads[i]));
    const std::size_t n = recs.size() - 8;
    // Sums by group of the summary: subject, exempt, not subject; then the whole.
    std::int64_t g[3][5] = {}, all[5] = {};
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t no = 6 + k;
        const std::string& d = recs[5 + k];
        if (!Starts(d, "006")) {
            p.push_back(fmt::format("O registo {} devia ser um registo 006.", no));
            continue;
        }
        r.same(r.num(d, 4, 7, no), static_cast<std::int64_t>(k + 1), fmt::format("Registo {}: número de linha", no));
        r.num(d, 11, 9, no);
        const std::int64_t v[5] = {r.sig(d, 39, 15, no), r.sig(d, 59, 14, no), r.sig(d, 73, 14, no),
                                   r.sig(d, 114, 14, no), r.sig(d, 128, 14, no)};
        const std::string type = d.substr(53, 3);
        const std::string region = d.substr(56, 2);
        r.expect(region == "C " || region == "RA" || region == "RM" || region == "E ",
                 fmt::format("Registo {}: local de obtenção \"{}\" inválido.", no, region));
        // A68 carries the whole income of a young worker, the exempt part included: subject.
        const bool notSubject = type == "A21" || type == "A22" || type == "A23" || type == "A20";
        const int group = notSubject ? 2 : 0;
        r.expect(type[0] == 'A', fmt::format("Registo {}: tipo de rendimento \"{}\" inválido.", no, type));
        r.expect((v[2] != 0) == (d.substr(86, 9) != "000000000"),
                 fmt::format("Registo {}: a entidade das contribuições não corresponde às contribuições.", no));
        for (int i = 0; i < 5; ++i) {
            g[group][i] += v[i];
            all[i] += v[i];
        }
    }
    const std::string& r4 = recs[3];
    const std::string& r5 = recs[4];
    static const char* names[5] = {"rendimentos", "IRS", "contribuições", "quotizações", "sobretaxa"};
    const std::size_t w4[5] = {16, 15, 15, 15, 15};
    std::size_t pos = 4;
    for (int i = 0; i < 5; ++i) {
        r.same(r.sig(r4, pos, w4[i], 4), g[0][i], fmt::format("Registo 004: {} sujeitos contra as linhas", names[i]));
        r.same(r.sig(r4, pos + 76, w4[i], 4), g[1][i],
               fmt::format("Registo 004: {} isentos contra as linhas", names[i]));
        r.same(r.sig(r5, pos, w4[i], 5), g[2][i],
               fmt::format("Registo 005: {} não sujeitos contra as linhas", names[i]));
        pos += w4[i];
    }
    const std::size_t wt[5] = {17, 16, 16, 16, 16};
    pos = 80;
    for (int i = 0; i < 5; ++i) {
        r.same(r.sig(r5, pos, wt[i], 5), all[i], fmt::format("Registo 005: total de {} contra as linhas", names[i]));
        pos += wt[i];
    }
    const std::string& r9 = recs[5 + n];
    const std::size_t no9 = 6 + n;
    r.expect(Starts(r9, "009"), fmt::format("O registo {} devia ser o 009.", no9));
    r.same(r.sig(r9, 4, 16, no9), 0, "Registo 009: rendimentos de anos anteriores");
    pos = 20;
    const std::size_t w9[5] = {17, 16, 16, 16, 16};
    for (int i = 0; i < 5; ++i) {
        r.same(r.sig(r9, pos, w9[i], no9), all[i], fmt::format("Registo 009: total de {} contra as linhas", names[i]));
        pos += w9[i];
    }
    r.same(r.num(r9, 101, 7, no9), static_cast<std::int64_t>(n + 2), "Registo 009: número de registos");
    r.expect(Starts(recs[6 + n], "099") && Starts(recs[7 + n], "999"),
             "Os registos 099 e 999 devem fechar o ficheiro.");
    r.same(r.num(recs[6 + n], 4, 9, no9 + 1), static_cast<std::int64_t>(n + 4), "Registo 099: número de registos");
    r.same(r.num(recs[7 + n], 4, 9, no9 + 2), static_cast<std::int64_t>(n + 6), "Registo 999: número de registos");
    return p;
}

std::vector<std::string> CheckDarcRecords(const std::string& bytes) {
    Problems p;
    auto recs = Records(bytes, p);
    Lengths(recs, 172, p);
    if (!p.empty()) return p;
    if (recs.size() < 10) return {"A declaração não tem nenhuma linha de rendimentos (registo J02)."};
    Reader r{p};
    const char* heads[] = {"001ASCII12", "002DANUAL", "003", "0040000000001000000", "005001", "J01"};
    for (std::size_t i = 0; i < 6; ++i)
        r.expect(Starts(recs[i], heads[i]), fmt::format("O registo {} devia começar por {}.", i + 1, heads[i]));
    const std::size_t n = recs.size() - 9;
    std::int64_t income = 0, withheldLines = 0, contributions = 0, union_ = 0, surtax = 0;
    // J01's withheld totals in the form's order A, B, E, EE, F, G, H, IRC, against the lines of
    // each category.
    std::int64_t byCategory[8] = {};
    const std::string categories = "ABE?FGHR";
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t no = 7 + k;
        const std::string& d = recs[6 + k];
        if (!Starts(d, "J02")) {
            p.push_back(fmt::format("O registo {} devia ser um registo J02.", no));
            continue;
        }
        r.same(r.num(d, 4, 7, no), static_cast<std::int64_t>(k + 1), fmt::format("Registo {}: número de linha", no));
        r.num(d, 11, 9, no);
        r.num(d, 36, 4, no);
        income += r.num(d, 40, 14, no);
        const std::string code = Trim(d.substr(53, 3));
        static const char* const kCodes[] = {"A", "B", "E", "F", "F1", "G", "H", "R"};
        r.expect(std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes),
                 fmt::format("Registo {}: o tipo de rendimento \"{}\" não é um código da Modelo 10.", no, code));
        const std::string where = d.substr(56, 2);
        r.expect(where == "C " || where == "RA" || where == "RM" || where == "E ",
                 fmt::format("Registo {}: local de obtenção \"{}\" inválido.", no, where));
        const std::int64_t lineWithheld = r.num(d, 59, 13, no);
        if (const auto slot = categories.find(code.empty() ? '?' : code[0]); slot != std::string::npos)
            byCategory[slot] += lineWithheld;
        withheldLines += lineWithheld;
        contributions += r.num(d, 72, 13, no);
        union_ += r.num(d, 85, 13, no);
        surtax += r.num(d, 98, 13, no);
    }
    const std::string& j01 = recs[5];
    std::int64_t withheld = 0;
    for (std::size_t t = 0; t < 8; ++t) {
        const std::int64_t total = r.num(j01, 17 + 13 * t, 13, 6);
        if (t != 3)
            r.same(total, byCategory[t],
                   fmt::format("Registo J01: retenções da categoria {} contra as linhas J02", categories[t]));
        withheld += total;
    }
    const std::string& j99 = recs[6 + n];
    const std::size_t no = 7 + n;
    r.expect(Starts(j99, "J99"), fmt::format("O registo {} devia ser o J99.", no));
    r.same(r.num(j99, 4, 15, no), withheld, "Registo J99: soma das retenções do registo J01");
    r.same(r.num(j99, 19, 15, no), withheld + r.num(j01, 121, 13, 6) - r.num(j01, 134, 13, 6),
           "Registo J99: total líquido das compensações");
    r.same(r.num(j99, 34, 15, no), withheldLines, "Registo J99: retenções contra as linhas");
    r.same(r.num(j99, 49, 15, no), income, "Registo J99: rendimentos contra as linhas");
    r.same(r.num(j99, 79, 14, no), contributions, "Registo J99: contribuições contra as linhas");
    r.same(r.num(j99, 93, 14, no), union_, "Registo J99: quotizações contra as linhas");
    r.same(r.num(j99, 107, 14, no), surtax, "Registo J99: sobretaxa contra as linhas");
    r.same(r.num(j99, 121, 7, no), static_cast<std::int64_t>(n), "Registo J99: número de linhas");
    r.expect(Starts(recs[7 + n], "006") && Starts(recs[8 + n], "999"),
             "Os registos 006 e 999 devem fechar o ficheiro.");
    r.same(r.num(recs[7 + n], 4, 9, no + 1), static_cast<std::int64_t>(n + 5), "Registo 006: número de registos");
    r.same(r.num(recs[8 + n], 4, 9, no + 2), static_cast<std::int64_t>(n + 7), "Registo 999: número de registos");
    return p;
}

std::vector<std::string> CheckRemunerationRecords(const std::string& bytes, bool insurance) {
    Problems p;
    auto recs = Records(bytes, p);
    Lengths(recs, insurance ? 124 : 118, p);
    if (!p.empty()) return p;
    Reader r{p};
    if (recs.empty() || !Starts(recs[0], insurance ? "R0FOLHAF  01" : "R0RC4008  01"))
        return {"O ficheiro não começa pelo registo R0."};
    std::size_t i = 1;
    while (i < recs.size()) {
        if (!Starts(recs[i], "R1")) return {fmt::format("O registo {} devia ser um registo R1.", i + 1)};
        const std::string employer = recs[i].substr(2, 15);
        ++i;
        std::int64_t count = 0, sum = 0;
        while (i < recs.size() && Starts(recs[i], "R2")) {
            const std::string& d = recs[i];
            r.expect(d.substr(2, 15) == employer,
                     fmt::format("Registo {}: linha de outra entidade empregadora no grupo.", i + 1));
            r.expect(d[105] == '0' || d[105] == '-', fmt::format("Registo {}: sinal dos dias inválido.", i + 1));
            r.expect(d[117] == '0' || d[117] == '-', fmt::format("Registo {}: sinal do valor inválido.", i + 1));
            r.num(d, 18, 11, i + 1);
            r.num(d, 89, 8, i + 1);
            r.num(d, 97, 6, i + 1);
            r.num(d, 103, 3, i + 1);
            const std::int64_t v = r.num(d, 109, 9, i + 1);
            sum += d[117] == '-' ? -v : v;
            if (insurance) r.num(d, 119, 5, i + 1);
            ++count;
            ++i;
        }
        if (i >= recs.size() || !Starts(recs[i], "R3"))
            return {fmt::format("Falta o registo R3 do grupo que acaba no registo {}.", i)};
        const std::string& t = recs[i];
        r.expect(t.substr(2, 15) == employer, fmt::format("Registo {}: total de outra entidade empregadora.", i + 1));
        r.expect(t.substr(17, 11) == "99999999999", fmt::format("Registo {}: faltam os onze noves.", i + 1));
        const std::int64_t total = r.num(t, 29, 14, i + 1);
        r.same(t[42] == '-' ? -total : total, sum,
               fmt::format("Registo {}: total das remunerações contra as linhas", i + 1));
        r.num(t, 44, 12, i + 1);
        r.num(t, 57, 4, i + 1);
        r.same(r.num(t, 61, 6, i + 1), count, fmt::format("Registo {}: número de linhas R2", i + 1));
        ++i;
    }
    return p;
}

} // namespace tavernix::statutory
