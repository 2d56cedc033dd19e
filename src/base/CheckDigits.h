#pragma once
// Check digits of the identifiers a Portuguese employer types and the state's portals and
// banks verify: the Social Security number (NISS) and the international bank account number
// (IBAN). The taxpayer number (NIF) check is IsValidNif in base/Helpers.h.

#include <string>
#include <string_view>

namespace tavernix {

// Eleven digits whose last is 9 less the last digit of the weighted sum of the first ten
// (weights 29, 23, 19, 17, 13, 11, 7, 5, 3, 2).
bool IsValidNiss(std::string_view number);
// The NISS with its check digit, from its first ten digits.
std::string WithNissCheckDigit(std::string_view tenDigits);

// ISO 13616: two letters, two check digits, then the account (blanks are ignored), the whole
// number modulo 97 equal to 1; a Portuguese IBAN has 25 characters.
bool IsValidIban(std::string_view iban);
// The IBAN without blanks, in capitals ("PT50 0002 …" -> "PT500002…").
std::string CompactIban(std::string_view iban);
// The IBAN of a country and account with its check digits computed ("PT", "000201231234567890154").
std::string IbanWithCheckDigits(std::string_view country, std::string_view account);

} // namespace tavernix
