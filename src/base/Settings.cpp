#include "base/Settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/CodePage.h"
#include "base/Helpers.h"

namespace tavernix {
namespace {

bool sameText(const std::string& a, const std::string& b) { return ToUpperPt(a) == ToUpperPt(b); }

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
    ensureLoaded();
}

void Settings::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = Cp1252ToUtf8(ss.str());
    std::istringstream lines(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            const std::string name = t.substr(1, t.size() - 2);
            current = find(name);
            if (!current) {
                sections_.push_back(Section{name, {}});
                current = &sections_.back();
            }
            continue;
        }
        const auto eq = line.find('=');
        if (!current || eq == std::string::npos) continue; // garbage lines are ignored
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        bool replaced = false;
        for (auto& [k, v] : current->entries)
            if (sameText(k, key)) {
                v = value;
                replaced = true;
            }
        if (!replaced) current->entries.emplace_back(key, value);
    }
}

Settings::Section* Settings::find(const std::string& section) {
    for (auto& s : sections_)
        if (sameText(s.name, section)) return &s;
    return nullptr;
}

std::string* Settings::findValue(const std::string& section, const std::string& key) {
    ensureLoaded();
    Section* s = find(section);
    if (!s) return nullptr;
    for (auto& [k, v] : s->entries)
        if (sameText(k, key)) return &v;
    return nullptr;
}

bool Settings::flush() {
    std::string text;
    for (const auto& s : sections_) {
        text += "[" + s.name + "]\r\n";
        for (const auto& [k, v] : s.entries) text += k + "=" + v + "\r\n";
        text += "\r\n";
    }
    const std::string bytes = Utf8ToCp1252(text);
    // Written beside the file and renamed over it, so a failed write never truncates it.
    const auto tmp = std::filesystem::path(file_.string() + ".tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out || !out.good()) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            lastError_ = "Não foi possível gravar o ficheiro de configuração " + file_.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file_, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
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
    if (!n || *n < INT32_MIN || *n > INT32_MAX) return def;
    return int(*n);
}

bool Settings::readBool(const std::string& section, const std::string& key, bool def) {
    const std::string* v = findValue(section, key);
    if (!v) return def;
    const auto n = parseInteger(*v);
    if (!n) return def;
    return *n != 0;
}

Date Settings::readDate(const std::string& section, const std::string& key, const Date& def) {
    const std::string* v = findValue(section, key);
    if (!v) return def;
    if (auto d = Date::fromDisplay(Trim(*v))) return *d;
    return def;
}

bool Settings::writeString(const std::string& section, const std::string& key, const std::string& value) {
    ensureLoaded();
    Section* s = find(section);
    if (!s) {
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    bool found = false;
    for (auto& [k, v] : s->entries)
        if (sameText(k, key)) {
            v = value;
            found = true;
        }
    if (!found) s->entries.emplace_back(key, value);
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

bool Settings::keyExists(const std::string& section, const std::string& key) { return findValue(section, key) != nullptr; }

bool Settings::deleteKey(const std::string& section, const std::string& key) {
    ensureLoaded();
    Section* s = find(section);
    if (!s) return true;
    const auto before = s->entries.size();
    std::erase_if(s->entries, [&](const auto& e) { return sameText(e.first, key); });
    if (s->entries.size() == before) return true;
    return flush();
}

std::vector<std::string> Settings::sections() {
    ensureLoaded();
    std::vector<std::string> out;
    for (const auto& s : sections_) out.push_back(s.name);
    return out;
}

} // namespace tavernix
