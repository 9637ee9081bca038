// The toolbar of the viewer window: five buttons drawn over the image, and their actions.
#include "viewer/toolbar.h"

#include "viewer/viewer_ops.h"

#include <iterator>

namespace {

void Polyline(HDC dc, std::initializer_list<POINT> points)
{
    const POINT* p = points.begin();
    MoveToEx(dc, p->x, p->y, nullptr);
    for (++p; p != points.end(); ++p)
        LineTo(dc, p->x, p->y);
}

void Magnifier(HDC dc, int cx, int cy, bool plus)
{
    Ellipse(dc, cx - 8, cy - 8, cx + 4, cy + 4);
    Polyline(dc, {{cx + 3, cy + 3}, {cx + 10, cy + 10}});
    Polyline(dc, {{cx - 5, cy - 2}, {cx + 1, cy - 2}});
    if (plus)
        Polyline(dc, {{cx - 2, cy - 5}, {cx - 2, cy + 1}});
}

void Gear(HDC dc, int cx, int cy)
{
    static const POINT kTeeth[] = {{-2, -9}, {2, -9},  {3, -6},  {5, -5},   {8, -6},  {9, -3},  {7, 0},   {9, 3},
                                   {8, 6},   {5, 5},   {3, 6},   {2, 9},    {-2, 9},  {-3, 6},  {-5, 5},  {-8, 6},
                                   {-9, 3},  {-7, 0},  {-9, -3}, {-8, -6},  {-5, -5}, {-3, -6}};
    POINT points[std::size(kTeeth)];
    for (size_t i = 0; i < std::size(kTeeth); ++i)
        points[i] = {cx + kTeeth[i].x, cy + kTeeth[i].y};
    Polygon(dc, points, static_cast<int>(std::size(points)));
    Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
}

void DrawIcon(HDC dc, const RECT& r, ToolbarButton button)
{
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    switch (button) {
    case ToolbarButton::ZoomIn:
    case ToolbarButton::ZoomOut:
        Magnifier(dc, cx, cy, button == ToolbarButton::ZoomIn);
        break;
    case ToolbarButton::Fit:
        Polyline(dc, {{L + 6, T + 12}, {L + 6, T + 6}, {L + 12, T + 6}});
        Polyline(dc, {{R - 12, T + 6}, {R - 6, T + 6}, {R - 6, T + 12}});
        Polyline(dc, {{L + 6, B - 12}, {L + 6, B - 6}, {L + 12, B - 6}});
        Polyline(dc, {{R - 12, B - 6}, {R - 6, B - 6}, {R - 6, B - 12}});
        break;
    case ToolbarButton::Save:
        Polyline(dc, {{cx, cy - 8}, {cx, cy + 3}});
        Polyline(dc, {{cx - 4, cy - 1}, {cx, cy + 3}, {cx + 5, cy - 2}});
        Polyline(dc, {{cx - 8, cy + 3}, {cx - 8, cy + 8}, {cx + 8, cy + 8}, {cx + 8, cy + 3}});
        break;
    case ToolbarButton::Settings:
        Gear(dc, cx, cy);
        break;
    }
}

RECT ToRect(const ButtonRect& b)
{
    return {b.left, b.top, b.right, b.bottom};
}

} // namespace

void DrawToolbarButton(HDC dc, const RECT& rect, ToolbarButton button, const Palette& palette)
{
    HBRUSH fill = CreateSolidBrush(palette.buttonFill);
    HPEN border = CreatePen(PS_SOLID, 1, palette.buttonBorder);
    HGDIOBJ previousBrush = SelectObject(dc, fill);
    HGDIOBJ previousPen = SelectObject(dc, border);
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);

    HPEN stroke = CreatePen(PS_SOLID, 2, palette.iconStroke);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, stroke);
    DrawIcon(dc, rect, button);

    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(fill);
    DeleteObject(border);
    DeleteObject(stroke);
}

void DrawToolbarButtons(HDC dc, const RECT& client, ToolbarButton first, ToolbarButton last, const Palette& palette)
{
    for (int button = static_cast<int>(first); button <= static_cast<int>(last); ++button) {
        const auto which = static_cast<ToolbarButton>(button);
        DrawToolbarButton(dc, ToRect(ToolbarButtonRect(client.right, which)), which, palette);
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
