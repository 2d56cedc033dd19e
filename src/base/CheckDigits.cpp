#include "base/CheckDigits.h"

#include "base/Helpers.h"

namespace tavernix {
namespace {

int nissCheck(std::string_view ten) {
    static constexpr int weights[] = {29, 23, 19, 17, 13, 11, 7, 5, 3, 2};
    int sum = 0;
    for (std::size_t i = 0; i < 10; ++i)
        sum += (ten[i] - '0') * weights[i];
    return 9 - sum % 10;
}

// The remainder modulo 97 of the IBAN read as digits, its first four characters moved to the
// end and each letter written as 10..35; -1 for a character that has no place in an IBAN.
int ibanRemainder(std::string_view rearranged) {
    int r = 0;
    for (char c : rearranged) {
        if (c >= '0' && c <= '9') {
            r = (r * 10 + (c - '0')) % 97;
        } else if (c >= 'A' && c <= 'Z') {
            const int v = c - 'A' + 10;
            r = (r * 100 + v) % 97;
        } else {
            return -1;
        }
    }
    return r;
}

} // namespace

bool IsValidNiss(std::string_view number) {
    if (number.size() != 11 || !IsAllDigits(number)) return false;
    return number[10] - '0' == nissCheck(number.substr(0, 10));
}

std::string WithNissCheckDigit(std::string_view tenDigits) {
    if (tenDigits.size() != 10 || !IsAllDigits(tenDigits)) return std::string(tenDigits);
    return std::string(tenDigits) + std::to_string(nissCheck(tenDigits));
}

std::string CompactIban(std::string_view iban) {
    std::string out;
    for (char c : iban) {
        if (c == ' ' || c == '\t') continue;
        out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return out;
}

bool IsValidIban(std::string_view iban) {
    const std::string s = CompactIban(iban);
    if (s.size() < 15 || s.size() > 34) return false;
    if (!(s[0] >= 'A' && s[0] <= 'Z' && s[1] >= 'A' && s[1] <= 'Z')) return false;
    if (!(s[2] >= '0' && s[2] <= '9' && s[3] >= '0' && s[3] <= '9')) return false;
    if (s.compare(0, 2, "PT") == 0 && s.size() != 25) return false;
    return ibanRemainder(s.substr(4) + s.substr(0, 4)) == 1;
}

std::string IbanWithCheckDigits(std::string_view country, std::string_view account) {
    const std::string c = CompactIban(country), a = CompactIban(account);
    const int r = ibanRemainder(a + c + "00");
    if (r < 0) return c + "00" + a;
    const int check = 98 - r;
    return c + (check < 10 ? "0" : "") + std::to_string(check) + a;
}

} // namespace tavernix
