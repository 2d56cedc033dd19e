#include "shell/CliCommands.h"

#include "base/Date.h"
#include "base/UserError.h"

namespace tavernix {

Date ParseCliDate(const std::string& text, const std::string& option) {
    if (auto d = Date::parse(text)) return *d;
    throw UserError("Data inválida em " + option + ": \"" + text + "\" (use aaaa-mm-dd ou dd-mm-aaaa).");
}

} // namespace tavernix
