// Reading a settings file of many sections: the time must grow with the size of the file,
// not with its square. Reads files of n and 4n sections and prints both times and their
// ratio (about 4 when linear, about 16 when quadratic).
//
//   bench_settings [sections]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/Settings.h"

namespace fs = std::filesystem;
using namespace tavernix;
using Clock = std::chrono::steady_clock;

namespace {

double ReadSeconds(const fs::path& file, int sections) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < sections; ++i)
            out << "[Sec\xE7\xE3o " << i << "]\r\nChave.......................=" << i
                << "\r\nOutra.......................=x\r\n\r\n";
    }
    const auto t0 = Clock::now();
    Settings s(file);
    const std::string last =
        s.readString("Sec\xC3\xA7\xC3\xA3o " + std::to_string(sections - 1), "Chave.......................");
    const auto t1 = Clock::now();
    if (last != std::to_string(sections - 1)) std::fprintf(stderr, "wrong value read: %s\n", last.c_str());
    return std::chrono::duration<double>(t1 - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const fs::path dir = fs::temp_directory_path() / ("tavernix-bench-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const double small = ReadSeconds(dir / "small.ini", n);
    const double large = ReadSeconds(dir / "large.ini", 4 * n);
    std::printf("%d sections: %.3f s\n%d sections: %.3f s\nratio (4x the sections): %.2f\n", n, small, 4 * n, large,
                large / small);
    fs::remove_all(dir);
    return 0;
}
