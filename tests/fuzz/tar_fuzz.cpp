// Feeds arbitrary bytes to the tar header loop as the uncompressed archive. Every input
// must end in a result; no entry may be created outside the target directory, and no more
// bytes can be written than the input holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "jre/tar_memory.h"
#include "jre/tar_reader.h"

namespace {

// Independent of the reader's own check: "\"-separated components may not lead above
// the start, and nothing may name a root, a drive or a stream.
void CheckInside(const char* path) {
    std::string text = path;
    if (text.empty() || text[0] == '\\' || text[0] == '/') std::abort();
    if (text.find(':') != std::string::npos || text.find('/') != std::string::npos) std::abort();
    int depth = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\\', start);
        if (end == std::string::npos) end = text.size();
        std::string component = text.substr(start, end - start);
        start = end + 1;
        if (component == "..") {
            if (--depth < 0) std::abort();
        } else if (!component.empty() && component != ".") {
            if (component.find_first_not_of(". ") == std::string::npos) std::abort();
            ++depth;
        }
    }
}

class CheckingTarget : public qln::TarTarget {
  public:
    explicit CheckingTarget(std::size_t inputSize) : inputSize_(inputSize) {}

    void MakeDirectory(const char* path) override { CheckInside(path); }

    std::unique_ptr<qln::TarOutputFile> CreateOutputFile(const char* path) override {
        CheckInside(path);
        if (path[0] == 'n') return nullptr;  // reaches the not-created road too
        return std::make_unique<File>(*this);
    }

  private:
    class File : public qln::TarOutputFile {
      public:
        explicit File(CheckingTarget& owner) : owner_(owner) {}
        bool Write(const char* data, std::size_t size) override {
            owner_.written_ += size;
            if (owner_.written_ > owner_.inputSize_) std::abort();
            if (size > 0 && (data[0] == 'w')) return false;  // a failing disk now and then
            return true;
        }
        bool Close() override { return true; }

      private:
        CheckingTarget& owner_;
    };

    std::size_t inputSize_;
    std::size_t written_ = 0;
};

class ClockProgress : public qln::TarProgress {
  public:
    ClockProgress(std::size_t inputSize) : inputSize_(inputSize) {}
    unsigned long Ticks() override { return now_ += 97; }
    void Show(std::int64_t position) override {
        if (position < 0 || static_cast<std::size_t>(position) > inputSize_) std::abort();
        int bar = qln::ExtractionProgressPosition(position, static_cast<std::int64_t>(inputSize_));
        if (bar < 100 || bar > 200) std::abort();
    }

  private:
    unsigned long now_ = 0;
    std::size_t inputSize_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    qln::MemoryTarStream stream(data, size);
    CheckingTarget target(size);
    ClockProgress progress(size);
    qln::UntarResult result = qln::UntarStream(stream, target, size % 2 ? &progress : nullptr);
    if (result.status == qln::UntarStatus::kOutputNotCreated && result.path.empty()) std::abort();
    return 0;
}
