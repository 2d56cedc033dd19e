#pragma once
// The settings file: an INI file beside the program, in Windows-1252, whose keys are labels
// padded with dots to 29 characters. The whole file is read at the first access; every write
// updates memory and rewrites the file at once. A file that cannot be written keeps the
// values in memory and reports the failure through lastError().

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Date.h"

namespace tavernix {

class Settings {
public:
    explicit Settings(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::string readString(const std::string& section, const std::string& key, const std::string& def = {});
    int readInt(const std::string& section, const std::string& key, int def);
    bool readBool(const std::string& section, const std::string& key, bool def);
    Date readDate(const std::string& section, const std::string& key, const Date& def);

    // Each write returns false (and sets lastError) when the file could not be written;
    // the value stays in memory all the same.
    bool writeString(const std::string& section, const std::string& key, const std::string& value);
    bool writeInt(const std::string& section, const std::string& key, int value);
    bool writeBool(const std::string& section, const std::string& key, bool value);
    bool writeDate(const std::string& section, const std::string& key, const Date& value);
    // Several keys of one section in one rewrite of the file.
    bool writeStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);

    bool keyExists(const std::string& section, const std::string& key);
    bool deleteKey(const std::string& section, const std::string& key);
    std::vector<std::string> sections();

    const std::string& lastError() const { return lastError_; }
    // Values that were present but could not be read (the default was used instead), each
    // told once per file load, in the order met. onProblem, when set, hears each as it is met.
    const std::vector<std::string>& problems() const { return problems_; }
    std::function<void(const std::string&)> onProblem;
    // Reads the file again (after another copy of the program changed it).
    void reload();

    // Pads a key label with dots to 29 characters (accented letters count as one).
    static std::string PadKey(const std::string& label);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::unordered_map<std::string, std::size_t> index; // upper-case key -> entry
    };
    void reportBadValue(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& usedInstead);
    std::string* setEntry(Section& s, const std::string& key, const std::string& value);
    Section& addSection(const std::string& name);
    void ensureLoaded();
    bool flush();
    Section* find(const std::string& section);
    std::string* findValue(const std::string& section, const std::string& key);

    std::filesystem::path file_;
    bool loaded_ = false;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_; // upper-case name -> section
    std::string lastError_;
    std::vector<std::string> problems_;
    std::set<std::string> reported_;
};

} // namespace tavernix
