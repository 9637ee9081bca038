// Print: the system's print dialog for a drawing, then the job on the printer the user chose.
#pragma once

#include <windows.h>

enum class PrintOutcome { Printed, Cancelled, Failed };

// Shows the print dialog owned by owner with printerName chosen (the default printer when it is
// null, empty or not installed), then prints the drawing at sourcePath on the printer the user
// confirmed, as PrintDrawing does, within margins (tenths of a millimetre from the sheet's edges;
// none when null). A cancel is silent; a failure, of the dialog or of the job, is told in a
// message box owned by owner.
PrintOutcome PrintWithDialog(HWND owner, const wchar_t* sourcePath, const wchar_t* printerName, const RECT* margins);
