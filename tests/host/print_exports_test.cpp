// Lister's Print command through the built DLL, on a printer of a real print queue: the dialog
// answered from a helper thread as a user would. These need a printer, which tests/host/print_queue_test.py
// provides (a private CUPS server with PDF printers) and names in LUMETRA_TEST_PRINTER; it also
// checks what reached the queue. Without it they skip.
#include "base/lister_api.h"
#include "support/dialog_driver.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The print dialog's printer list; a message box's text.
constexpr int kPrinterCombo = 0x473;
constexpr int kMessageText = 0xFFFF;
constexpr wchar_t kCannotPrint[] = L"Could not print the drawing.";

using PrintW = decltype(&ListPrintW);
using PrintA = decltype(&ListPrint);

// What the helper thread saw of the windows titled "Print" while one call ran.
struct PrintRun {
    int result = -1;
    bool dialogShown = false;
    std::wstring dialogPrinter;
    std::vector<std::wstring> messages;
    bool timedOut = false;
};

class PrintExports : public testing::Test {
protected:
    void SetUp() override
    {
        const char* printer = std::getenv("LUMETRA_TEST_PRINTER");
        if (!printer || !*printer)
            GTEST_SKIP() << "no print queue: tests/host/print_queue_test.py runs these";
        printer_ = printer;
        module_ = LoadLibraryW(PluginPath().c_str());
        ASSERT_TRUE(module_);
        printW_ = reinterpret_cast<PrintW>(reinterpret_cast<void*>(GetProcAddress(module_, "ListPrintW")));
        printA_ = reinterpret_cast<PrintA>(reinterpret_cast<void*>(GetProcAddress(module_, "ListPrint")));
        ASSERT_TRUE(printW_ && printA_);
        // Lister's window, and the plugin's window inside it, which Lister passes.
        root_ = CreateWindowExW(0, L"Static", L"Lister", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                nullptr, nullptr, nullptr);
        list_ = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 500, 400, root_, nullptr, nullptr,
                                nullptr);
        ASSERT_TRUE(root_ && list_);
    }

    void TearDown() override
    {
        if (root_)
            DestroyWindow(root_);
        if (module_)
            FreeLibrary(module_);
    }

    // Runs call on this thread while a helper confirms (or cancels) the print dialog and dismisses
    // every message box after reading it.
    PrintRun Run(const std::function<int()>& call, bool confirm)
    {
        PrintRun run;
        const DWORD thread = GetCurrentThreadId();
        std::atomic<bool> done{false}, finished{false};
        std::thread helper([&] {
            const DWORD start = GetTickCount();
            while (!done) {
                if (GetTickCount() - start > 60000) {
                    run.timedOut = true;
                    CloseDialogsUntil(thread, done, 10000);
                    break;
                }
                HWND dialog = WaitForDialog(thread, L"Print", root_, 100);
                if (!dialog || !IsWindowEnabled(dialog))
                    continue;
                if (HWND text = GetDlgItem(dialog, kMessageText)) {
                    run.messages.push_back(WindowText(text));
                    ClickButton(dialog, IDOK);
                } else if (HWND printers = GetDlgItem(dialog, kPrinterCombo)) {
                    Sleep(100);  // the dialog fills its controls after it shows
                    run.dialogShown = true;
                    run.dialogPrinter = WindowText(printers);
                    ClickButton(dialog, confirm ? IDOK : IDCANCEL);
                }
                WaitUntilGone(dialog, 30000);
            }
            finished = true;
        });
        run.result = call();
        done = true;
        // The helper reads the titles of this thread's windows: they keep answering until it ends.
        while (!finished) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(10);
        }
        helper.join();
        return run;
    }

    std::wstring WidePrinter() const { return std::wstring(printer_.begin(), printer_.end()); }

    TempDir folder_;
    std::string printer_;
    HMODULE module_ = nullptr;
    PrintW printW_ = nullptr;
    PrintA printA_ = nullptr;
    HWND root_ = nullptr;
    HWND list_ = nullptr;
};

const std::string kDrawing = Svg("60", "40", "<rect x='5' y='5' width='50' height='30' fill='#36c'/>");

// The user's cancel prints nothing and says nothing; to Lister it is no failure.
TEST_F(PrintExports, CancelIsSilent)
{
    std::wstring file = folder_.Write(L"cancelled.svg", kDrawing);
    std::wstring printer = WidePrinter();
    RECT margins = {100, 100, 100, 100};
    const PrintRun run =
        Run([&] { return printW_(list_, &file[0], &printer[0], 0, &margins); }, false);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.dialogShown);
    EXPECT_EQ(run.dialogPrinter, printer);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.result, LISTPLUGIN_OK);
}

// The 8-bit entry takes its names in the ANSI code page and prints as the wide one does; the
// harness finds the job in the queue by its name.
TEST_F(PrintExports, AnsiEntryPrints)
{
    const std::wstring file = folder_.Write(L"ansi-entry.svg", kDrawing);
    std::string narrowFile(file.begin(), file.end());
    std::string printer = printer_;
    const PrintRun run = Run([&] { return printA_(list_, &narrowFile[0], &printer[0], 0, nullptr); }, true);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.dialogShown);
    EXPECT_EQ(run.dialogPrinter, WidePrinter());
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.result, LISTPLUGIN_OK);
}

// A printer the system does not know leaves the choice to the dialog, which offers the default.
TEST_F(PrintExports, UnknownPrinterOffersTheDefault)
{
    std::wstring file = folder_.Write(L"unknown-printer.svg", kDrawing);
    std::wstring printer = L"No such printer";
    const PrintRun run = Run([&] { return printW_(list_, &file[0], &printer[0], 0, nullptr); }, true);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.dialogShown);
    EXPECT_NE(run.dialogPrinter, printer);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.result, LISTPLUGIN_OK);
}

// A file that gives no picture starts no job: the user is told, owned by Lister's window.
TEST_F(PrintExports, DrawingWithoutPictureFails)
{
    std::wstring file = folder_.Write(L"broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'");
    std::wstring printer = WidePrinter();
    const PrintRun run = Run([&] { return printW_(list_, &file[0], &printer[0], 0, nullptr); }, true);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.dialogShown);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], kCannotPrint);
    EXPECT_EQ(run.result, LISTPLUGIN_ERROR);
}

// No file name at all is refused before any dialog.
TEST_F(PrintExports, NoFileFails)
{
    const PrintRun run = Run([&] { return printW_(list_, nullptr, nullptr, 0, nullptr); }, true);
    EXPECT_FALSE(run.dialogShown);
    EXPECT_EQ(run.result, LISTPLUGIN_ERROR);
}

} // namespace
