// Painting the viewer window: background, the visible block of the bitmap, placeholder, notice,
// toolbar.
#include "viewer/viewer_paint.h"

#include "viewer/palette.h"
#include "viewer/toolbar.h"
#include "viewer/view_math.h"

#include <algorithm>

namespace {

constexpr wchar_t kPlaceholder[] = L"SVG unavailable";
constexpr wchar_t kAnimatedNotice[] = L"Animated SVG - showing first frame only";
constexpr UINT kCentredLine = DT_SINGLELINE | DT_VCENTER | DT_CENTER;

void DrawCentredText(HDC dc, const wchar_t* text, RECT rect, COLORREF colour)
{
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &rect, kCentredLine);
}

void CopyVisibleBitmap(HDC dc, const ViewerState* state, const RECT& client)
{
    const Size area = ImageArea(client.right - client.left, client.bottom - client.top, state->animated);
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory, state->bitmap);
    BitBlt(dc, CentreMargin(area.width, state->bitmapWidth), CentreMargin(area.height, state->bitmapHeight),
           std::min(state->bitmapWidth, area.width), std::min(state->bitmapHeight, area.height), memory, state->scrollX,
           state->scrollY, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void DrawAnimatedNotice(HDC dc, const RECT& client, COLORREF colour)
{
    RECT bar = {client.left, client.bottom - kNoticeBarHeight, client.right, client.bottom};
    HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawCentredText(dc, kAnimatedNotice, bar, colour);
    SelectObject(dc, previous);
}

} // namespace

void PaintViewer(HDC dc, const ViewerState* state, const RECT& client)
{
    const Palette& palette = PaletteFor(state && state->dark);
    SetDCBrushColor(dc, palette.background);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));

    if (state && state->bitmap) {
        CopyVisibleBitmap(dc, state, client);
    } else {
        DrawCentredText(dc, kPlaceholder, client, palette.text);
        if (!state)
            return;
    }
    if (state->bitmap) {
        DrawToolbarButtons(dc, client, ToolbarButton::ZoomIn, ToolbarButton::Save, palette);
        if (state->animated)
            DrawAnimatedNotice(dc, client, palette.text);
    }
    DrawToolbarButtons(dc, client, ToolbarButton::Settings, ToolbarButton::Settings, palette);
}
