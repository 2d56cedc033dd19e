#pragma once
// Validation of an XML document against a published XML schema (libxml2).

#include <filesystem>
#include <string>
#include <vector>

namespace tavernix {

// The document's faults as the schema sees them, one per line ("Linha 12: ..."); empty when
// the document is valid. A schema that cannot be read is a UserError, not a fault of the
// document.
std::vector<std::string> ValidateAgainstSchema(const std::string& xml, const std::filesystem::path& schemaFile);

} // namespace tavernix
