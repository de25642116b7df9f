// Option assembly from arbitrary configured options (id 123), configured class path (id 121)
// and options-file text: no crash, no endless include, a class path within its buffer, and
// every option a terminated string. Input: the three texts separated by NUL bytes; the
// options file may include itself or "b.vmoptions", which holds the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../unit/launch_fakes.h"
#include "config/launcher_config.h"
#include "diag/log_capture.h"
#include "launch/vm_options.h"

namespace {

std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size, size_t parts) {
    std::vector<std::string> texts(parts);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part + 1 < parts) {
            ++part;
        } else {
            texts[part].push_back(static_cast<char>(data[i]));
        }
    }
    return texts;
}

// Mandatory entries end the process by design; the fuzzer keeps every entry optional.
std::string Optional(std::string classpath) {
    size_t start = 0;
    while (start < classpath.size()) {
        size_t end = classpath.find(';', start);
        if (end == std::string::npos) end = classpath.size();
        if (end - start > 1 && classpath[start + 1] == '1') classpath[start + 1] = '0';
        start = end + 1;
    }
    return classpath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    qln::ClearCapturedLog();
    std::vector<std::string> texts = SplitAtNul(data, size, 3);
    qln::TheLauncherConfig().narrow.clear();
    qln::TheLauncherConfig().narrow[qln::kCfgVmOptions] = texts[0];
    qln::TheLauncherConfig().narrow[qln::kCfgClasspath] = Optional(texts[1]);
    qln::TheLauncherConfig().narrow[qln::kCfgJArgsAreVmOptions] = "1";

    qln::FakeFiles files;
    files.files["C:\\App\\setup.vmoptions"] = texts[2];
    files.files["C:\\App\\b.vmoptions"] = texts[2];
    files.directories = {"C:\\Temp\\qln1.tmp", "C:\\App\\lib"};
    files.listings["C:\\Temp\\qln1.tmp\\*.jar"] = {"a.jar", "b.jar"};
    files.listings["C:\\App\\lib\\*.jar"] = {std::string(300, 'x') + ".jar"};
    qln::FakeSystem system;
    qln::VmOptionStore store;
    qln::VmOptionAssembly assembly(files, system, "C:\\Temp\\qln1.tmp", store);
    qln::JavaVMInitArgs args{};
    const char* properties[] = {"-Dtarrow.tempDir=C:\\Temp\\qln1.tmp", nullptr};
    assembly.BuildVmInitArgs({u"setup.exe", u"-J-include-options b.vmoptions"}, properties, &args);

    if (args.nOptions < 2 || args.options == nullptr) abort();
    const char* classpath = args.options[args.nOptions - 1].optionString;
    if (std::strncmp(classpath, "-Djava.class.path=", 18) != 0) abort();
    if (std::strlen(classpath) >= qln::kClasspathBufferSize) abort();
    for (qln::jint i = 0; i < args.nOptions; ++i) {
        if (args.options[i].optionString == nullptr) abort();
    }
    return 0;
}
