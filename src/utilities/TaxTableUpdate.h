#pragma once
// A year's withholding tables delivered as a data update: the CSV in the published layout and
// its detached signature, made with the publisher's release key. Nothing of the file is read
// as tables until the signature of the very bytes loaded has been checked.

#include <filesystem>

#include "payroll/tax/TaxTableImport.h"
#include "utilities/Signatures.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::utilities {

// Throws UserError when the signature does not match (nothing stored) or the tables are
// refused (see payroll::ImportTaxTable).
payroll::TaxTableImportResult ImportSignedTaxTable(store::Database& common, const std::filesystem::path& file,
                                                   const std::filesystem::path& signature,
                                                   const payroll::TaxTableImport& what,
                                                   const PublicKey& key = ReleasePublicKey());

} // namespace tavernix::utilities
