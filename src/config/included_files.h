// Rules for the included-file list and the covered region of the block, checked before
// anything is written: the block is the trust boundary, whoever wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qln {

// nullptr when `name` is a plain relative file name inside the temporary directory, at
// most one directory level deep ("app.jar", "lib\\x.jar"); otherwise why it is not (for
// the log). Refused: empty names or components, "..", "/", ":", a leading backslash (and
// with it drive, UNC and "\\?\" forms), device names (CON, NUL, AUX, PRN, COM1-9, LPT1-9,
// CONIN$, CONOUT$, with or without extension), a trailing dot or blank, control
// characters, and more than one backslash.
const char* IncludedFileNameProblem(const std::string& name);

// The first `count` names of the ";"-separated list, each checked as above. False (and
// `problem` says why) when count is negative, the list holds fewer names, or one of them
// is refused. Names behind the first `count` are not looked at.
bool SelectIncludedFileNames(const std::string& list, int count, std::vector<std::string>& names,
                             std::string& problem);

// With the integrity flag set, everything the launcher reads from the block must lie in
// the covered region [start, start + length): the tables, and every included-file record
// (its 8-byte size and its content). Offsets are absolute file offsets.
class CoveredRegionRule {
  public:
    CoveredRegionRule(int64_t regionStart, int64_t regionLength, int64_t tablesEnd);

    // False when the length is negative or the tables end beyond the region.
    bool TablesCovered() const;
    // Offset of the next record's size field.
    int64_t NextRecord() const { return next_; }
    // False when the next size field would end beyond the region.
    bool SizeFieldCovered() const;
    // Accounts for the record whose size was read at NextRecord(); false when the size is
    // negative or the content ends beyond the region.
    bool AddRecord(int64_t size);

  private:
    int64_t regionEnd_;
    int64_t tablesEnd_;
    bool lengthValid_;
    int64_t next_;
};

}  // namespace qln
