// The toolbar of the viewer window: five buttons drawn over the image, and their actions.
#include "viewer/toolbar.h"

#include "viewer/view_math.h"
#include "viewer/viewer_ops.h"

#include <iterator>

namespace {

// The list needs at least one point, since the first is dereferenced. That point is a move, and
// each later one a line from the one before.
void Polyline(HDC dc, std::initializer_list<POINT> points)
{
    const POINT* p = points.begin();
    MoveToEx(dc, p->x, p->y, nullptr);
    for (++p; p != points.end(); ++p)
        LineTo(dc, p->x, p->y);
}

// Icon strokes are given at 96 DPI, as offsets from the button's centre or corners; At scales them.
struct IconGrid {
    // The centre of the button in client pixels. Offsets given to At are measured from it.
    int cx, cy;
    int dpi;
    int S(int length) const { return ScaleToDpi(length, dpi); }
    POINT At(int dx, int dy) const { return {cx + S(dx), cy + S(dy)}; }
};

void Magnifier(HDC dc, const IconGrid& g, bool plus)
{
    // The lens spans offsets -8 to 4 on each axis, so it is centred at (-2, -2). The handle leaves
    // it at (3, 3), and both bars of the sign cross at that centre.
    Ellipse(dc, g.cx - g.S(8), g.cy - g.S(8), g.cx + g.S(4), g.cy + g.S(4));
    Polyline(dc, {g.At(3, 3), g.At(10, 10)});
    Polyline(dc, {g.At(-5, -2), g.At(1, -2)});
    if (plus)
        Polyline(dc, {g.At(-2, -5), g.At(-2, 1)});
}

void Gear(HDC dc, const IconGrid& g)
{
    // The outline's vertices as offsets at 96 DPI from the button's centre, taken in order around
    // it.
    static const POINT kTeeth[] = {{-2, -9}, {2, -9},  {3, -6},  {5, -5},   {8, -6},  {9, -3},  {7, 0},   {9, 3},
                                   {8, 6},   {5, 5},   {3, 6},   {2, 9},    {-2, 9},  {-3, 6},  {-5, 5},  {-8, 6},
                                   {-9, 3},  {-7, 0},  {-9, -3}, {-8, -6},  {-5, -5}, {-3, -6}};
    // Sized from the table, so the table can change without touching this buffer.
    POINT points[std::size(kTeeth)];
    for (size_t i = 0; i < std::size(kTeeth); ++i)
        points[i] = g.At(kTeeth[i].x, kTeeth[i].y);
    // DrawToolbarButton has the null brush selected, so the outline and the hub are stroked, not
    // filled.
    Polygon(dc, points, static_cast<int>(std::size(points)));
    Ellipse(dc, g.cx - g.S(3), g.cy - g.S(3), g.cx + g.S(4), g.cy + g.S(4));
}

void DrawIcon(HDC dc, const RECT& r, ToolbarButton button, int dpi)
{
    // The centre is found by integer halving, so an even-sized button puts it one pixel right of
    // and below the true middle.
    const IconGrid g = {(r.left + r.right) / 2, (r.top + r.bottom) / 2, dpi};
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    // The Fit brackets are placed from the rectangle's edges rather than from the centre: each
    // corner mark runs from 6 to 12 scaled units inside its corner.
    const int inner = g.S(6), outer = g.S(12);
    switch (button) {
    case ToolbarButton::ZoomIn:
    case ToolbarButton::ZoomOut:
        Magnifier(dc, g, button == ToolbarButton::ZoomIn);
        break;
    case ToolbarButton::Fit:
        Polyline(dc, {{L + inner, T + outer}, {L + inner, T + inner}, {L + outer, T + inner}});
        Polyline(dc, {{R - outer, T + inner}, {R - inner, T + inner}, {R - inner, T + outer}});
        Polyline(dc, {{L + inner, B - outer}, {L + inner, B - inner}, {L + outer, B - inner}});
        Polyline(dc, {{R - outer, B - inner}, {R - inner, B - inner}, {R - inner, B - outer}});
        break;
    case ToolbarButton::Save:
        // A stem down to (0, 3), an arrowhead meeting at its foot, and an open tray below it.
        Polyline(dc, {g.At(0, -8), g.At(0, 3)});
        Polyline(dc, {g.At(-4, -1), g.At(0, 3), g.At(5, -2)});
        Polyline(dc, {g.At(-8, 3), g.At(-8, 8), g.At(8, 8), g.At(8, 3)});
        break;
    case ToolbarButton::Settings:
        Gear(dc, g);
        break;
    }
}

// ButtonRect keeps the same edge order as RECT, so the fields map across one to one.
RECT ToRect(const ButtonRect& b)
{
    return {b.left, b.top, b.right, b.bottom};
}

} // namespace

// The brush and pen live only for this call. They are selected into the DC, the rectangle is
// drawn, the old objects are put back and only then are the new ones deleted, since a GDI object
// must not be deleted while selected.
void DrawButtonFrame(HDC dc, const RECT& rect, const Palette& palette, int dpi)
{
    HBRUSH fill = CreateSolidBrush(palette.buttonFill);
    // A wider frame stays inside the rectangle, as the one-pixel frame does.
    const int borderWidth = ScaleToDpi(1, dpi);
    HPEN border = CreatePen(borderWidth > 1 ? PS_INSIDEFRAME : PS_SOLID, borderWidth, palette.buttonBorder);
    HGDIOBJ previousBrush = SelectObject(dc, fill);
    HGDIOBJ previousPen = SelectObject(dc, border);
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(fill);
    DeleteObject(border);
}

void DrawToolbarButton(HDC dc, const RECT& rect, ToolbarButton button, const Palette& palette, int dpi)
{
    DrawButtonFrame(dc, rect, palette, dpi);
    HPEN stroke = CreatePen(PS_SOLID, ScaleToDpi(2, dpi), palette.iconStroke);
    // The null brush keeps the icon's closed shapes from covering the fill just drawn by
    // DrawButtonFrame.
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ previousPen = SelectObject(dc, stroke);
    DrawIcon(dc, rect, button, dpi);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(stroke);
}

void DrawToolbarButtons(HDC dc, const RECT& client, ToolbarButton first, ToolbarButton last, const Palette& palette,
                        int dpi)
{
    // The enum is walked as int, both ends included. If first comes after last, nothing is drawn.
    for (int button = static_cast<int>(first); button <= static_cast<int>(last); ++button) {
        const auto which = static_cast<ToolbarButton>(button);
        DrawToolbarButton(dc, ToRect(ToolbarButtonRect(client.right, which, dpi)), which, palette, dpi);
    }
}

void RunToolbarButton(ViewerState* state, HWND window, ToolbarButton button)
{
    switch (button) {
    case ToolbarButton::Settings:
        OpenViewerSettings(window);
        break;
    case ToolbarButton::ZoomIn:
    case ToolbarButton::ZoomOut: {
        // About the centre of the image area, which for an animated drawing ends above the notice bar.
        RECT client = {};
        GetClientRect(window, &client);
        const Size area = ClientImageArea(state, window);
        // The horizontal centre is that of the client area, and the vertical one is half the image
        // area's height. The image area starts at the top of the client area.
        ApplyZoom(state, window, button == ToolbarButton::ZoomIn ? 1 : -1, (client.right - client.left) / 2,
                  area.height / 2);
        break;
    }
    case ToolbarButton::Fit:
        ResetToFit(state, window);
        break;
    case ToolbarButton::Save:
        SaveViewerImage(state, window);
        break;
    }
}
