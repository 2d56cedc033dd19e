#pragma once
// Windows-1252 at the edges that require it (the settings file, the fixed-width statutory
// files); UTF-8 everywhere inside the program.

#include <string>
#include <string_view>

namespace tavernix {

// Characters without a Windows-1252 form become '?'; ToCp1252Checked reports them instead.
std::string Utf8ToCp1252(std::string_view utf8);
bool ToCp1252Checked(std::string_view utf8, std::string& out);
std::string Cp1252ToUtf8(std::string_view cp1252);
// True when the bytes are well-formed UTF-8 and hold at least one multi-byte character:
// plain ASCII reads the same either way, and Windows-1252 text with accents is almost never
// well-formed UTF-8.
bool LooksLikeUtf8(std::string_view bytes);

} // namespace tavernix
