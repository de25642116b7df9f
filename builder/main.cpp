// qlnbuild: builds launcher executables from a TOML description and looks into them.
//   qlnbuild build --stub STUB.exe --config FILE.toml --output OUT.exe
//   qlnbuild validate FILE.toml [--json]
//   qlnbuild inspect FILE.exe [--json]
//   qlnbuild extract FILE.exe --output DIR
//   qlnbuild settings
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "builder.h"
#include "exit_codes.h"

#ifndef QLN_VERSION
#define QLN_VERSION "0.0.0"
#endif

namespace {

using namespace qln::builder;

// Reads the whole file into memory and hands its text, together with the config path, to
// LoadDescription. Any exception thrown here reaches the handlers in main.
Description Load(const std::string& config) {
    const std::vector<uint8_t> bytes = ReadFileBytes(config);
    return LoadDescription(std::string(bytes.begin(), bytes.end()), fs::path(config));
}

void PrintWarnings(const Description& description) {
    for (const std::string& warning : description.warnings) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
}

// Warnings go to stderr before anything is written. The config path is passed as a protected
// input, so the output cannot be the description itself. The byte count printed last sums only the
// included files, not the remaining part.
int Build(const std::string& stub, const std::string& config, const std::string& output) {
    const Description description = Load(config);
    PrintWarnings(description);
    const uint64_t size = WriteInstaller(stub, description, output, {config});
    uint64_t payload = 0;
    for (const FileInput& file : description.files) payload += file.size;
    std::printf("wrote %s (%llu bytes, %zu included files, %llu bytes of them)\n", output.c_str(),
                static_cast<unsigned long long>(size), description.files.size(),
                static_cast<unsigned long long>(payload));
    return kExitOk;
}

int Validate(const std::string& config, bool json) {
    const Description description = Load(config);
    PrintWarnings(description);
    std::fputs(
        FormatDescription(description, json ? ReportFormat::kJson : ReportFormat::kText).c_str(),
        stdout);
    return kExitOk;
}

// The report is printed in either format before the status is chosen. A missing block is checked
// first, so such a file gets kExitNoBlock rather than a soundness verdict.
int Inspect(const std::string& installer, bool json, unsigned codepage) {
    const InstallerReport report = ReadInstaller(installer);
    std::fputs(
        FormatReport(report, json ? ReportFormat::kJson : ReportFormat::kText, codepage).c_str(),
        stdout);
    if (!report.hasBlock) return kExitNoBlock;
    return ReportIsSound(report) ? kExitOk : kExitDamaged;
}

int Extract(const std::string& installer, const std::string& directory, unsigned codepage) {
    const std::size_t count = ExtractInstaller(installer, directory, codepage);
    std::printf("extracted %zu files into %s\n", count, directory.c_str());
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "qlnbuild: builds Windows launcher executables for Java installers from a TOML "
        "description, and inspects them."};
    app.set_version_flag("--version", "qlnbuild " QLN_VERSION);
    app.require_subcommand(1);

    // All subcommands share these variables. Only the chosen subcommand fills its own options, and
    // each dispatch branch below reads just those.
    std::string stub, config, output, installer;
    bool json = false;
    // Default code page for the narrow texts read by inspect and extract. capture_default_str
    // shows this value in the help.
    unsigned codepage = 1252;

    CLI::App* build = app.add_subcommand("build", "Append the description's block to the stub.");
    build->add_option("--stub", stub, "launcher stub (qlnlauncher.exe)")
        ->required()
        ->check(CLI::ExistingFile);
    build->add_option("--config", config, "installer description (TOML)")
        ->required()
        ->check(CLI::ExistingFile);
    build->add_option("--output,-o", output, "installer to write (replaced only when complete)")
        ->required();

    CLI::App* validate = app.add_subcommand(
        "validate", "Check a description and show the resolved settings; writes nothing.");
    validate->add_option("config", config, "installer description (TOML)")
        ->required()
        ->check(CLI::ExistingFile);
    validate->add_flag("--json", json, "machine-readable output");

    CLI::App* inspect = app.add_subcommand(
        "inspect", "Describe an installer; exit 3 when damaged, 4 when it has no block.");
    inspect->add_option("installer", installer, "installer executable")
        ->required()
        ->check(CLI::ExistingFile);
    inspect->add_flag("--json", json, "machine-readable output");
    inspect->add_option("--codepage", codepage, "code page of the stored narrow texts")
        ->capture_default_str();

    CLI::App* extract =
        app.add_subcommand("extract", "Write an installer's included files into a directory.");
    extract->add_option("installer", installer, "installer executable")
        ->required()
        ->check(CLI::ExistingFile);
    extract->add_option("--output,-o", output, "target directory")->required();
    extract->add_option("--codepage", codepage, "code page of the stored file names")
        ->capture_default_str();

    CLI::App* settings =
        app.add_subcommand("settings", "Print the reference of the named settings (Markdown).");

    // A first argument that is not an option must name a subcommand. get_subcommands with an empty
    // filter returns every subcommand. An unknown name gets its own message listing the commands,
    // and kExitUsage is returned before CLI11 parses anything.
    if (argc >= 2 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* command : app.get_subcommands({}))
            known |= command->get_name() == argv[1];
        if (!known) {
            std::fprintf(stderr,
                         "qlnbuild: unknown command \"%s\" (commands: build, validate, inspect, "
                         "extract, settings; see --help)\n",
                         argv[1]);
            return kExitUsage;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        // For help and version, the status comes from CLI's exit. Other parse errors are printed
        // by exit, but the status is forced to kExitUsage.
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return kExitUsage;
    }

    // Exactly one subcommand is required, so one branch normally runs. The trailing kExitUsage is
    // reached only if none of them matched.
    try {
        if (*build) return Build(stub, config, output);
        if (*validate) return Validate(config, json);
        if (*inspect) return Inspect(installer, json, codepage);
        if (*extract) return Extract(installer, output, codepage);
        if (*settings) {
            std::fputs(SettingsReference().c_str(), stdout);
            return kExitOk;
        }
    } catch (const DescriptionError& error) {
        // A DescriptionError carries several messages, each printed on its own line. They are
        // followed by a total with a plural suffix, for example "2 errors" but "1 error".
        for (const std::string& line : error.Errors())
            std::fprintf(stderr, "%s: error: %s\n", "qlnbuild", line.c_str());
        std::fprintf(stderr, "qlnbuild: %zu error%s; nothing written\n", error.Errors().size(),
                     error.Errors().size() == 1 ? "" : "s");
        return kExitFailed;
    } catch (const std::exception& error) {
        // Any other failure, such as an I/O error or a rejected stub, is reported on a single line
        // and ends with kExitFailed.
        std::fprintf(stderr, "qlnbuild: error: %s\n", error.what());
        return kExitFailed;
    }
    return kExitUsage;
}
