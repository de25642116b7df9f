// Builder of launcher executables: reads the installer description (TOML), checks it,
// appends the configuration block to the launcher stub, and describes or unpacks existing
// executables. Errors are reported as exceptions with a message for the user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/block_format.h"

namespace qln::builder {

namespace fs = std::filesystem;

// A description with one or more mistakes; what() lists each on its own line as
// "file:line: what is wrong; what to do".
class DescriptionError : public std::runtime_error {
  public:
    explicit DescriptionError(const std::vector<std::string>& errors);
    const std::vector<std::string>& Errors() const { return errors_; }

  private:
    std::vector<std::string> errors_;
};

// One included file (or the remaining data): streamed from `source`, or inline `content`.
struct FileInput {
    std::string name;        // UTF-8, as shown to the vendor
    std::string storedName;  // as stored in id 2003, in the description's code page
    fs::path source;         // empty for inline content
    std::string content;
    uint64_t size = 0;
};

// A narrow setting as the launcher will see it, for `validate` and `inspect`.
struct ResolvedEntry {
    ConfigId id = 0;
    std::string name;    // setting name, or empty for ids without one
    std::string value;   // UTF-8
    std::string origin;  // "installer.toml:7", "built-in default", "from [[files]]"
    bool isDefault = false;
};

struct Description {
    unsigned codepage = 1252;
    // Entries (in the code page), messages and languages; the included files are streamed
    // from `files` when the block is written.
    BlockContents tables;
    std::vector<FileInput> files;
    std::optional<FileInput> remaining;
    std::vector<ResolvedEntry> entries;  // in id order, UTF-8
    std::vector<std::string> warnings;   // "file:line: ..." like the errors
};

// Reads and checks the description; file sources are relative to the directory of
// `descriptionPath`, which also names the file in messages. Throws DescriptionError.
Description LoadDescription(const std::string& tomlText, const fs::path& descriptionPath);

// Writes stub + block to `output` through a temporary file beside it that is renamed into
// place, streaming the included files. Refuses an output that is the stub, the description
// or an included file. Returns the size written.
uint64_t WriteInstaller(const fs::path& stub, const Description& description,
                        const fs::path& output, const std::vector<fs::path>& protectedInputs);

// The installer in memory (tests, small inputs).
std::vector<uint8_t> BuildInstaller(const std::vector<uint8_t>& stub,
                                    const Description& description);

// ---- Reading installers ----

struct InstallerReport {
    uint64_t fileSize = 0;
    uint64_t blockOffset = 0;
    bool hasBlock = false;  // magic present
    std::string problem;    // damage found; empty when the block reads cleanly
    BlockHeader header;
    uint32_t computedCrc = 0;
    bool crcChecked = false;  // the covered region lies in the file
    bool crcMatches = false;
    uint64_t bytesAfterCovered = 0;
    NarrowTable entries;
    WideTable messages;
    std::vector<LanguageTable> languages;
    struct File {
        std::string name;  // stored bytes
        int64_t size = 0;
        uint64_t offset = 0;  // of the content in the executable
    };
    std::vector<File> files;
    uint64_t filesOffset = 0;
    uint64_t remainingOffset = 0;
    uint64_t remainingSize = 0;
    // Authenticode: the certificate table of the PE headers.
    uint32_t certificateOffset = 0;
    uint32_t certificateSize = 0;
};

enum class ReportFormat { kText, kJson };

// Reads an executable's block from disk without loading the payload into memory.
InstallerReport ReadInstaller(const fs::path& path);
InstallerReport ReadInstallerImage(const std::vector<uint8_t>& image);
// The report for people or for machines; settings by name with defaults marked.
std::string FormatReport(const InstallerReport& report, ReportFormat format, unsigned codepage);
// Whether the installer is sound: block present, readable, CRC matching.
bool ReportIsSound(const InstallerReport& report);

// Writes the included files of `installer` into `directory` (created); returns the count.
std::size_t ExtractInstaller(const fs::path& installer, const fs::path& directory,
                             unsigned codepage);

// The resolved description for `validate`.
std::string FormatDescription(const Description& description, ReportFormat format);

// Reference of every named setting (Markdown table).
std::string SettingsReference();

// ---- Texts ----

// Built-in English texts: narrow error texts 1000-1020 and wide messages 20001-20020, the
// latter naming `applicationName`.
std::vector<std::pair<ConfigId, std::string>> DefaultErrorTexts();
std::vector<std::pair<ConfigId, std::u16string>> DefaultMessages(
    const std::u16string& applicationName);

// UTF-8 to UTF-16 and back; invalid input throws.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
char16_t UpperCaseUnit(char16_t unit);

// UTF-8 to a Windows code page (1252, 1250, 932, ..., 65001 = UTF-8) and back. False when a
// character has no representation; `bad` then names it.
bool SupportedCodePage(unsigned codepage);
bool Utf8ToCodePage(const std::string& text, unsigned codepage, std::string& out, std::string& bad);
std::string CodePageToUtf8(const std::string& bytes, unsigned codepage);

std::vector<uint8_t> ReadFileBytes(const fs::path& path);
void WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes);
// The system's text for errno.
std::string SystemErrorText(int error);

}  // namespace qln::builder
