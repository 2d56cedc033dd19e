// tavernix-mkdb: makes the template databases of System/Data at build time.
//
//   tavernix-mkdb --source <data/System> --out <System/Data>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "store/schema/Templates.h"

int main(int argc, char** argv) {
    std::filesystem::path source, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--source")
            source = argv[i + 1];
        else if (opt == "--out")
            out = argv[i + 1];
    }
    if (source.empty() || out.empty()) {
        std::fprintf(stderr, "usage: tavernix-mkdb --source <data/System> --out <System/Data>\n");
        return 2;
    }
    try {
        tavernix::store::schema::MakeTemplateDatabases(source, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavernix-mkdb: %s\n", e.what());
        return 1;
    }
    return 0;
}
