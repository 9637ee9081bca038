// Print: the system's print dialog for a drawing, then the job on the printer the user chose.
#include "dialogs/print_dialog.h"

#include "base/paths.h"
#include "export/print_job.h"

// The extended print dialog's record is declared only where COM's interface macros are.
#include <objbase.h>

#include <commdlg.h>

#include <cwchar>

namespace {

constexpr wchar_t kTitle[] = L"Print";

// The longest printer name the dialog is asked to choose; a longer one is no printer's name.
constexpr size_t kMaxPrinterName = 260;

// The printer's name as the dialog's DEVNAMES record, driver and port left empty; none for an empty
// or overlong name, or when memory runs out.
HGLOBAL DevNamesFor(const wchar_t* printerName)
{
    const size_t length = printerName ? wcsnlen(printerName, kMaxPrinterName) : 0;
    if (length == 0 || length == kMaxPrinterName)
        return nullptr;
    // The record, then the name and its terminator, then one more terminator: the empty driver and port.
    constexpr size_t kHeader = sizeof(DEVNAMES) / sizeof(wchar_t);
    HGLOBAL names = GlobalAlloc(GHND, (kHeader + length + 2) * sizeof(wchar_t));
    auto* record = names ? static_cast<DEVNAMES*>(GlobalLock(names)) : nullptr;
    if (!record) {
        if (names)
            GlobalFree(names);
        return nullptr;
    }
    record->wDeviceOffset = static_cast<WORD>(kHeader);
    record->wDriverOffset = static_cast<WORD>(kHeader + length + 1);
    record->wOutputOffset = record->wDriverOffset;
    wmemcpy(reinterpret_cast<wchar_t*>(record) + kHeader, printerName, length);
    GlobalUnlock(names);
    return names;
}

// Runs the dialog into a fresh record, with the printer chosen when it has a name.
HRESULT ShowPrintDialog(HWND owner, const wchar_t* printerName, PRINTDLGEXW* dialog)
{
    *dialog = {};
    dialog->lStructSize = sizeof(*dialog);
    dialog->hwndOwner = owner;
    dialog->hDevNames = DevNamesFor(printerName);
    // One page, the whole drawing: nothing to choose but the printer, its settings and the copies,
    // which the printer makes itself. A file as the target would ask for its name from the job.
    dialog->Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_NOCURRENTPAGE | PD_HIDEPRINTTOFILE |
                    PD_USEDEVMODECOPIESANDCOLLATE;
    dialog->nStartPage = START_PAGE_GENERAL;
    return PrintDlgExW(dialog);
}

// Releases what the dialog's record holds.
void ReleaseDialog(PRINTDLGEXW* dialog)
{
    if (dialog->hDC)
        DeleteDC(dialog->hDC);
    if (dialog->hDevMode)
        GlobalFree(dialog->hDevMode);
    if (dialog->hDevNames)
        GlobalFree(dialog->hDevNames);
    *dialog = {};
}

void ShowPrintError(HWND owner)
{
    MessageBoxW(owner, L"Could not print the drawing.", kTitle, MB_OK | MB_ICONERROR);
}

} // namespace

PrintOutcome PrintWithDialog(HWND owner, const wchar_t* sourcePath, const wchar_t* printerName, const RECT* margins)
{
    // The host's strings may change while the dialog runs its message loop; the job works from copies.
    wchar_t source[kPathLength];
    const size_t length = wcsnlen(sourcePath, kPathLength - 1);
    wmemcpy(source, sourcePath, length);
    source[length] = L'\0';
    const PrintMargins pageMargins =
        margins ? PrintMargins{margins->left, margins->top, margins->right, margins->bottom} : PrintMargins{0, 0, 0, 0};

    PRINTDLGEXW dialog;
    HRESULT status = ShowPrintDialog(owner, printerName, &dialog);
    // A printer the system does not know cannot be chosen: the dialog starts again from the default.
    if (FAILED(status) && dialog.hDevNames) {
        ReleaseDialog(&dialog);
        status = ShowPrintDialog(owner, nullptr, &dialog);
    }
    PrintOutcome outcome = PrintOutcome::Printed;
    if (SUCCEEDED(status) && dialog.dwResultAction != PD_RESULT_PRINT)
        outcome = PrintOutcome::Cancelled;
    else if (FAILED(status) || !dialog.hDC ||
             !PrintDrawing(dialog.hDC, source, PrintJobName(source), pageMargins))
        outcome = PrintOutcome::Failed;
    ReleaseDialog(&dialog);
    if (outcome == PrintOutcome::Failed)
        ShowPrintError(owner);
    return outcome;
}
