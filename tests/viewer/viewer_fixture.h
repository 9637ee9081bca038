// A viewer window inside a window standing in for Lister, driven through real messages.
#pragma once

#include "base/lister_api.h"
#include "settings/settings.h"
#include "viewer/palette.h"
#include "viewer/viewer_ops.h"
#include "viewer/viewer_state.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>


inline const std::string kAnimate = "<animate attributeName='x' from='0' to='10' dur='1s'/>";

// A top-level window standing in for Lister: records the fit notifications it receives.
class ViewerFixture : public testing::Test {
protected:
    // One stand-in for Lister serves the whole suite: top-level windows are slow to make under Wine.
    static void SetUpTestSuite()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"lumetra-test-parent";
        RegisterClassW(&wc);
        parent_ = CreateWindowExW(0, L"lumetra-test-parent", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    }

    static void TearDownTestSuite()
    {
        DestroyWindow(parent_);
        UnregisterClassW(L"lumetra-test-parent", GetModuleHandleW(nullptr));
    }

    void SetUp() override
    {
        ASSERT_TRUE(parent_);
        MoveWindow(parent_, 0, 0, 400, 300, FALSE);
        saved_ = GetDisplaySettings().load();
        GetDisplaySettings().store(DisplaySettings{ColorTheme::AlwaysLight, false});
        // A load comes back with its picture, however loaded the machine: the tests of what a
        // window shows while it renders set the budget to 0.
        SetFirstPictureBudget(kPatientBudgetMs);
        TakeFits();
    }

    void TearDown() override
    {
        if (viewer_ && IsWindow(viewer_))
            ListCloseWindow(viewer_);
        // No render thread outlives its test, so that none is still ending when the process ends.
        EXPECT_TRUE(AllWorkersEnded(20000));
        GetDisplaySettings().store(saved_);
        SetFirstPictureBudget(kFirstPictureBudgetMs);
    }

    static constexpr DWORD kPatientBudgetMs = 20000;

    static std::vector<int>& fits()
    {
        static std::vector<int> received;
        return received;
    }

    ViewerState* State() const { return GetViewerState(viewer_); }

    static LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COMMAND && HIWORD(wParam) == itm_fit) {
            fits().push_back(LOWORD(wParam));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    // Whether every window's render thread has ended within limitMs.
    static bool AllWorkersEnded(DWORD limitMs)
    {
        const DWORD start = GetTickCount();
        while (LiveRenderWorkers() > 0) {
            if (GetTickCount() - start > limitMs)
                return false;
            Sleep(5);
        }
        return true;
    }

    // Pumps messages, timers included, until the condition holds or limitMs pass.
    static bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs)
    {
        const DWORD start = GetTickCount();
        while (!condition()) {
            if (GetTickCount() - start > limitMs)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            Pump();
        }
        return true;
    }

    // Fit notifications that arrived since the last call.
    std::vector<int> TakeFits()
    {
        Pump();
        std::vector<int> taken;
        taken.swap(fits());
        return taken;
    }

    HWND Load(const std::wstring& path, int flags = 0)
    {
        std::wstring name = path;
        viewer_ = ListLoadW(parent_, &name[0], flags);
        return viewer_;
    }

    // Paints the window now and reads one pixel of it.
    COLORREF PixelAt(int x, int y)
    {
        RedrawWindow(viewer_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(viewer_);
        const COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(viewer_, dc);
        return colour;
    }

    // Whether any pixel of the rectangle differs from the colour.
    bool AnyPixelOtherThan(RECT rect, COLORREF colour)
    {
        RedrawWindow(viewer_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(viewer_);
        bool found = false;
        for (int y = rect.top; y < rect.bottom && !found; ++y)
            for (int x = rect.left; x < rect.right && !found; ++x)
                found = GetPixel(dc, x, y) != colour;
        ReleaseDC(viewer_, dc);
        return found;
    }

    // Handles messages until the window has taken the picture of its newest render.
    void Settle()
    {
        const DWORD start = GetTickCount();
        for (;;) {
            Pump();
            const ViewerState* state = State();
            if (!state || !state->rendering || GetTickCount() - start > kPatientBudgetMs)
                return;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    // A message to the window, then its picture.
    LRESULT SendSettled(UINT message, WPARAM wParam, LPARAM lParam)
    {
        const LRESULT result = SendMessageW(viewer_, message, wParam, lParam);
        Settle();
        return result;
    }

    void Resize(int width, int height)
    {
        MoveWindow(viewer_, 0, 0, width, height, TRUE);
        Settle();
    }

    static inline HWND parent_ = nullptr;
    TempDir dir_;
    HWND viewer_ = nullptr;
    DisplaySettings saved_ = {};
};

// A drawing of that size, all opaque red, with extra markup after the rectangle.
inline std::string Drawing(int width, int height, const std::string& extra = "")
{
    return Svg(std::to_string(width), std::to_string(height),
               "<rect width='" + std::to_string(width) + "' height='" + std::to_string(height) + "' fill='#ff0000'/>" +
                   extra);
}
