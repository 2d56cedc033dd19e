#include "store/ScriptRunner.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "base/UserError.h"
#include "store/Database.h"

namespace tavernix::store {
namespace {

std::string bareName(const std::string& name) {
    if (!name.empty() && (name[0] == ':' || name[0] == '@' || name[0] == '$')) return name.substr(1);
    return name;
}

int lineOf(const std::string& text, std::size_t offset) {
    return int(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n')) + 1;
}

std::string trimmed(const char* begin, const char* end) {
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    return std::string(begin, end);
}

std::string firstWord(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
        ++i;
    std::string w = s.substr(0, i);
    for (auto& c : w)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return w;
}

// Skips blanks and comments, so that a text ending in a comment is not an empty statement.
const char* skipBlanks(const char* p, const char* end) {
    for (;;) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (end - p >= 2 && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            const char* close = std::search(p + 2, end, "*/", "*/" + 2);
            p = close == end ? end : close + 2;
        } else {
            return p;
        }
    }
}

// Where the statement starting at p ends: its ";" (outside quotes and comments), or the end.
const char* statementEnd(const char* p, const char* end) {
    while (p < end) {
        const char ch = *p;
        if (ch == ';') return p;
        if (ch == '\'' || ch == '"' || ch == '`' || ch == '[') {
            const char close = ch == '[' ? ']' : ch;
            ++p;
            while (p < end) {
                if (*p == close) {
                    // A doubled quote is the quote itself.
                    if (close != ']' && p + 1 < end && p[1] == close) {
                        p += 2;
                        continue;
                    }
                    break;
                }
                ++p;
            }
            if (p < end) ++p;
        } else if (end - p >= 2 && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            const char* close = std::search(p + 2, end, "*/", "*/" + 2);
            p = close == end ? end : close + 2;
        } else {
            ++p;
        }
    }
    return end;
}

} // namespace

std::string ReadScriptFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw UserError("Ficheiro não encontrado: " + file.string(), " Ficheiro não encontrado");
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof()) throw UserError("Não foi possível ler o ficheiro " + file.string());
    std::string text = ss.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

void ScriptRunner::clear() {
    text_.clear();
    source_.clear();
}

void ScriptRunner::addLine(const std::string& line) {
    text_ += line;
    text_ += '\n';
}

void ScriptRunner::loadFromFile(const std::filesystem::path& file) {
    text_ = ReadScriptFile(file);
    source_ = file.filename().string();
}

void ScriptRunner::setParam(const std::string& name, Value value) {
    const std::string bare = bareName(name);
    for (auto& [n, v] : params_)
        if (::strcasecmp(n.c_str(), bare.c_str()) == 0) {
            v = std::move(value);
            return;
        }
    params_.emplace_back(bare, std::move(value));
}

void ScriptRunner::setParams(const ScriptParams& params) {
    for (const auto& [n, v] : params)
        setParam(n, v);
}

ResultSet ScriptRunner::execute() {
    engine::Connection& c = db_->sql();
    const std::string source = source_.empty() ? std::string("(texto SQL)") : source_;
    ResultSet result;
    const char* const begin = text_.c_str();
    const char* const end = begin + text_.size();
    const char* p = begin;
    int number = 0;
    bool began = false;
    const bool nested = c.inTransaction();

    auto fail = [&](const std::string& statement, std::size_t offset, const std::string& message) {
        // A transaction the text opened itself must not stay open on the shared connection.
        try {
            if (began && nested)
                c.exec("ROLLBACK TO script_runner; RELEASE script_runner");
            else if (began || (!nested && c.inTransaction()))
                c.exec("ROLLBACK");
        } catch (const engine::Error&) {
        }
        throw UserError("Erro no texto SQL " + source + " (ficheiro " + db_->file().filename().string() +
                        "), instrução n.º " + std::to_string(number) + ", linha " +
                        std::to_string(lineOf(text_, offset)) + ":\r\n\r\n" + statement + "\r\n\r\n" + message);
    };

    // Inside a caller's transaction the text becomes a savepoint of it.
    if (atomic_) {
        try {
            c.exec(nested ? "SAVEPOINT script_runner" : "BEGIN");
        } catch (const engine::Error& e) {
            fail("BEGIN", 0, e.what());
        }
        began = true;
    }

    while ((p = skipBlanks(p, end)) < end) {
        const char* stop = statementEnd(p, end);
        ++number;
        const std::size_t offset = std::size_t(p - begin);
        const char* next = stop < end ? stop + 1 : end;
        const std::string statement = trimmed(p, next);
        p = next;
        if (statement.empty() || statement == ";") continue; // a lone ";"

        if (atomic_) {
            const std::string w = firstWord(statement);
            if (w == "BEGIN" || w == "COMMIT" || w == "END") continue;
        }

        try {
            engine::Statement q(c, statement);
            const int count = q.parameterCount();
            for (int i = 1; i <= count; ++i) {
                const std::string pname = q.parameterName(i);
                if (pname.empty())
                    fail(statement, offset,
                         "Parâmetro sem nome (\"?\"): use parâmetros com nome, por exemplo :ParP_FUNC_I.");
                auto it = std::find_if(params_.begin(), params_.end(), [&](const auto& pv) {
                    return ::strcasecmp(pv.first.c_str(), pname.c_str()) == 0;
                });
                if (it == params_.end()) fail(statement, offset, "Falta o valor do parâmetro :" + pname + ".");
                q.bind(i, it->second);
            }
            const int columns = q.getColumnCount();
            ResultSet rs;
            for (int col = 0; col < columns; ++col)
                rs.columns.push_back(q.getColumnName(col));
            while (q.executeStep()) {
                std::vector<Value> row;
                row.reserve(std::size_t(columns));
                for (int col = 0; col < columns; ++col)
                    row.push_back(q.getColumn(col).value());
                rs.rows.push_back(std::move(row));
            }
            if (columns > 0) result = std::move(rs);
        } catch (const engine::Error& e) {
            fail(statement, offset, e.what());
        }
    }

    if (began) {
        try {
            c.exec(nested ? "RELEASE script_runner" : "COMMIT");
        } catch (const engine::Error& e) {
            fail("COMMIT", text_.size(), e.what());
        }
    }
    return result;
}

ResultSet ScriptRunner::Run(Database& db, const std::string& sqlText, const ScriptParams& params,
                            const std::string& sourceName, bool atomic) {
    ScriptRunner r(db);
    r.text_ = sqlText;
    r.source_ = sourceName;
    r.setParams(params);
    r.setAtomic(atomic);
    return r.execute();
}

ResultSet ScriptRunner::RunFile(Database& db, const std::filesystem::path& file, const ScriptParams& params,
                                bool atomic) {
    ScriptRunner r(db);
    r.loadFromFile(file);
    r.setParams(params);
    r.setAtomic(atomic);
    return r.execute();
}

} // namespace tavernix::store
