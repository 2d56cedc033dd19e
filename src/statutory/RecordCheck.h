#pragma once
// Readers of the written fixed-width files, kept apart from the writers: each one reads the
// bytes as they will be handed over (Windows-1252, CR LF) by the published positions and
// lists in Portuguese what is wrong (record lengths, record order, counters, totals against
// the detail records). An empty list means the file may be handed over.

#include <string>
#include <vector>

namespace tavernix::statutory {

std::vector<std::string> CheckDmrRecords(const std::string& bytes);
std::vector<std::string> CheckDarcRecords(const std::string& bytes);
// insurance: the insurer's statement (124 characters, R0FOLHAF) instead of the Social
// Security declaration (118 characters, R0RC4008).
std::vector<std::string> CheckRemunerationRecords(const std::string& bytes, bool insurance);

} // namespace tavernix::statutory
