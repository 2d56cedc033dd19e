#include "base/Settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/CodePage.h"
#include "base/Helpers.h"
#include "base/SafeOutput.h"

namespace tavernix {
namespace {

std::optional<long long> parseInteger(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || end == t.c_str() || *end != '\0') return std::nullopt;
    return v;
}

} // namespace

Settings::Settings(std::filesystem::path file) : file_(std::move(file)) {}

std::string Settings::PadKey(const std::string& label) {
    const std::size_t n = Utf8Length(label);
    return n >= 29 ? label : label + std::string(29 - n, '.');
}

void Settings::reload() {
    loaded_ = false;
    sections_.clear();
    sectionIndex_.clear();
    reported_.clear();
    ensureLoaded();
}

Settings::Section& Settings::addSection(const std::string& name) {
    sectionIndex_.emplace(ToUpperPt(name), sections_.size());
    sections_.push_back(Section{name, {}, {}});
    return sections_.back();
}

std::string* Settings::setEntry(Section& s, const std::string& key, const std::string& value) {
    const auto [it, added] = s.index.emplace(ToUpperPt(key), s.entries.size());
    if (added) {
        s.entries.emplace_back(key, value);
        return &s.entries.back().second;
    }
    s.entries[it->second].second = value;
    return &s.entries[it->second].second;
}

void Settings::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    // The program writes Windows-1252, but a text editor may have saved the file again as
    // UTF-8, with or without its mark; read either, or the accented section names would
    // no longer match and every setting would quietly fall back to its default.
    std::string raw = ss.str();
    std::string text;
    if (raw.rfind("\xEF\xBB\xBF", 0) == 0)
        text = raw.substr(3);
    else if (LooksLikeUtf8(raw))
        text = std::move(raw);
    else
        text = Cp1252ToUtf8(raw);
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            const std::string name = t.substr(1, t.size() - 2);
            current = find(name);
            if (!current) current = &addSection(name);
            continue;
        }
        const auto eq = line.find('=');
        if (!current || eq == std::string::npos) continue; // garbage lines are ignored
        setEntry(*current, line.substr(0, eq), line.substr(eq + 1));
    }
}

Settings::Section* Settings::find(const std::string& section) {
    auto it = sectionIndex_.find(ToUpperPt(section));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

std::string* Settings::findValue(const std::string& section, const std::string& key) {
    ensureLoaded();
    Section* s = find(section);
    if (!s) return nullptr;
    auto it = s->index.find(ToUpperPt(key));
    return it == s->index.end() ? nullptr : &s->entries[it->second].second;
}

void Settings::reportBadValue(const std::string& section, const std::string& key, const std::string& value,
                              const std::string& usedInstead) {
    if (!reported_.insert(ToUpperPt(section) + "\n" + ToUpperPt(key)).second) return;
    std::string label = key;
    while (!label.empty() && label.back() == '.')
        label.pop_back();
    const std::string text = "O valor \"" + value + "\" de \"" + label + "\" (secção [" + section +
                             "]) do ficheiro de configuração " + file_.filename().string() +
                             " não é válido; foi usado o valor por omissão (" + usedInstead + ").";
    problems_.push_back(text);
    if (onProblem) onProblem(text);
}

bool Settings::flush() {
    std::string text;
    for (const auto& s : sections_) {
        text += "[" + s.name + "]\r\n";
        for (const auto& [k, v] : s.entries)
            text += k + "=" + v + "\r\n";
        text += "\r\n";
    }
    const std::string bytes = Utf8ToCp1252(text);
    // A new owner-only file renamed over the old one, so a failed write never truncates it.
    try {
        WriteFileSafely(file_, bytes);
    } catch (const std::exception&) {
        lastError_ = "Não foi possível gravar o ficheiro de configuração " + file_.string();
        return false;
    }
    lastError_.clear();
    return true;
}

std::string Settings::readString(const std::string& section, const std::string& key, const std::string& def) {
    const std::string* v = findValue(section, key);
    return v ? *v : def;
}

int Settings::readInt(const std::string& section, const std::string& key, int def) {
    const std::string* v = findValue(section, key);
    if (!v) return def;
    const auto n = parseInteger(*v);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
        if (!Trim(*v).empty()) reportBadValue(section, key, *v, std::to_string(def));
        return def;
    }
    return int(*n);
}

bool Settings::readBool(const std::string& section, const std::string& key, bool def) {
    const std::string* v = findValue(section, key);
    if (!v) return def;
    const auto n = parseInteger(*v);
    if (!n) {
        if (!Trim(*v).empty()) reportBadValue(section, key, *v, def ? "1" : "0");
        return def;
    }
    return *n != 0;
}

Date Settings::readDate(const std::string& section, const std::string& key, const Date& def) {
    const std::string* v = findValue(section, key);
    if (!v) return def;
    if (auto d = Date::fromDisplay(Trim(*v))) return *d;
    if (!Trim(*v).empty()) reportBadValue(section, key, *v, def.isNull() ? std::string("vazio") : def.toDisplay());
    return def;
}

bool Settings::writeString(const std::string& section, const std::string& key, const std::string& value) {
    ensureLoaded();
    Section* s = find(section);
    if (!s) s = &addSection(section);
    setEntry(*s, key, value);
    return flush();
}

bool Settings::writeStrings(const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    ensureLoaded();
    Section* s = find(section);
    if (!s) s = &addSection(section);
    for (const auto& [key, value] : values)
        setEntry(*s, key, value);
    return flush();
}

bool Settings::writeInt(const std::string& section, const std::string& key, int value) {
    return writeString(section, key, std::to_string(value));
}

bool Settings::writeBool(const std::string& section, const std::string& key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}

bool Settings::writeDate(const std::string& section, const std::string& key, const Date& value) {
    return writeString(section, key, value.toDisplay());
}

bool Settings::keyExists(const std::string& section, const std::string& key) {
    return findValue(section, key) != nullptr;
}

bool Settings::deleteKey(const std::string& section, const std::string& key) {
    ensureLoaded();
    Section* s = find(section);
    if (!s) return true;
    auto it = s->index.find(ToUpperPt(key));
    if (it == s->index.end()) return true;
    s->entries.erase(s->entries.begin() + std::ptrdiff_t(it->second));
    s->index.clear();
    for (std::size_t i = 0; i < s->entries.size(); ++i)
        s->index.emplace(ToUpperPt(s->entries[i].first), i);
    return flush();
}

std::vector<std::string> Settings::sections() {
    ensureLoaded();
    std::vector<std::string> out;
    for (const auto& s : sections_)
        out.push_back(s.name);
    return out;
}

} // namespace tavernix
