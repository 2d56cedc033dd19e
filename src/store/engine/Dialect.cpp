#include "store/engine/Dialect.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace tavernix::store::engine {
namespace {

std::string lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool same(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

bool wordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// The text as tokens: words, quoted names, literals, parameters, blanks and comments, and
// single characters. Enough to rewrite without touching what is inside a literal.
struct Token {
    enum Kind { Word, Quoted, Literal, Param, Blank, Other } kind;
    std::string text;
};

std::vector<Token> tokens(const std::string& s) {
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        const std::size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < n && std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            out.push_back({Token::Blank, s.substr(start, i - start)});
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            out.push_back({Token::Blank, s.substr(start, i - start)});
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const std::size_t close = s.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
            out.push_back({Token::Blank, s.substr(start, i - start)});
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            ++i;
            std::string inner;
            while (i < n) {
                if (s[i] == close) {
                    if (close != ']' && i + 1 < n && s[i + 1] == close) {
                        inner += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                inner += s[i++];
            }
            if (c == '\'')
                out.push_back({Token::Literal, s.substr(start, i - start)});
            else
                out.push_back({Token::Quoted, inner});
        } else if (c == '?' || ((c == ':' || c == '@' || c == '$') && i + 1 < n && wordChar(s[i + 1]) &&
                                !(c == ':' && i > 0 && s[i - 1] == ':'))) {
            ++i;
            while (i < n && wordChar(s[i]))
                ++i;
            out.push_back({Token::Param, s.substr(start, i - start)});
        } else if (wordChar(c)) {
            while (i < n && wordChar(s[i]))
                ++i;
            out.push_back({Token::Word, s.substr(start, i - start)});
        } else {
            ++i;
            out.push_back({Token::Other, std::string(1, c)});
        }
    }
    return out;
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : lower(name)) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The next token that is not a blank, from i on; n when none.
std::size_t nextSolid(const std::vector<Token>& t, std::size_t i) {
    while (i < t.size() && t[i].kind == Token::Blank)
        ++i;
    return i;
}

bool isName(const Token& t) {
    return t.kind == Token::Word || t.kind == Token::Quoted;
}

} // namespace

std::string ServerType(const std::string& filesType) {
    const std::string t = lower(filesType);
    if (t == "real" || t == "float" || t == "double" || t == "currency" || t == "numeric") return "double precision";
    if (t == "integer" || t == "int" || t == "smallint" || t == "bigint" || t == "boolean" || t == "logical")
        return "bigint";
    if (t == "date" || t == "datetime" || t == "time" || t == "memo" || t == "text" || t == "varchar" || t == "char" ||
        t == "blob")
        return "text";
    return {};
}

ServerText ToServerSql(const std::string& sql, const std::string& commonSchema,
                       const std::function<std::vector<std::string>(const std::string&)>& uniqueKey) {
    std::vector<Token> t = tokens(sql);
    ServerText out;
    std::string& o = out.sql;
    o.reserve(sql.size() + 16);

    // What kind of statement: the first word (and the two after INSERT).
    const std::size_t first = nextSolid(t, 0);
    const std::string verb = first < t.size() ? lower(t[first].text) : std::string();
    const bool ddl = verb == "create" || verb == "alter";
    // CREATE [UNIQUE] INDEX: the server names an index without its schema.
    bool indexName = false;
    bool createTable = false, selects = false;
    if (verb == "create") {
        for (std::size_t i = first + 1; i < t.size(); ++i) {
            if (t[i].kind != Token::Word) continue;
            const std::string w = lower(t[i].text);
            if (w == "index") indexName = true;
            if (w == "table") createTable = true;
            if (w == "unique" || w == "temp" || w == "temporary") continue;
            break;
        }
        for (const Token& k : t)
            if (k.kind == Token::Word && same(k.text, "select")) selects = true;
    }
    enum class Conflict { None, Replace, Ignore } conflict = Conflict::None;
    std::string conflictTable;
    std::vector<std::string> conflictColumns;

    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        switch (k.kind) {
        case Token::Blank:
        case Token::Literal:
            o += k.text;
            break;
        case Token::Param: {
            std::string name = k.text == "?" ? std::string() : k.text.substr(1);
            // "?NNN" numbers a parameter; the texts use it as a plain "?".
            if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c); }))
                name.clear();
            std::size_t index = 0;
            if (!name.empty()) {
                for (std::size_t p = 0; p < out.parameters.size(); ++p)
                    if (same(out.parameters[p], name.c_str())) index = p + 1;
            }
            if (index == 0) {
                out.parameters.push_back(name);
                index = out.parameters.size();
            }
            o += "$" + std::to_string(index);
            break;
        }
        case Token::Quoted:
        case Token::Word: {
            const std::size_t after = nextSolid(t, i + 1);
            const bool dotFollows = after < t.size() && t[after].kind == Token::Other && t[after].text == ".";
            // The files' schema names: the in-memory scratch database is the session's temporary
            // tables; "main" is the connection's own schema.
            if (indexName && same(k.text, "on")) indexName = false;
            if (indexName && dotFollows) {
                i = after;
                break;
            }
            if (dotFollows && same(k.text, "memory")) {
                o += "pg_temp";
                break;
            }
            if (dotFollows && same(k.text, "comum")) {
                o += quoted(commonSchema);
                break;
            }
            if (dotFollows && same(k.text, "main")) {
                i = after; // the dot goes too
                break;
            }
            if (k.kind == Token::Quoted) {
                o += quoted(k.text);
                break;
            }
            const std::string w = lower(k.text);
            if (w == "insert" && i == first) {
                const std::size_t a = nextSolid(t, i + 1);
                if (a < t.size() && same(t[a].text, "or")) {
                    const std::size_t b = nextSolid(t, a + 1);
                    if (b < t.size() && (same(t[b].text, "replace") || same(t[b].text, "ignore"))) {
                        conflict = same(t[b].text, "replace") ? Conflict::Replace : Conflict::Ignore;
                        o += "INSERT";
                        i = b;
                        // The table and its column list, for the conflict clause.
                        std::size_t c = nextSolid(t, i + 1);
                        if (c < t.size() && same(t[c].text, "into")) c = nextSolid(t, c + 1);
                        if (c < t.size() && isName(t[c])) {
                            conflictTable = t[c].text;
                            std::size_t d = nextSolid(t, c + 1);
                            if (d < t.size() && t[d].text == ".") {
                                const std::size_t e = nextSolid(t, d + 1);
                                if (e < t.size() && isName(t[e])) {
                                    conflictTable = t[e].text;
                                    d = nextSolid(t, e + 1);
                                }
                            }
                            if (d < t.size() && t[d].text == "(") {
                                for (std::size_t e = d + 1; e < t.size() && t[e].text != ")"; ++e)
                                    if (isName(t[e])) conflictColumns.push_back(lower(t[e].text));
                            }
                        }
                        break;
                    }
                }
                o += k.text;
            } else if (w == "replace" && i == first) {
                conflict = Conflict::Replace;
                o += "INSERT";
            } else if (w == "like") {
                // The files compare LIKE patterns without regard to case.
                o += "ILIKE";
            } else if (w == "ifnull") {
                o += "coalesce";
            } else if (w == "last_insert_rowid") {
                o += "lastval";
            } else if (w == "collate") {
                // The files' NOCASE collation has no server twin; comparisons there keep case.
                const std::size_t a = nextSolid(t, i + 1);
                if (a < t.size() && same(t[a].text, "nocase"))
                    i = a;
                else
                    o += k.text;
            } else if (w == "is") {
                // "col IS ?" and "col IS value": equal, NULL included.
                const std::size_t a = nextSolid(t, i + 1);
                if (a < t.size() && same(t[a].text, "not")) {
                    const std::size_t b = nextSolid(t, a + 1);
                    if (b < t.size() && !same(t[b].text, "null") && !same(t[b].text, "distinct")) {
                        o += "IS DISTINCT FROM";
                        i = a;
                    } else {
                        o += k.text;
                    }
                } else if (a < t.size() && !same(t[a].text, "null") && !same(t[a].text, "distinct") &&
                           !same(t[a].text, "true") && !same(t[a].text, "false")) {
                    o += "IS NOT DISTINCT FROM";
                } else {
                    o += k.text;
                }
            } else if (ddl && !ServerType(w).empty() && i > first) {
                // A column's type in a table made by a text: keep every value as the files do.
                const std::size_t a = nextSolid(t, i + 1);
                o += ServerType(w);
                // VARCHAR(40), FLOAT(8): the server would hold the text to its size.
                if (a < t.size() && t[a].text == "(") {
                    std::size_t e = a;
                    while (e < t.size() && t[e].text != ")")
                        ++e;
                    i = e;
                }
            } else {
                o += k.text;
            }
            break;
        }
        case Token::Other:
            o += k.text;
            break;
        }
    }

    // Every table the server keeps has the row id the files give each row, so that a row
    // read can be found again whatever its key.
    if (createTable && !selects) {
        std::size_t end = o.size();
        while (end > 0 && (std::isspace(static_cast<unsigned char>(o[end - 1])) || o[end - 1] == ';'))
            --end;
        if (end > 0 && o[end - 1] == ')') o.insert(end - 1, ",\n  rowid bigint GENERATED BY DEFAULT AS IDENTITY");
    }

    if (conflict != Conflict::None) {
        while (!o.empty() && (std::isspace(static_cast<unsigned char>(o.back())) || o.back() == ';'))
            o.pop_back();
        const std::vector<std::string> key =
            conflict == Conflict::Replace && uniqueKey ? uniqueKey(conflictTable) : std::vector<std::string>();
        if (conflict == Conflict::Ignore || key.empty()) {
            o += " ON CONFLICT DO NOTHING";
        } else {
            std::string target, set;
            for (const auto& c : key)
                target += (target.empty() ? "" : ", ") + quoted(c);
            for (const auto& c : conflictColumns) {
                if (std::find(key.begin(), key.end(), c) != key.end()) continue;
                set += (set.empty() ? "" : ", ") + quoted(c) + " = EXCLUDED." + quoted(c);
            }
            o += " ON CONFLICT (" + target + ")" + (set.empty() ? " DO NOTHING" : " DO UPDATE SET " + set);
        }
    }
    return out;
}

