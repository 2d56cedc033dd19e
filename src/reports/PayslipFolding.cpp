#include "reports/PayslipFolding.h"

#include <algorithm>
#include <array>

#include "base/Helpers.h"

namespace tavernix::reports {

const char* const kPayslipErrorText =
    "OCORREU UM ERRO DURANTE O CALCULO.\r\n\r\nPor favor verifique se os campos obrigatórios\r\nna ficha dos "
    "funcionários estão preenchidos.\r\n\r\nSe necessário verifique também as tabelas,\r\nespecialmente a tabela de "
    "Abonos e Faltas.";
const char* const kPayslipErrorTitle = " ATENÇÃO !";

namespace {

struct Slot {
    int code = 0;
    std::string description;
    double quan = 0, hora = 0, dias = 0, valo = 0, desc = 0, abon = 0, tota = 0;
};

struct Totals {
    double abon = 0, desc = 0, segs = 0, irs = 0, irs2 = 0, selo = 0, sind = 0, segu = 0, rate = 0;
    std::string rates;
};

} // namespace

FoldResult FoldPayslips(const FoldInput& input) {
    // Lines grouped per employee in their stored order, the way the proc index hands them.
    std::map<int, std::vector<const ProcLine*>> byEmployee;
    for (const auto& line : input.lines)
        if (line.DATA == input.processingDate) byEmployee[line.C_FUNC].push_back(&line);

    FoldResult result;
    int number = input.firstNumber;
    for (int employee : input.employees) {
        std::vector<Slot> slots;
        Totals t;
        auto it = byEmployee.find(employee);
        if (it != byEmployee.end()) {
            for (const ProcLine* line : it->second) {
                if (line->C_TIPO == "A" || line->C_TIPO == "B") {
                    Slot s;
                    s.code = line->C_ABON;
                    if (auto d = input.itemDescriptions.find(line->C_ABON); d != input.itemDescriptions.end())
                        s.description = d->second;
                    s.quan = line->QUAN;
                    (line->C_GRUP == 10 ? s.hora : s.dias) = line->QUAN;
                    s.valo = line->VALO;
                    s.tota = line->TOTA;
                    if (line->C_TIPO == "A") {
                        s.abon = line->TOTA;
                        t.abon += line->TOTA;
                    } else {
                        s.desc = line->TOTA;
                        t.desc += line->TOTA;
                    }
                    slots.push_back(std::move(s));
                } else if (line->C_TIPO == "C") {
                    switch (line->C_GRUP) {
                    case 30:
                        t.segs += line->TOTA;
                        break;
                    case 31:
                        t.rate = line->QUAN;
                        t.rates = line->TaxasIRS;
                        t.irs += line->TOTA;
                        break;
                    case 32:
                        t.selo += line->TOTA;
                        break;
                    case 33:
                        t.sind += line->TOTA;
                        break;
                    case 34:
                        t.segu += line->TOTA;
                        break;
                    case 35:
                        t.irs2 += line->TOTA;
                        break;
                    default:
                        break;
                    }
                }
            }
        }
        const double net = t.abon - (t.desc + t.segs + t.irs + t.irs2 + t.selo + t.sind + t.segu);
        if (net == 0) continue;

        std::string name;
        if (auto n = input.names.find(employee); n != input.names.end()) name = n->second;
        // A payslip always shows at least one full block, and more when the lines overflow it.
        const int sheets = std::max<int>(1, int((slots.size() + kPayslipSlots - 1) / kPayslipSlots));
        for (int copy = 1; copy <= input.copies; ++copy) {
            for (int sheet = 1; sheet <= sheets; ++sheet) {
                for (int k = 0; k < kPayslipSlots; ++k) {
                    const std::size_t index = std::size_t((sheet - 1) * kPayslipSlots + k);
                    MemReciboRow row;
                    row.recFunc = employee;
                    row.recNome = name;
                    row.recRecN = number;
                    row.RecCopia = copy;
                    row.recFolha = sheet;
                    row.recPROC = input.processingDate;
                    if (index < slots.size()) {
                        const Slot& s = slots[index];
                        row.recTaxa = t.rate;
                        row.recTaxasIRS = t.rates;
                        row.recSegs = t.segs;
                        row.recIRS = t.irs;
                        row.recIRS2 = t.irs2;
                        row.recSelo = t.selo;
                        row.recSind = t.sind;
                        row.recSegu = t.segu;
                        row.recT_Abon = t.abon;
                        row.recT_Desc = t.desc;
                        row.recLIQ = net;
                        row.rec_CODI = s.code;
                        row.rec_QUAN = s.quan;
                        row.rec_HORA = s.hora;
                        row.rec_DIAS = s.dias;
                        row.rec_VALO = s.valo;
                        row.rec_DESC = s.desc;
                        row.rec_ABON = s.abon;
                        row.rec_TOTA = s.tota;
                        row.rec_DESI = s.description;
                    } else {
                        row.filler = true;
                    }
                    result.rows.push_back(std::move(row));
                }
            }
        }
        ++result.payslips;
        ++number;
    }
    result.nextNumber = number;
    return result;
}

namespace {

// Sort key of a name: upper case without accents, so that "Álvaro" sorts among the A's.
std::string NameKey(const std::string& name) {
    static const std::string plain = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == 0xC3 && i + 1 < name.size()) {
            const unsigned char n = static_cast<unsigned char>(name[i + 1]);
            if (n >= 0x80 && n <= 0xBF) {
                out += plain[n - 0x80];
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return ToUpperAscii(out);
}

} // namespace

void OrderForPrinting(std::vector<MemReciboRow>& rows) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(NameKey(rows[i].recNome), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MemReciboRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

} // namespace tavernix::reports
