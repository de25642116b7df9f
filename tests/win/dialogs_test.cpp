// The dialog helpers on real windows: centring, wide texts, the dialog class and the
// progress bar's unpack band.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jre/dialogs.h"
#include "res/progress_scale.h"
#include "res/resource.h"

namespace qln {
namespace {

// A top-level test window (or a child of parent), destroyed with the test.
class TestWindow {
  public:
    explicit TestWindow(int width, int height, HWND parent = nullptr, DWORD style = WS_POPUP)
        : window_(CreateWindowExW(0, L"STATIC", L"", style, 10, 20, width, height, parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr)) {}
    ~TestWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND get() const { return window_; }

  private:
    HWND window_;
};

RECT WindowRect(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

void ExpectCentredOn(HWND window, const RECT& area) {
    RECT own = WindowRect(window);
    EXPECT_EQ(own.left, area.left + ((area.right - area.left) - (own.right - own.left)) / 2);
    EXPECT_EQ(own.top, area.top + ((area.bottom - area.top) - (own.bottom - own.top)) / 2);
    EXPECT_EQ(own.right - own.left, 301);  // the size stays
}

TEST(CenterWindow, WithoutParentOnTheDesktop) {
    TestWindow window(301, 151);
    ASSERT_NE(window.get(), nullptr);
    CenterWindow(window.get());
    ExpectCentredOn(window.get(), WindowRect(GetDesktopWindow()));
}

TEST(CenterWindow, OnItsOwner) {
    TestWindow owner(600, 400);
    SetWindowPos(owner.get(), nullptr, 50, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    TestWindow window(301, 151, owner.get());
    ASSERT_NE(window.get(), nullptr);
    CenterWindow(window.get());
    ExpectCentredOn(window.get(), WindowRect(owner.get()));
}

std::wstring TextOf(HWND window) {
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return text;
}

TEST(WideText, KeepsCharactersOutsideTheAnsiCodePage) {
    TestWindow dialog(300, 100);
    TestWindow label(100, 20, dialog.get(), WS_CHILD);
    SetWindowLongPtrW(label.get(), GWLP_ID, IDC_MAIN_TEXT);
    const char16_t title[] = u"\uc124\uce58 \u2013 Gr\u00fc\u00dfe";
    const char16_t body[] = u"\u65e5\u672c\u8a9e \u20ac";

    SetWindowTextWide(dialog.get(), title);
    SetDlgItemTextWide(dialog.get(), IDC_MAIN_TEXT, body);

    EXPECT_EQ(TextOf(dialog.get()), reinterpret_cast<const wchar_t*>(title));
    EXPECT_EQ(TextOf(label.get()), reinterpret_cast<const wchar_t*>(body));
}

TEST(DialogClass, RegisteredAsTheTemplateExpects) {
    RegisterDialogClass();
    WNDCLASSEXW info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"MyDialogClass", &info));
    EXPECT_EQ(info.style, 0x2808u);  // CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, DLGWINDOWEXTRA);
    EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_NE(info.hCursor, nullptr);
}

// A dialog stand-in with the progress bar (control 1001) in the launcher's range.
class ProgressWindow {
  public:
    ProgressWindow()
        : dialog_(300, 100),
          bar_(CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 200, 10, dialog_.get(),
                               reinterpret_cast<HMENU>(IDC_PROGRESS_BAR), GetModuleHandleW(nullptr),
                               nullptr)) {
        SendMessageW(bar_, PBM_SETRANGE32, 0, kProgressRange);
        SendMessageW(bar_, PBM_SETPOS, 150, 0);
    }
    HWND dialog() const { return dialog_.get(); }
    // Runs this thread's messages one at a time (the posted bar updates) and returns every
    // position the bar showed, until it shows `last` or the wait ends.
    std::vector<int> PositionsUntil(int last) {
        std::vector<int> seen;
        for (int round = 0; round < 5000 && (seen.empty() || seen.back() != last);) {
            MSG message;
            if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                Sleep(1);
                ++round;
                continue;
            }
            DispatchMessageW(&message);
            if (seen.empty() || seen.back() != Position()) seen.push_back(Position());
        }
        return seen;
    }
    int Position() const { return static_cast<int>(SendMessageW(bar_, PBM_GETPOS, 0, 0)); }

  private:
    TestWindow dialog_;
    HWND bar_;  // destroyed with its parent
};

TEST(UnpackProgress, QuickExtractionMovesTheBarToTheEndOfItsBand) {
    ProgressWindow window;
    UnpackProgressAnimation animation(window.dialog(), 5);  // under 10 ms: no pause at all
    EXPECT_EQ(window.PositionsUntil(kProgressUnpackEnd).back(), kProgressUnpackEnd);
}

TEST(UnpackProgress, StepsOfTenThroughTheBand) {
    ProgressWindow window;
    UnpackProgressAnimation animation(window.dialog(), 200);  // 20 ms a step
    EXPECT_EQ(window.PositionsUntil(kProgressUnpackEnd),
              (std::vector<int>{210, 220, 230, 240, 250, 260, 270, 280, 290, 300}));
}

TEST(UnpackProgress, StopEndsALongPauseAtOnce) {
    ProgressWindow window;
    UnpackProgressAnimation animation(window.dialog(), 3600 * 1000);  // a step per 6 minutes
    animation.Stop();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_EQ(window.Position(), 150);  // no step was taken
}

TEST(UnpackProgress, WithoutDialogNothingIsSent) {
    UnpackProgressAnimation animation(nullptr, 0);
    animation.Stop();
}

}  // namespace
}  // namespace qln
