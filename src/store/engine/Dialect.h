#pragma once
// The one place where the program's SQL texts, written in the files' dialect, are adapted
// for the database server: parameters become $1.., the in-memory scratch database becomes
// the session's temporary tables, INSERT OR REPLACE / OR IGNORE become ON CONFLICT, the
// files' functions and case rules get their server forms. Identifiers fold to lower case on
// the server, quoted or not, as the files match them regardless of case.

#include <functional>
#include <string>
#include <vector>

namespace tavernix::store::engine {

struct ServerText {
    std::string sql;
    // The name of each $n (empty for a "?"), in order.
    std::vector<std::string> parameters;
};

// uniqueKey(table) gives the columns of the table's unique key (empty when it has none), for
// INSERT OR REPLACE.
// commonSchema: the schema "comum." stands for.
ServerText ToServerSql(const std::string& sql, const std::string& commonSchema,
                       const std::function<std::vector<std::string>(const std::string&)>& uniqueKey);

// The files' types as the server stores them, keeping every value exactly: amounts as double
// precision (a value round-trips bit for bit), dates as their ISO text, logical values 0/1.
std::string ServerType(const std::string& filesType);

// The functions of the files' dialect that the SQL texts use and the server lacks, made in
// the schema `public` of the server's database.
const char* ServerCompatibilityFunctions();

} // namespace tavernix::store::engine
