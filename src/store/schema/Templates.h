#pragma once
// The template databases of System/Data (Std_DbFirmas.abs, Std_Firma999.abs,
// Std_Firma000.abs), made from the schema dictionary and the text sources of the System
// folder: Data/seed_comum.sql, Data/seed_firma.sql and the two 2023 income-tax scripts of
// "SQL IRS". The build runs this through tavernix-mkdb; no binary database is committed.

#include <filesystem>

namespace tavernix::store::schema {

// Makes the three templates in outDir from the sources under systemSourceDir. Each file is
// made under a temporary name, checked row by row against the dictionary, and renamed
// into place only when complete; on failure (UserError naming the file and the fault) the
// templates already in outDir are left as they were. Seed users without a key hash get the
// Argon2id string of the empty key.
void MakeTemplateDatabases(const std::filesystem::path& systemSourceDir, const std::filesystem::path& outDir);

} // namespace tavernix::store::schema
