#include "store/PaySettings.h"

#include "store/engine/Engine.h"
#include <algorithm>
#include <map>

#include "base/Helpers.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/FileErrors.h"

namespace tavernix::store {
namespace {

constexpr const char* kTable = "CONFIGURACAO";

std::string labelOf(const std::string& key) {
    std::string l = key;
    while (!l.empty() && l.back() == '.')
        l.pop_back();
    return l;
}

// Every row, valid or not, by key.
std::map<std::string, long long> storedRows(Database& common) {
    std::map<std::string, long long> rows;
    GuardFile(common, [&] {
        if (!common.tableExists(kTable)) return;
        store::engine::Statement q(common.sql(), "SELECT CHAVE, VALOR FROM CONFIGURACAO");
        while (q.executeStep())
            rows[q.getColumn(0).getString()] = q.getColumn(1).isNull() ? -1 : q.getColumn(1).getInt64();
    });
    return rows;
}

void requireTable(Database& common) {
    if (!common.tableExists(kTable))
        throw UserError("A base de dados comum " + common.file().filename().string() +
                        " não tem a tabela das definições de cálculo (CONFIGURACAO); abra-a com esta versão do "
                        "programa para a actualizar.");
}

void storeValues(Database& common, const std::map<std::string, int>& values, bool replace) {
    requireTable(common);
    GuardFile(common, [&] {
        store::engine::Transaction tx(common.sql());
        store::engine::Statement ins(common.sql(), std::string(replace ? "INSERT OR REPLACE" : "INSERT OR IGNORE") +
                                                       " INTO CONFIGURACAO (CHAVE, VALOR) VALUES (?, ?)");
        for (const auto& [key, value] : values) {
            ins.reset();
            ins.bind(1, key);
            ins.bind(2, value);
            ins.exec();
        }
        tx.commit();
    });
}

std::string fileName(Settings& settings) {
    return settings.file().filename().string();
}

// Brings the settings file in line with the data, telling what it lacked or held otherwise
// when that would have changed a result.
void mirror(Settings& settings, const MainSettings& values, Notices* notices) {
    const MainSettings defaults;
    std::vector<std::pair<std::string, std::string>> mended;
    std::vector<std::string> said;
    for (const char* key : PaySettingKeys()) {
        const std::string value = std::to_string(PaySettingValue(values, key));
        const bool present = settings.keyExists(keys::SecConfig, key);
        const std::string text = present ? Trim(settings.readString(keys::SecConfig, key)) : std::string();
        if (present && text == value) continue;
        mended.emplace_back(key, value);
        if (present || PaySettingValue(values, key) != PaySettingValue(defaults, key))
            said.push_back((present ? "tinha \"" + text + "\" em \"" + labelOf(key) + "\""
                                    : "não tinha \"" + labelOf(key) + "\"") +
                           "; vale o valor guardado na base de dados comum (" + value + ")");
    }
    if (mended.empty()) return;
    const bool written = settings.writeStrings(keys::SecConfig, mended);
    if (!notices) return;
    for (const auto& s : said)
        notices->push_back(
            {"O ficheiro de configuração " + fileName(settings) + " " + s +
                 (written ? ", que foi escrito no ficheiro." : ", mas o ficheiro não pôde ser corrigido."),
             " Configuração", DialogKind::Warning});
}

} // namespace

void StoreDefaultPaySettings(Database& common) {
    std::map<std::string, int> values;
    for (const char* key : PaySettingKeys())
        values[key] = PaySettingValue(MainSettings{}, key);
    storeValues(common, values, false);
}

std::optional<int> StoredIrsZone(Database& common) {
    const auto rows = storedRows(common);
    auto it = rows.find(keys::TabelaIrsZona);
    if (it == rows.end() || !PaySettingValid(keys::TabelaIrsZona, it->second)) return std::nullopt;
    return int(it->second);
}

MainSettings LoadPaySettings(Database& common, Settings& settings, Notices* notices) {
    // Nothing is written to the settings file before the values are known to be sound.
    MainSettings result = MainSettings::Read(settings);
    auto rows = storedRows(common);

    std::vector<std::string> lacking;
    for (const char* key : PaySettingKeys()) {
        auto it = rows.find(key);
        if (it == rows.end()) {
            lacking.push_back(key);
            continue;
        }
        if (!PaySettingValid(key, it->second))
            throw UserError("O valor " + std::to_string(it->second) + " de \"" + labelOf(key) +
                            "\" guardado na base de dados comum " + common.file().filename().string() +
                            " não é válido. Nada foi calculado: confirme as definições em Configurar programa.");
    }

    if (!lacking.empty()) {
        // An installation of an earlier build: its values are taken from its settings file,
        // once, and only when the file can be trusted for every one of them.
        MainSettings fromFile;
        std::vector<std::string> problems;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(settings.file(), ec))
            problems.push_back("o ficheiro não existe");
        else
            problems = ReadPayValues(settings, fromFile);
        if (!problems.empty()) {
            std::string list;
            for (const auto& p : problems)
                list += "\r\n - " + p;
            throw UserError(
                "As definições que mudam o cálculo dos vencimentos (zona, ano e arredondamento do IRS, "
                "salário mínimo) ainda não estão guardadas na base de dados comum, e o ficheiro de "
                "configuração " +
                fileName(settings) + " não as tem de forma fiável:" + list +
                "\r\n\r\nNada foi calculado. Confirme a zona, o ano da tabela de IRS e os arredondamentos "
                "em Configurar programa (ou com tavernix-cli tax-table e tavernix-cli settings) e volte a processar.");
        }
        std::map<std::string, int> taken;
        for (const auto& key : lacking)
            taken[key] = PaySettingValue(fromFile, key);
        // Another station may have moved them meanwhile: its rows stay, and are read again.
        storeValues(common, taken, false);
        rows = storedRows(common);
    }

    for (const char* key : PaySettingKeys()) {
        auto it = rows.find(key);
        if (it == rows.end() || !PaySettingValid(key, it->second))
            throw UserError("As definições de cálculo da base de dados comum " + common.file().filename().string() +
                            " estão incompletas. Nada foi calculado: confirme-as em Configurar programa.");
        SetPaySetting(result, key, int(it->second));
    }
    mirror(settings, result, notices);
    return result;
}

void SavePaySettings(Database& common, Settings& settings, const MainSettings& values,
                     const std::vector<const char*>& only) {
    std::map<std::string, int> chosen;
    for (const char* key : PaySettingKeys()) {
        if (!only.empty() && std::find_if(only.begin(), only.end(),
                                          [&](const char* k) { return std::string_view(k) == key; }) == only.end())
            continue;
        const int v = PaySettingValue(values, key);
        if (!PaySettingValid(key, v))
            throw UserError("O valor " + std::to_string(v) + " de \"" + labelOf(key) + "\" não é válido.");
        chosen[key] = v;
    }
    storeValues(common, chosen, true);
    std::vector<std::pair<std::string, std::string>> copy;
    for (const auto& [key, value] : chosen)
        copy.emplace_back(key, std::to_string(value));
    settings.writeStrings(keys::SecConfig, copy);
}

} // namespace tavernix::store
