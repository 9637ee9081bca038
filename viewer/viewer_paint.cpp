// Painting the viewer window: background, the visible block of the bitmap, placeholder, notice,
// toolbar, and the zoom label over them.
#include "viewer/viewer_paint.h"

#include "render/composite.h"
#include "render/raster.h"
#include "render/scale.h"
#include "viewer/label_math.h"
#include "viewer/palette.h"
#include "viewer/toolbar.h"
#include "viewer/view_math.h"

#include <algorithm>
#include <string>

namespace {

constexpr wchar_t kPlaceholder[] = L"SVG unavailable";
constexpr wchar_t kRendering[] = L"Rendering\u2026";
// For a drawing that looks animated but has nothing the viewer plays.
constexpr wchar_t kAnimatedNotice[] = L"Animated SVG - showing first frame only";
constexpr wchar_t kPlayingNotice[] = L"Animated SVG - press Space to pause";
constexpr wchar_t kPausedNotice[] = L"Animated SVG - paused, press Space to play";
constexpr UINT kCentredLine = DT_SINGLELINE | DT_VCENTER | DT_CENTER;

// A stock font selected into a device context for as long as this lives, as it would be made for
// dpi. Stock fonts are made for the system's DPI, so only a window on a monitor of another DPI
// needs one of its own. Stock font 0 stands for the device context's own font.
class DpiFont {
public:
    DpiFont(HDC dc, int stockFont, int dpi) : dc_(dc)
    {
        const int systemDpi = GetDeviceCaps(dc, LOGPIXELSY);
        LOGFONTW font;
        if (systemDpi > 0 && dpi != systemDpi &&
            GetObjectW(GetStockObject(stockFont ? stockFont : SYSTEM_FONT), sizeof(font), &font)) {
            font.lfHeight = MulDiv(font.lfHeight, dpi, systemDpi);
            font.lfWidth = MulDiv(font.lfWidth, dpi, systemDpi);
            scaled_ = CreateFontIndirectW(&font);
        }
        if (scaled_)
            previous_ = SelectObject(dc, scaled_);
        else if (stockFont)
            previous_ = SelectObject(dc, GetStockObject(stockFont));
    }
    ~DpiFont()
    {
        if (previous_)
            SelectObject(dc_, previous_);
        if (scaled_)
            DeleteObject(scaled_);
    }
    DpiFont(const DpiFont&) = delete;
    DpiFont& operator=(const DpiFont&) = delete;

private:
    HDC dc_;
    HFONT scaled_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// In the stock font given, or the device context's own when stockFont is 0, scaled to the dpi.
void DrawCentredText(HDC dc, const wchar_t* text, RECT rect, COLORREF colour, int stockFont, int dpi)
{
    const DpiFont font(dc, stockFont, dpi);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &rect, kCentredLine);
}

// Rows scaled and put on the screen at a time: the scaled pixels stay in the processor's cache.
constexpr int kScaledStripRows = 32;

// The bitmap, rendered at another size than the one it is shown at, scaled to that size: only the
// part of the shown block that the device context would draw, so that a small repaint scales little.
void ScaleVisibleBitmap(HDC dc, const ViewerState* state, const RECT& shown)
{
    RECT clip = {}, part = {};
    DIBSECTION section = {};
    if (GetClipBox(dc, &clip) == NULLREGION || !IntersectRect(&part, &shown, &clip) ||
        GetObjectW(state->bitmap, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
        return;
    const int width = part.right - part.left;
    const size_t stride = DisplayRowStride(width);
    state->scaledPixels.resize(stride * kScaledStripRows);
    for (int top = part.top; top < part.bottom; top += kScaledStripRows) {
        const int rows = std::min(kScaledStripRows, static_cast<int>(part.bottom) - top);
        const ScaledBlock block = {state->scrollX + part.left - shown.left, state->scrollY + top - shown.top, width,
                                   rows};
        ScaleDisplayBlock(static_cast<const uint8_t*>(section.dsBm.bmBits), DisplayRowStride(state->renderedWidth),
                          state->renderedWidth, state->renderedHeight, state->bitmapWidth, state->bitmapHeight, block,
                          state->scaledPixels.data(), stride);
        const BITMAPINFO info = DisplayBitmapInfo(width, rows);
        SetDIBitsToDevice(dc, part.left, top, static_cast<DWORD>(width), static_cast<DWORD>(rows), 0, 0, 0,
                          static_cast<UINT>(rows), state->scaledPixels.data(), &info, DIB_RGB_COLORS);
    }
}

// Where the visible block of the picture goes in the client area; empty without one.
RECT VisibleBlock(const ViewerState* state, const RECT& client)
{
    if (!state || !state->bitmap)
        return {};
    const Size area =
        ImageArea(client.right - client.left, client.bottom - client.top, state->animated, state->dpi);
    const int left = CentreMargin(area.width, state->bitmapWidth);
    const int top = CentreMargin(area.height, state->bitmapHeight);
    const int width = std::min(state->bitmapWidth, area.width), height = std::min(state->bitmapHeight, area.height);
    if (width <= 0 || height <= 0)
        return {};
    return {left, top, left + width, top + height};
}

// The visible block of the picture: copied as it is, or scaled while the render for the view's size
// is on its way.
void CopyVisibleBitmap(HDC dc, const ViewerState* state, const RECT& block)
{
    const int left = block.left, top = block.top;
    const int width = block.right - block.left, height = block.bottom - block.top;
    if (width <= 0 || height <= 0)
        return;
    if (state->renderedWidth != state->bitmapWidth || state->renderedHeight != state->bitmapHeight) {
        ScaleVisibleBitmap(dc, state, block);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory, state->bitmap);
    BitBlt(dc, left, top, width, height, memory, state->scrollX, state->scrollY, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void DrawAnimatedNotice(HDC dc, const ViewerState* state, const RECT& client, COLORREF colour, int dpi)
{
    RECT bar = {client.left, client.bottom - ScaleToDpi(kNoticeBarHeight, dpi), client.right, client.bottom};
    const wchar_t* text = !state->plays ? kAnimatedNotice : state->clock.paused ? kPausedNotice : kPlayingNotice;
    DrawCentredText(dc, text, bar, colour, DEFAULT_GUI_FONT, dpi);
}

// Everything but the zoom label.
void PaintScene(HDC dc, const ViewerState* state, const RECT& client, int dpi)
{
    const Palette& palette = PaletteFor(state && state->dark);
    // The background around the picture only: each pixel is drawn once.
    const RECT block = VisibleBlock(state, client);
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, block.left, block.top, block.right, block.bottom);
    SetDCBrushColor(dc, palette.background);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    RestoreDC(dc, saved);

    if (state && state->bitmap) {
        CopyVisibleBitmap(dc, state, block);
    } else if (state && state->rendering) {
        // Quietly, in the notice's font: the picture follows.
        DrawCentredText(dc, kRendering, client, palette.text, DEFAULT_GUI_FONT, dpi);
    } else {
        DrawCentredText(dc, kPlaceholder, client, palette.text, 0, dpi);
        if (!state)
            return;
    }
    if (state->bitmap) {
        DrawToolbarButtons(dc, client, ToolbarButton::ZoomIn, ToolbarButton::Save, palette, dpi);
        if (state->animated)
            DrawAnimatedNotice(dc, state, client, palette.text, dpi);
    }
    DrawToolbarButtons(dc, client, ToolbarButton::Settings, ToolbarButton::Settings, palette, dpi);
}

std::wstring LabelText(const ViewerState* state)
{
    return ZoomLabelText(state->bitmapWidth, state->bitmapHeight, state->naturalWidth, state->naturalHeight);
}

// The label's box for its text as the device context measures it in the notice font.
bool MeasureLabel(HDC dc, const ViewerState* state, const RECT& client, int dpi, const std::wstring& text,
                  RECT* rect)
{
    if (!state || !state->bitmap || state->labelOpacity <= 0 || text.empty())
        return false;
    const DpiFont font(dc, DEFAULT_GUI_FONT, dpi);
    SIZE extent = {};
    if (!GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent))
        return false;
    const Size area = ImageArea(client.right - client.left, client.bottom - client.top, state->animated, dpi);
    const LabelBox box = ZoomLabelBox(extent.cx, extent.cy, area.height, dpi);
    *rect = {box.left, box.top, box.right, box.bottom};
    return true;
}

// A display bitmap of that size selected into a new memory DC; all none on failure.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint8_t* bytes = nullptr;

    Canvas(HDC like, int width, int height)
    {
        void* bits = nullptr;
        bitmap = CreateDisplayBitmap(width, height, &bits);
        dc = bitmap ? CreateCompatibleDC(like) : nullptr;
        if (dc) {
            previous = SelectObject(dc, bitmap);
            bytes = static_cast<uint8_t*>(bits);
        }
    }
    ~Canvas()
    {
        if (dc) {
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap)
            DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

// The label's box and text, in the theme's button face and the notice's font and colour.
void DrawLabelFace(HDC dc, const RECT& box, const std::wstring& text, const Palette& palette, int dpi)
{
    DrawButtonFrame(dc, box, palette, dpi);
    DrawCentredText(dc, text.c_str(), box, palette.text, DEFAULT_GUI_FONT, dpi);
}

// The label over what lies under it, mixed at the label's opacity off screen and copied in one
// piece, so that the window never shows the scene without it or a half-drawn label.
void DrawZoomLabel(HDC dc, const ViewerState* state, const RECT& client, int dpi, const RECT& label,
                   const std::wstring& text)
{
    const int width = label.right - label.left, height = label.bottom - label.top;
    if (width <= 0 || height <= 0)
        return;
    Canvas under(dc, width, height);
    Canvas over(dc, width, height);
    if (!under.dc || !over.dc)
        return;
    // The scene drawn again into the label's rectangle only.
    SetViewportOrgEx(under.dc, -label.left, -label.top, nullptr);
    PaintScene(under.dc, state, client, dpi);
    SetViewportOrgEx(under.dc, 0, 0, nullptr);
    GdiFlush();
    // Both bitmaps have the same rows; the padding behind each row is mixed too, unseen.
    const size_t size = DisplayRowStride(width) * static_cast<size_t>(height);
    std::copy(under.bytes, under.bytes + size, over.bytes);
    DrawLabelFace(over.dc, {0, 0, width, height}, text, PaletteFor(state->dark), dpi);
    GdiFlush();
    const unsigned a = static_cast<unsigned>(std::clamp(state->labelOpacity, 0, 255));
    for (size_t i = 0; i < size; ++i)
        under.bytes[i] = static_cast<uint8_t>((over.bytes[i] * a + under.bytes[i] * (255 - a)) / 255);
    BitBlt(dc, label.left, label.top, width, height, under.dc, 0, 0, SRCCOPY);
}

} // namespace

void PaintViewer(HDC dc, const ViewerState* state, const RECT& client, int dpi)
{
    RECT label;
    const std::wstring text = state ? LabelText(state) : std::wstring();
    if (!MeasureLabel(dc, state, client, dpi, text, &label)) {
        PaintScene(dc, state, client, dpi);
        return;
    }
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, label.left, label.top, label.right, label.bottom);
    PaintScene(dc, state, client, dpi);
    RestoreDC(dc, saved);
    DrawZoomLabel(dc, state, client, dpi, label, text);
}

bool ZoomLabelRect(HWND window, const ViewerState* state, RECT* rect)
{
    if (!state || state->labelOpacity <= 0)
        return false;
    RECT client = {};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    if (!dc)
        return false;
    const bool shown = MeasureLabel(dc, state, client, state->dpi, LabelText(state), rect);
    ReleaseDC(window, dc);
    return shown;
}
