#pragma once
// The warning a record window shows beside a taxpayer, Social Security or bank account
// number whose check digit does not add up. It warns and never refuses: the clerk may be
// copying a number exactly as a document shows it, and the record must still be saved.

#include <optional>
#include <string>
#include <string_view>

namespace tavernix {

enum class IdentifierKind {
    Nif,  // taxpayer number, 9 digits
    Niss, // Social Security number, 11 digits
    Iban, // bank account: an IBAN, or the 21 digits of a Portuguese NIB
};

// The warning for the text of the field captioned `caption` (as on screen, without the
// colon), or nothing when the number is right or the field is empty. While the user is
// still typing (`finished` false) a number that is merely incomplete is not reported.
std::optional<std::string> IdentifierWarning(IdentifierKind kind, std::string_view caption, std::string_view text,
                                             bool finished);

} // namespace tavernix
