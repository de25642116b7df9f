// qlnbuild: appends the configuration block to the launcher stub, or describes an executable.
//   qlnbuild build --stub STUB.exe --config FILE.toml --output OUT.exe
//   qlnbuild inspect FILE.exe
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "builder.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qlnbuild build --stub STUB.exe --config FILE.toml --output OUT.exe\n"
                 "       qlnbuild inspect FILE.exe\n");
    return 2;
}

int Build(int argc, char** argv) {
    std::string stub, config, output;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--stub") == 0) {
            stub = argv[i + 1];
        } else if (std::strcmp(argv[i], "--config") == 0) {
            config = argv[i + 1];
        } else if (std::strcmp(argv[i], "--output") == 0) {
            output = argv[i + 1];
        } else {
            return Usage();
        }
    }
    if (argc % 2 != 0 || stub.empty() || config.empty() || output.empty()) return Usage();

    namespace fs = std::filesystem;
    const std::vector<uint8_t> tomlBytes = qln::builder::ReadFileBytes(config);
    const fs::path base = fs::absolute(fs::path(config)).parent_path();
    const qln::BlockContents contents =
        qln::builder::LoadDescription(std::string(tomlBytes.begin(), tomlBytes.end()), base);
    const std::vector<uint8_t> image =
        qln::builder::BuildInstaller(qln::builder::ReadFileBytes(stub), contents);
    qln::builder::WriteFileBytes(output, image);
    std::printf("wrote %s (%zu bytes, %zu included files)\n", output.c_str(), image.size(),
                contents.files.size());
    return 0;
}

int Inspect(const char* path) {
    std::string report;
    const bool ok = qln::builder::InspectInstaller(qln::builder::ReadFileBytes(path), report);
    std::fputs(report.c_str(), stdout);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    try {
        if (std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
        if (std::strcmp(argv[1], "inspect") == 0 && argc == 3) return Inspect(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qlnbuild: %s\n", error.what());
        return 1;
    }
    return Usage();
}
