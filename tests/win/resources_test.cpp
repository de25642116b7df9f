// Checks the resources compiled into the launcher stub: the two dialog templates
// byte for byte against their layout, the icon group, and the manifest. The stub is
// loaded as a data file, exactly as a resource reader sees it.
#include <windows.h>
// commctrl.h needs the types from windows.h.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "res/resource.h"

namespace {

// Owns a module loaded with LoadLibraryExA.
class LoadedModule {
  public:
    // Takes ownership of the handle, which may be null when loading failed; the destructor then
    // does nothing.
    explicit LoadedModule(HMODULE module) : module_(module) {}
    ~LoadedModule() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // Copying is deleted so that only one owner ever calls FreeLibrary for the module.
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    HMODULE get() const { return module_; }

  private:
    HMODULE module_;
};

// Owns a window created by CreateDialogIndirectParamW.
class OwnedWindow {
  public:
    // Takes a possibly null window handle and destroys it at scope end, so the dialog is destroyed
    // even when a later assertion leaves the test early.
    explicit OwnedWindow(HWND window) : window_(window) {}
    ~OwnedWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    HWND get() const { return window_; }

  private:
    HWND window_;
};

// The stub: QLN_STUB_EXE (set by the build for this test), else ..\bin\qlnlauncher.exe
// next to the directory of this test binary.
std::string StubPath() {
    // A variable that is set but empty counts as unset, and the default location is used.
    if (const char* configured = std::getenv("QLN_STUB_EXE")) {
        if (*configured != '\0') return configured;
    }
    char own[MAX_PATH] = {};
    // With a null module this is the test executable's own path; length is the number of
    // characters written.
    DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
    std::string path(own, length);
    // Keeps the directory with its trailing separator, e.g. "C:\b\tests\t.exe" becomes
    // "C:\b\tests\", so the result is "C:\b\tests\..\bin\qlnlauncher.exe".
    path.erase(path.find_last_of("\\/") + 1);
    return path + "..\\bin\\qlnlauncher.exe";
}

std::wstring Lower(std::wstring text) {
    // Lowers each wide character on its own, under the current C locale.
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Window class names compare case-insensitively, and a template may name the predefined
// button and static classes either by string or by their ordinals 0x80 and 0x82.
std::wstring ClassKey(const std::wstring& windowClass) {
    if (windowClass == L"#128") return L"button";
    if (windowClass == L"#130") return L"static";
    return Lower(windowClass);
}

// Reads the fields of an extended dialog template (DLGTEMPLATEEX and DLGITEMTEMPLATEEX).
class TemplateReader {
  public:
    // The reader does not copy the data, so the buffer must outlive it.
    TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // ok turns false at the first read past the end and stays false, and every later read returns
    // 0, so a caller may read a whole record and check ok once.
    bool ok() const { return ok_; }
    // Values are assembled little-endian by Take; Short reinterprets the 16 bits, so 0xFFFF reads
    // as -1.
    uint16_t Word() { return static_cast<uint16_t>(Take(2)); }
    uint32_t Dword() { return static_cast<uint32_t>(Take(4)); }
    int16_t Short() { return static_cast<int16_t>(Word()); }
    uint8_t Byte() { return static_cast<uint8_t>(Take(1)); }

    // A sz_Or_Ord field: an ordinal is returned as "#<number>", absent as "".
    std::wstring NameOrOrdinal() {
        uint16_t first = Word();
        // A first word of 0xFFFF marks an ordinal and the next word is its number, e.g. 0xFFFF
        // 0x0080 gives "#128".
        if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
        std::wstring text;
        // Otherwise the first word is already the first character of a NUL-terminated UTF-16
        // string; a leading 0 gives "" for an absent field, and the loop also stops when the data
        // runs out.
        for (uint16_t c = first; ok_ && c != 0; c = Word()) text += static_cast<wchar_t>(c);
        return text;
    }
    // Title and typeface fields are read with the same rules, so an ordinal there would also come
    // back as "#<number>".
    std::wstring String() { return NameOrOrdinal(); }

    // Alignment is measured from the start of data, not from an absolute address.
    void AlignToDword() {
        while (ok_ && offset_ % 4 != 0) Byte();
    }
    // Skips count bytes one at a time and stops as soon as the data runs out.
    void Skip(size_t count) {
        for (size_t i = 0; ok_ && i < count; ++i) Byte();
    }

  private:
    uint32_t Take(size_t count) {
        // A read that would cross the end fails as a whole and leaves offset_ unchanged.
        if (offset_ + count > size_) {
            ok_ = false;
            return 0;
        }
        uint32_t value = 0;
        // Byte i goes into bits 8*i, e.g. bytes 0x34 0x12 give 0x1234.
        for (size_t i = 0; i < count; ++i) value |= uint32_t(data_[offset_ + i]) << (8 * i);
        offset_ += count;
        return value;
    }

    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

// A control as the comparison needs it; its help id, extended style and title are read but not
// kept.
struct ControlLayout {
    int id;
    std::wstring windowClass;  // a name, or "#<atom>" for an ordinal
    uint32_t style;
    int x, y, cx, cy;
};

// The template fields the tests compare; pointSize and typeface are filled only when the style
// asks for a font.
struct DialogLayout {
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy;
    std::wstring windowClass;  // empty: the default dialog class
    std::wstring caption;
    uint16_t pointSize;
    std::wstring typeface;
    std::vector<ControlLayout> controls;
};

// Expected class names use the string spelling; ClassKey matches them against either spelling in a
// template.
const std::wstring kButton = L"Button";
const std::wstring kStatic = L"Static";
constexpr uint32_t kChildVisible = WS_CHILD | WS_VISIBLE;

// Reads the template in its fixed field order; every field must be consumed even when unused,
// because each later field starts where the earlier one ends. The EXPECTs report a malformed
// template without stopping the parse.
DialogLayout ParseDialog(const uint8_t* data, size_t size) {
    TemplateReader reader(data, size);
    DialogLayout dialog{};
    EXPECT_EQ(reader.Word(), 1) << "not an extended template (version)";
    EXPECT_EQ(reader.Word(), 0xFFFF) << "not an extended template (signature)";
    reader.Dword();  // help id
    dialog.exStyle = reader.Dword();
    dialog.style = reader.Dword();
    // The number of control records that follow the header.
    uint16_t count = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.cx = reader.Short();
    dialog.cy = reader.Short();
    EXPECT_EQ(reader.NameOrOrdinal(), L"") << "dialog has a menu";
    dialog.windowClass = reader.NameOrOrdinal();
    dialog.caption = reader.String();
    // The font block is present only when DS_SETFONT or DS_SHELLFONT is set; reading it otherwise
    // would consume the first control's bytes.
    if (dialog.style & (DS_SETFONT | DS_SHELLFONT)) {
        dialog.pointSize = reader.Word();
        reader.Word();  // weight
        reader.Byte();  // italic
        reader.Byte();  // charset
        dialog.typeface = reader.String();
    }
    // Stops early once the data runs out, so a truncated template yields fewer controls and the
    // check after the loop reports it.
    for (uint16_t i = 0; i < count && reader.ok(); ++i) {
        // Each control record starts on a DWORD boundary, after padding left by the
        // variable-length strings before it.
        reader.AlignToDword();
        ControlLayout control{};
        reader.Dword();  // help id
        reader.Dword();  // extended style
        control.style = reader.Dword();
        control.x = reader.Short();
        control.y = reader.Short();
        control.cx = reader.Short();
        control.cy = reader.Short();
        // The id is a signed 32-bit field, so 0xFFFFFFFF becomes -1 rather than a large positive
        // int.
        control.id = static_cast<int>(static_cast<int32_t>(reader.Dword()));
        control.windowClass = reader.NameOrOrdinal();
        reader.NameOrOrdinal();  // title
        // The word read here gives the size in bytes of the creation data, which is then skipped.
        reader.Skip(reader.Word());
        dialog.controls.push_back(control);
    }
    EXPECT_TRUE(reader.ok()) << "template is truncated";
    return dialog;
}

// Values follow the DialogLayout field order: style, extended style, x, y, cx, cy, class, caption,
// point size, typeface, then the controls in template order, since ExpectLayout compares them by
// position.
const DialogLayout kProgressDialog = {
    WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_3DLOOK | DS_FIXEDSYS | DS_SETFONT,
    WS_EX_APPWINDOW,
    22,
    17,
    233,
    74,
    L"MyDialogClass",
    L"",
    8,
    L"MS Shell Dlg",
    {
        {IDC_MAIN_TEXT, kStatic, kChildVisible | WS_GROUP | SS_NOPREFIX, 46, 6, 176, 29},
        {IDC_PROGRESS_BAR, L"msctls_progress32", kChildVisible | WS_BORDER, 6, 56, 162, 10},
        {IDC_STATUS_LINE, kStatic, WS_CHILD | WS_GROUP | SS_NOPREFIX, 6, 45, 154, 8},
        {IDCANCEL, kButton, kChildVisible | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 173, 54, 50, 14},
        {IDC_DIALOG_ICON, kStatic, kChildVisible | SS_ICON, 13, 10, 32, 32},
    },
};

// The empty class means the template names no class, so the dialog uses the default dialog class;
// unlike the progress dialog it is a popup with no extended style.
const DialogLayout kQuestionDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_FIXEDSYS | DS_SETFONT,
    0,
    0,
    0,
    233,
    74,
    L"",
    L"",
    8,
    L"MS Shell Dlg",
    {
        {IDC_DOWNLOAD_BUTTON, kButton, kChildVisible | WS_TABSTOP | BS_DEFPUSHBUTTON, 61, 54, 50,
         14},
        {IDC_LOCATE_BUTTON, kButton, kChildVisible | WS_TABSTOP | BS_PUSHBUTTON, 117, 54, 50, 14},
        {IDCANCEL, kButton, kChildVisible | WS_TABSTOP | BS_PUSHBUTTON, 173, 54, 50, 14},
        {IDC_MAIN_TEXT, kStatic, kChildVisible | WS_GROUP, 46, 6, 176, 40},
        {IDC_DIALOG_ICON, kStatic, kChildVisible | SS_ICON, 13, 10, 32, 32},
    },
};

// Returning FALSE for every message leaves all handling to the default dialog processing.
INT_PTR CALLBACK IgnoringDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class StubResources : public testing::Test {
  protected:
    // The stub is loaded once for the whole suite and shared by every test through these statics,
    // then released in TearDownTestSuite; LOAD_LIBRARY_AS_DATAFILE maps its resources without
    // running its code.
    static void SetUpTestSuite() {
        path_ = new std::string(StubPath());
        stub_ = new LoadedModule(LoadLibraryExA(path_->c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    }
    static void TearDownTestSuite() {
        delete stub_;
        delete path_;
    }
    void SetUp() override {
        // Checked for each test, so a stub that cannot be loaded fails every test here instead of
        // handing a null module to Resource.
        ASSERT_NE(stub_->get(), nullptr)
            << "cannot load " << *path_ << " (error " << GetLastError() << ")";
    }

    // The bytes of a resource, empty when it is missing.
    static std::vector<uint8_t> Resource(LPCWSTR type, int id) {
        HRSRC found = FindResourceW(stub_->get(), MAKEINTRESOURCEW(id), type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(stub_->get(), found);
        auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
        if (bytes == nullptr) return {};
        // The bytes are copied out of the mapped module, with the length taken from
        // SizeofResource.
        return std::vector<uint8_t>(bytes, bytes + SizeofResource(stub_->get(), found));
    }

    static std::string* path_;
    static LoadedModule* stub_;
};

std::string* StubResources::path_ = nullptr;
LoadedModule* StubResources::stub_ = nullptr;

// Compares field by field so each difference is reported separately; caption and typeface must
// match exactly, and only class names ignore case.
void ExpectLayout(const DialogLayout& actual, const DialogLayout& expected) {
    EXPECT_EQ(actual.style, expected.style);
    EXPECT_EQ(actual.exStyle, expected.exStyle);
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.cx, expected.cx);
    EXPECT_EQ(actual.cy, expected.cy);
    // The resource compiler stores class names upper-case; Windows ignores their case.
    EXPECT_EQ(ClassKey(actual.windowClass), ClassKey(expected.windowClass));
    EXPECT_EQ(actual.caption, expected.caption);
    EXPECT_EQ(actual.pointSize, expected.pointSize);
    EXPECT_EQ(actual.typeface, expected.typeface);
    // The ASSERT leaves only ExpectLayout, which keeps the loop from indexing past the shorter
    // list; the caller goes on with its next case.
    ASSERT_EQ(actual.controls.size(), expected.controls.size());
    for (size_t i = 0; i < expected.controls.size(); ++i) {
        const ControlLayout& a = actual.controls[i];
        const ControlLayout& e = expected.controls[i];
        // Adds the control's index and expected id to every failure reported in this iteration.
        SCOPED_TRACE(testing::Message() << "control #" << i << " id " << e.id);
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(ClassKey(a.windowClass), ClassKey(e.windowClass));
        // Prints both styles in hex, where the individual flag bits are easier to compare.
        EXPECT_EQ(a.style, e.style) << std::hex << "0x" << a.style << " vs 0x" << e.style;
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.cx, e.cx);
        EXPECT_EQ(a.cy, e.cy);
    }
}

TEST_F(StubResources, DialogTemplatesHaveTheirExactLayout) {
    struct Case {
        int id;
        const DialogLayout* expected;
    };
    for (const Case& c : {Case{IDD_PROGRESS_DIALOG, &kProgressDialog},
                          Case{IDD_QUESTION_DIALOG, &kQuestionDialog}}) {
        SCOPED_TRACE(testing::Message() << "dialog " << c.id);
        std::vector<uint8_t> bytes = Resource(MAKEINTRESOURCEW(5) /* RT_DIALOG */, c.id);
        ASSERT_FALSE(bytes.empty()) << "dialog resource missing";
        ExpectLayout(ParseDialog(bytes.data(), bytes.size()), *c.expected);
    }
}

// The templates must also be usable: with the launcher's dialog class registered, both
// dialogs are created (hidden) from the stub's resources with every control in place.
TEST_F(StubResources, DialogsCanBeCreatedFromTheTemplates) {
    // Registers the progress bar class; without it the msctls_progress32 control, and so the
    // progress dialog, could not be created.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // The progress template names "MyDialogClass", so the class must exist before creation;
    // DefDlgProcA and DLGWINDOWEXTRA give it the procedure and extra window bytes a dialog class
    // needs.
    WNDCLASSA dialogClass = {};
    dialogClass.style = CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW;
    dialogClass.lpfnWndProc = DefDlgProcA;
    dialogClass.cbWndExtra = DLGWINDOWEXTRA;
    dialogClass.hInstance = GetModuleHandleA(nullptr);
    dialogClass.lpszClassName = "MyDialogClass";
    // The result is not checked: if the class is already registered in this process the call fails
    // and the existing class is used.
    RegisterClassA(&dialogClass);

    struct Case {
        int id;
        std::vector<int> controlIds;
    };
    const Case cases[] = {
        {IDD_PROGRESS_DIALOG, {IDC_MAIN_TEXT, IDC_PROGRESS_BAR, IDC_STATUS_LINE, IDCANCEL}},
        {IDD_QUESTION_DIALOG, {IDC_DOWNLOAD_BUTTON, IDC_LOCATE_BUTTON, IDCANCEL, IDC_MAIN_TEXT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dialog " << c.id);
        std::vector<uint8_t> bytes = Resource(MAKEINTRESOURCEW(5) /* RT_DIALOG */, c.id);
        ASSERT_FALSE(bytes.empty());
        // The template bytes come from the stub, but the instance passed is the test executable,
        // the one the class was registered with.
        OwnedWindow dialog(CreateDialogIndirectParamW(
            GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
            IgnoringDialogProc, 0));
        ASSERT_NE(dialog.get(), nullptr) << "error " << GetLastError();
        // Only the listed ids are checked, and each must be a child of the created dialog.
        for (int id : c.controlIds) {
            EXPECT_NE(GetDlgItem(dialog.get(), id), nullptr) << "control " << id;
        }
    }
}

TEST_F(StubResources, IconGroupHoldsA32BitImageOf32Pixels) {
    std::vector<uint8_t> group =
        Resource(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, IDI_LAUNCHER_ICON);
    // A group starts with a 6-byte header whose image count sits in bytes 4 and 5.
    ASSERT_GE(group.size(), 6u) << "icon group 1001 missing";
    const unsigned count = group[4] | group[5] << 8;
    // Each directory entry takes 14 bytes, e.g. two images give 6 + 28 = 34 bytes; any other size
    // means a malformed group.
    ASSERT_EQ(group.size(), 6u + 14u * count);
    bool found32 = false;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* entry = &group[6 + 14 * i];
        // In an entry, byte 0 is the width, bytes 6 and 7 the bit count, and bytes 12 and 13 the
        // id of the RT_ICON image, all little-endian.
        const int width = entry[0], bits = entry[6] | entry[7] << 8;
        const int iconId = entry[12] | entry[13] << 8;
        std::vector<uint8_t> image = Resource(MAKEINTRESOURCEW(3) /* RT_ICON */, iconId);
        ASSERT_FALSE(image.empty()) << "icon image " << iconId << " missing";
        // TRUE asks for an icon rather than a cursor, and 0x00030000 is the format version the API
        // takes; the icon is made only to prove the image decodes, then destroyed.
        HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE,
                                              0x00030000, width, width, 0);
        EXPECT_NE(icon, nullptr) << "icon image " << iconId << " is not a valid icon";
        if (icon != nullptr) DestroyIcon(icon);
        // The test passes when at least one image is 32 pixels wide with 32 bits per pixel; the
        // others need only be valid.
        if (width == 32 && bits == 32) found32 = true;
    }
    EXPECT_TRUE(found32);
}

TEST_F(StubResources, ManifestAsksForCommonControlsV6AsInvoker) {
    std::vector<uint8_t> bytes = Resource(MAKEINTRESOURCEW(24) /* RT_MANIFEST */, IDR_APP_MANIFEST);
    ASSERT_FALSE(bytes.empty()) << "manifest 1 missing";
    // The bytes are searched as narrow text; each fragment must appear verbatim, attributes and
    // spacing included, but the fragments may appear in any order.
    const std::string manifest(bytes.begin(), bytes.end());
    for (const char* expected : {
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\"",
             "level=\"asInvoker\"",
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
             ">true/pm</dpiAware>",
             ">PerMonitorV2</dpiAwareness>",
         }) {
        EXPECT_NE(manifest.find(expected), std::string::npos) << "missing: " << expected;
    }
}

}  // namespace
