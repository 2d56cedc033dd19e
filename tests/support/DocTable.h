#pragma once
// The tables of the project's own documents that repeat what the code holds (the command
// line's commands, the windows), read back so that a test can hold them to the code.

#include <filesystem>
#include <string>
#include <vector>

namespace tavernix::test {

// docs/<name> of the source tree.
std::filesystem::path DocFile(const std::string& name);

// The rows of the first table under the heading `heading` (the whole heading line, e.g.
// "## Command line"), each row its cells trimmed, without the header and rule rows. Empty
// when the heading or its table is missing.
std::vector<std::vector<std::string>> DocTable(const std::filesystem::path& doc, const std::string& heading);

// A cell's text without the backticks that mark code.
std::string Unquoted(std::string cell);

} // namespace tavernix::test