const char* ServerCompatibilityFunctions() {
    return R"SQL(
CREATE OR REPLACE FUNCTION public.round(v double precision, n integer) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT round(v::numeric, n)::double precision $$;
CREATE OR REPLACE FUNCTION public.round(v double precision, n bigint) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT round(v::numeric, n::integer)::double precision $$;
CREATE OR REPLACE FUNCTION public.instr(a text, b text) RETURNS bigint
  LANGUAGE sql IMMUTABLE AS $$ SELECT strpos(a, b)::bigint $$;
CREATE OR REPLACE FUNCTION public.strftime(f text, d text) RETURNS text
  LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN d IS NULL OR d = '' THEN NULL ELSE
      to_char(CASE WHEN d = 'now' THEN localtimestamp ELSE d::timestamp END,
              replace(replace(replace(replace(replace(replace(replace(f, '%Y', 'YYYY'), '%m', 'MM'), '%d', 'DD'),
                      '%H', 'HH24'), '%M', 'MI'), '%S', 'SS'), '%j', 'DDD')) END $$;
CREATE OR REPLACE FUNCTION public.julianday(d text) RETURNS double precision
  LANGUAGE sql STABLE AS $$
    SELECT extract(epoch FROM (CASE WHEN d = 'now' THEN localtimestamp ELSE d::timestamp END))::double precision
           / 86400.0 + 2440587.5 $$;
CREATE OR REPLACE FUNCTION public."printf"(f text, a bigint) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
    SELECT replace(replace(replace(f, '%04d', lpad(a::text, 4, '0')), '%02d', lpad(a::text, 2, '0')), '%d', a::text) $$;
DO $$ BEGIN
  CREATE AGGREGATE public.total(double precision) (sfunc = float8pl, stype = double precision, initcond = '0');
EXCEPTION WHEN duplicate_function THEN NULL; END $$;
)SQL";
}

} // namespace tavernix::store::engine
