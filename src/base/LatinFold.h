#pragma once
// Plain Latin letters for the files whose readers take nothing else: a bank's SEPA batch, the
// Social Security and insurance records. Every letter with an accent or another mark, the
// ligatures and the letters of the Nordic, Central European, Turkish, Vietnamese and
// Cyrillic alphabets are written out the way a passport's machine line or a bank writes them
// ("Æ" -> "AE", "ø" -> "o", "ß" -> "ss", "Ł" -> "L", "Ж" -> "Zh"); nothing a name holds is
// dropped without being reported.

#include <string>
#include <string_view>

namespace tavernix {

struct LatinFolding {
    std::string text;    // ASCII only
    std::string dropped; // the characters that have no Latin form, as they were (UTF-8)
};

// ASCII characters are kept (control characters included: the callers decide about them);
// "ª" and "º" become "a" and "o".
LatinFolding FoldToLatin(std::string_view utf8);

} // namespace tavernix
