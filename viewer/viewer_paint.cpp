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

// A stock font as it would be made for dpi. Stock fonts are made for the system's DPI, so only a
// window on a monitor of another DPI needs one of its own; none when the stock font fits.
HFONT FontForDpi(HDC dc, int stockFont, int dpi)
{
    const int systemDpi = GetDeviceCaps(dc, LOGPIXELSY);
    LOGFONTW font;
    if (systemDpi <= 0 || dpi == systemDpi || !GetObjectW(GetStockObject(stockFont), sizeof(font), &font))
        return nullptr;
    font.lfHeight = MulDiv(font.lfHeight, dpi, systemDpi);
    font.lfWidth = MulDiv(font.lfWidth, dpi, systemDpi);
    return CreateFontIndirectW(&font);
}

// In the stock font given, or the device context's own when stockFont is 0, scaled to the dpi.
void DrawCentredText(HDC dc, const wchar_t* text, RECT rect, COLORREF colour, int stockFont, int dpi)
{
    HFONT scaled = FontForDpi(dc, stockFont ? stockFont : SYSTEM_FONT, dpi);
    HGDIOBJ previous = nullptr;
    if (scaled)
        previous = SelectObject(dc, scaled);
    else if (stockFont)
        previous = SelectObject(dc, GetStockObject(stockFont));
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &rect, kCentredLine);
    if (previous)
        SelectObject(dc, previous);
    if (scaled)
        DeleteObject(scaled);
}

void CopyVisibleBitmap(HDC dc, const ViewerState* state, const RECT& client)
{
    const Size area =
        ImageArea(client.right - client.left, client.bottom - client.top, state->animated, state->dpi);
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

void DrawAnimatedNotice(HDC dc, const RECT& client, COLORREF colour, int dpi)
{
    RECT bar = {client.left, client.bottom - ScaleToDpi(kNoticeBarHeight, dpi), client.right, client.bottom};
    DrawCentredText(dc, kAnimatedNotice, bar, colour, DEFAULT_GUI_FONT, dpi);
}

} // namespace

void PaintViewer(HDC dc, const ViewerState* state, const RECT& client, int dpi)
{
    const Palette& palette = PaletteFor(state && state->dark);
    SetDCBrushColor(dc, palette.background);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));

    if (state && state->bitmap) {
        CopyVisibleBitmap(dc, state, client);
    } else {
        DrawCentredText(dc, kPlaceholder, client, palette.text, 0, dpi);
        if (!state)
            return;
    }
    if (state->bitmap) {
        DrawToolbarButtons(dc, client, ToolbarButton::ZoomIn, ToolbarButton::Save, palette, dpi);
        if (state->animated)
            DrawAnimatedNotice(dc, client, palette.text, dpi);
    }
    DrawToolbarButtons(dc, client, ToolbarButton::Settings, ToolbarButton::Settings, palette, dpi);
}
