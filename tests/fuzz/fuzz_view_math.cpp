// The viewer's geometry and zoom arithmetic, the toolbar's and a printed page's, over the values
// the window and the printer can hand them: results stay in their ranges, zooming about a point
// keeps that point, and no operation overflows or converts out of range.
#include "export/print_layout.h"
#include "render/fit.h"
#include "viewer/label_math.h"
#include "viewer/pan_math.h"
#include "viewer/toolbar_math.h"
#include "viewer/view_math.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Client areas and pointer positions come from Windows messages as 16-bit values.
constexpr int kMaxClient = 32767;

// Checks the viewer's image area and render box over any 16-bit client size, with or without the
// animation notice, at one to four times the base DPI.
void CheckArea(FuzzedDataProvider& input)
{
    const int width = input.ConsumeIntegralInRange(0, kMaxClient);
    const int height = input.ConsumeIntegralInRange(0, kMaxClient);
    const bool animated = input.ConsumeBool();
    const int dpi = input.ConsumeIntegralInRange(kBaseDpi, 4 * kBaseDpi);
    const Size area = ImageArea(width, height, animated, dpi);
    FUZZ_CHECK(area.width == width && area.height >= 0 && area.height <= height);
    // When animated, the area loses the notice bar's DPI-scaled height, floored at 0, so a client
    // shorter than the bar gives a zero-high area rather than a negative one.
    FUZZ_CHECK(area.height == (animated ? std::max(height - ScaleToDpi(kNoticeBarHeight, dpi), 0) : height));

    const float zoom = input.ConsumeFloatingPointInRange(kMinZoom, kMaxZoom);
    const Size box = RenderBox(area, zoom);
    // The tolerance allows half a pixel of rounding plus a millionth of the product for float
    // error. For example, width 1000 at zoom 2.5 lets box.width lie within 0.5025 of 2500.
    FUZZ_CHECK(std::abs(box.width - area.width * zoom) <= 0.5f + area.width * zoom * 1e-6f);
    FUZZ_CHECK(std::abs(box.height - area.height * zoom) <= 0.5f + area.height * zoom * 1e-6f);
}

// The scroll offset is any int, negatives and both extremes included, so clamping is tested far
// outside the bitmap.
void CheckScroll(FuzzedDataProvider& input)
{
    const int scroll = input.ConsumeIntegral<int>();
    const int bitmap = input.ConsumeIntegralInRange(0, kMaxRenderSide);
    const int area = input.ConsumeIntegralInRange(0, kMaxClient);
    const int clamped = ClampScroll(scroll, bitmap, area);
    // When the bitmap is no wider than the area, 0 is the only value allowed.
    FUZZ_CHECK(clamped >= 0 && clamped <= std::max(0, bitmap - area));
    // Clamping may only change an offset that was out of range. For example, bitmap 1000 and area
    // 300 keep 500 as it is, while 900 must come back to at most 700.
    FUZZ_CHECK(clamped == scroll || scroll < 0 || scroll > bitmap - area);
    const int margin = CentreMargin(area, bitmap);
    // A non-zero margin must leave the bitmap and both margins inside the area. For example, area
    // 300 and bitmap 100 allow a margin of at most 100.
    FUZZ_CHECK(margin >= 0 && (margin == 0 || 2 * margin + bitmap <= area));
}

void CheckZoom(FuzzedDataProvider& input)
{
    // Zooms as the window holds them: within the limits, or taken from a natural-size fit.
    const int bitmapWidth = input.ConsumeIntegralInRange(1, kMaxRenderSide);
    const int bitmapHeight = input.ConsumeIntegralInRange(1, kMaxRenderSide);
    const int viewWidth = input.ConsumeIntegralInRange(0, kMaxClient);
    const int viewHeight = input.ConsumeIntegralInRange(0, kMaxClient);
    // The view may be 0 wide or high, but the bitmap is at least 1 on each side. The natural-fit
    // zoom must still come out finite and positive.
    const float natural = ZoomFromNaturalFit(bitmapWidth, bitmapHeight, viewWidth, viewHeight);
    FUZZ_CHECK(std::isfinite(natural) && natural > 0.0f);

    // A natural-fit zoom can lie outside [kMinZoom, kMaxZoom], so both kinds of starting zoom are
    // stepped.
    const float zoom = input.ConsumeBool() ? natural : input.ConsumeFloatingPointInRange(kMinZoom, kMaxZoom);
    const int steps = input.ConsumeIntegral<int>();
    const float stepped = SteppedZoom(zoom, steps);
    // Stepping never goes below kMinZoom. It may end above kMaxZoom only when the starting zoom
    // already was.
    FUZZ_CHECK(stepped >= kMinZoom && stepped <= std::max(kMaxZoom, zoom));
    // A starting zoom below kMinZoom is lifted to at least kMinZoom even by a negative step, so
    // the direction checks only hold from kMinZoom up.
    if (zoom >= kMinZoom) {
        // Together with the next check, zero steps from an in-range zoom must return that zoom
        // unchanged.
        FUZZ_CHECK(steps <= 0 || stepped >= zoom);
        FUZZ_CHECK(steps >= 0 || stepped <= zoom);
    }
}

// Pan keys and wheel turns keep the scroll within the bitmap; a wheel's pixels add up exactly.
void CheckPan(FuzzedDataProvider& input)
{
    const Size bitmap = {input.ConsumeIntegralInRange(0, kMaxRenderSide), input.ConsumeIntegralInRange(0, kMaxRenderSide)};
    const Size area = {input.ConsumeIntegralInRange(0, kMaxClient), input.ConsumeIntegralInRange(0, kMaxClient)};
    const int dpi = input.ConsumeIntegralInRange(kBaseDpi, 4 * kBaseDpi);
    Scroll scroll = {input.ConsumeIntegral<int>(), input.ConsumeIntegral<int>()};
    // key starts as Home so that it holds a defined key whatever PanKeyOf does with the code it is
    // given.
    PanKey key = PanKey::Home;
    PanKeyOf(input.ConsumeIntegralInRange(0x21u, 0x28u), &key);
    scroll = ScrollAfterPanKey(key, input.ConsumeBool(), scroll, bitmap, area, dpi);
    FUZZ_CHECK(scroll.x >= 0 && scroll.x <= std::max(0, bitmap.width - area.width));
    FUZZ_CHECK(scroll.y >= 0 && scroll.y <= std::max(0, bitmap.height - area.height));
    // Both steps must be positive even for a zero-wide or zero-high area.
    FUZZ_CHECK(PanStep(area.width, dpi) > 0 && PageStep(area.height, dpi) > 0);

    const int step = PanStep(area.width, dpi);
    // remainder carries what a wheel delta leaves over below a whole 120-unit notch from one event
    // to the next.
    int remainder = 0;
    // Up to eight 16-bit deltas multiplied by the step are kept in 64 bits.
    long long pixels = 0, sum = 0;
    for (int i = input.ConsumeIntegralInRange(0, 8); i > 0; --i) {
        const int delta = input.ConsumeIntegralInRange(-32768, 32767);
        sum += delta;
        pixels += TakePanPixels(&remainder, delta, step);
        FUZZ_CHECK(std::abs(remainder) < 120);
    }
    // No pixel is lost to rounding across events. For example, with step 40 and deltas 1, 1, 1,
    // sum*step is 120, so the pixels and the remainder must add up to exactly 120.
    FUZZ_CHECK(pixels * 120 + remainder == sum * step);
}

void CheckActualSize(FuzzedDataProvider& input)
{
    // The sizes are any floats: negative, zero, NaN and infinite ones included.
    const float width = input.ConsumeFloatingPoint<float>();
    const float height = input.ConsumeFloatingPoint<float>();
    const Size box = ActualSizeBox(width, height);
    // Whatever the input, the box lies within 0 and the render cap on each side.
    FUZZ_CHECK(box.width >= 0 && box.width <= kMaxRenderSide && box.height >= 0 && box.height <= kMaxRenderSide);
    if (HasActualSize(width, height)) {
        // The box holds the natural size, or is the cap: fitted unenlarged, the drawing keeps 100 %
        // unless the cap shrinks it.
        FUZZ_CHECK(box.width >= std::min(width, static_cast<float>(kMaxRenderSide)));
        FUZZ_CHECK(box.height >= std::min(height, static_cast<float>(kMaxRenderSide)));
        const FittedSize fitted = FitToBox(width, height, box.width, box.height, false);
        // Within the cap, the unenlarged fit is the natural size truncated. For example, 120.7 by
        // 60 gives 120 by 60.
        if (width <= kMaxRenderSide && height <= kMaxRenderSide)
            FUZZ_CHECK(fitted.width == static_cast<int>(width) && fitted.height == static_cast<int>(height));
        // Each fitted side is raised to at least 1 before the label is made, so a fit that comes
        // out 0 wide or high still has to give a label.
        FUZZ_CHECK(!ZoomLabelText(std::max(fitted.width, 1), std::max(fitted.height, 1), width, height).empty());
    }
}

// The drawing point under the pointer before a zoom is under it again afterwards, to a pixel, when
// the pointer is over the bitmap and the scroll was within range.
void CheckAnchor(FuzzedDataProvider& input)
{
    const int area = input.ConsumeIntegralInRange(1, kMaxClient);
    const int bitmap = input.ConsumeIntegralInRange(1, kMaxRenderSide);
    // The scroll is clamped first, as the window keeps it, because the round trip below assumes an
    // in-range scroll.
    const int scroll = ClampScroll(input.ConsumeIntegral<int>(), bitmap, area);
    const int margin = CentreMargin(area, bitmap);
    // The anchor is any 16-bit position, including ones left of or beyond the window.
    const int anchor = input.ConsumeIntegralInRange(-32768, 32767);
    const float fraction = AnchorFraction(anchor, margin, scroll, bitmap);
    FUZZ_CHECK(std::isfinite(fraction) && fraction >= 0.0f);
    if (anchor >= 0 && anchor < area) {
        FUZZ_CHECK(fraction <= 1.0f);
        // Taking the fraction back to a scroll may be off by at most one pixel, from rounding.
        if (anchor >= margin && anchor <= margin + bitmap)
            FUZZ_CHECK(std::abs(ScrollForAnchor(fraction, bitmap, margin, anchor) - scroll) <= 1);
    }
    // The new bitmap of a zoom step, anywhere within the render limit.
    const int zoomed = input.ConsumeIntegralInRange(1, kMaxRenderSide);
    const int newMargin = CentreMargin(area, zoomed);
    // The fraction is capped at 1 because anchors outside the window may give more.
    const int newScroll = ScrollForAnchor(fraction <= 1.0f ? fraction : 1.0f, zoomed, newMargin, anchor);
    const int clamped = ClampScroll(newScroll, zoomed, area);
    // Whatever the new bitmap size, clamping brings the anchored scroll back into range.
    FUZZ_CHECK(clamped >= 0 && clamped <= std::max(0, zoomed - area));
}

void CheckFit(FuzzedDataProvider& input)
{
    // Any finite positive drawing size, as RenderDrawing lets through.
    float width = input.ConsumeFloatingPoint<float>();
    float height = input.ConsumeFloatingPoint<float>();
    width = std::abs(width);
    height = std::abs(height);
    // The check stops here for zero, NaN and infinite sizes, keeping only what rendering would
    // accept.
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height))
        return;
    // The box sides run from slightly negative to four times the render cap, so both the cap and a
    // degenerate box are reached.
    const int boxWidth = input.ConsumeIntegralInRange(-16, 4 * kMaxRenderSide);
    const int boxHeight = input.ConsumeIntegralInRange(-16, 4 * kMaxRenderSide);
    const bool allowEnlarge = input.ConsumeBool();
    const FittedSize fitted = FitToBox(width, height, boxWidth, boxHeight, allowEnlarge);
    // A positive fitted side fits both the box and the cap. A side of 0 or less is allowed for
    // boxes with no room.
    FUZZ_CHECK(fitted.width <= std::min(boxWidth, kMaxRenderSide) || fitted.width <= 0);
    FUZZ_CHECK(fitted.height <= std::min(boxHeight, kMaxRenderSide) || fitted.height <= 0);
    if (!allowEnlarge) {
        // Without enlarging, the fit never grows past the drawing's own size.
        FUZZ_CHECK(fitted.width <= width && fitted.height <= height);
    }
}

void CheckToolbar(FuzzedDataProvider& input)
{
    const int clientRight = input.ConsumeIntegralInRange(0, kMaxClient);
    const int x = input.ConsumeIntegralInRange(-32768, 32767);
    const int y = input.ConsumeIntegralInRange(-32768, 32767);
    const bool hasBitmap = input.ConsumeBool();
    const int dpi = input.ConsumeIntegralInRange(kBaseDpi, 4 * kBaseDpi);
    const std::optional<ToolbarButton> button = ToolbarButtonAt(clientRight, x, y, hasBitmap, dpi);
    // Without a bitmap, the only button the pointer can hit is Settings.
    FUZZ_CHECK(hasBitmap || !button || *button == ToolbarButton::Settings);
    int hits = 0;
    for (int b = 0; b < kToolbarButtonCount; ++b) {
        const ButtonRect rect = ToolbarButtonRect(clientRight, static_cast<ToolbarButton>(b), dpi);
        // Every button lies left of the client's right edge and is non-empty, even when
        // clientRight is 0.
        FUZZ_CHECK(rect.right <= clientRight && rect.left < rect.right && rect.top < rect.bottom);
        // Scaled buttons keep their shape: square, and gaps between them.
        FUZZ_CHECK(rect.right - rect.left == rect.bottom - rect.top);
        if (b > 0)
            FUZZ_CHECK(ToolbarButtonRect(clientRight, static_cast<ToolbarButton>(b - 1), dpi).right < rect.left);
        if (Contains(rect, x, y)) {
            ++hits;
            // The button reported must be the one whose rectangle holds the point, unless there is
            // no bitmap and no button is reported.
            FUZZ_CHECK((button && static_cast<int>(*button) == b) || (!hasBitmap && !button));
        }
    }
    // Rectangles never overlap, and a reported button always has exactly one rectangle holding the
    // point.
    FUZZ_CHECK(hits <= 1 && (!button || hits == 1));

    // Wheel deltas are 16-bit; the remainder stays below a notch and keeps the sum's sign.
    int remainder = input.ConsumeIntegralInRange(-119, 119);
    const int delta = input.ConsumeIntegralInRange(-32768, 32767);
    const int sum = remainder + delta;
    const int steps = TakeWheelSteps(&remainder, delta);
    // For example, remainder 100 and delta 50 sum to 150, giving 1 step with 30 left over.
    // Remainder -100 and delta 50 give 0 steps with -50 left, keeping the sign of the sum.
    FUZZ_CHECK(steps * 120 + remainder == sum);
    FUZZ_CHECK(std::abs(remainder) < 120 && (remainder == 0 || (remainder > 0) == (sum > 0)));
}

} // namespace

// A page as any printer may describe it, margins as any host may pass them, any drawing: the
// drawing lands inside the printable part, its render within the renderer's limit, and the bands
// cover its rows, and their device rows the target, once each.
void CheckPrint(FuzzedDataProvider& input)
{
    PageGeometry page;
    // The DPIs may be 0 and the page sizes -1, as a faulty printer description could report them.
    page.dpiX = input.ConsumeIntegralInRange(0, 4800);
    page.dpiY = input.ConsumeIntegralInRange(0, 4800);
    page.paperWidth = input.ConsumeIntegralInRange(-1, 200000);
    page.paperHeight = input.ConsumeIntegralInRange(-1, 200000);
    page.printableLeft = input.ConsumeIntegralInRange(-1, 20000);
    page.printableTop = input.ConsumeIntegralInRange(-1, 20000);
    page.printableWidth = input.ConsumeIntegralInRange(-1, 200000);
    page.printableHeight = input.ConsumeIntegralInRange(-1, 200000);
    PrintMargins margins;
    // The margins are any ints, including negatives and both extremes.
    margins.left = input.ConsumeIntegral<int>();
    margins.top = input.ConsumeIntegral<int>();
    margins.right = input.ConsumeIntegral<int>();
    margins.bottom = input.ConsumeIntegral<int>();
    const PrintRect area = PrintArea(page, margins);
    // A page with no printable width or height must give an empty area.
    if (page.printableWidth <= 0 || page.printableHeight <= 0) {
        FUZZ_CHECK(area.width == 0 && area.height == 0);
        return;
    }
    FUZZ_CHECK(area.left >= 0 && area.top >= 0 && area.width > 0 && area.height > 0);
    // The area is measured from the printable part's corner and must lie inside it.
    FUZZ_CHECK(area.left + area.width <= page.printableWidth && area.top + area.height <= page.printableHeight);

    const float width = input.ConsumeFloatingPoint<float>();
    const float height = input.ConsumeFloatingPoint<float>();
    const PrintPlacement placement = PlaceOnPage(width, height, area);
    const PrintRect& target = placement.target;
    // A drawing size that is not usable must give an empty target and no render.
    if (!HasUsableSize(width, height)) {
        FUZZ_CHECK(target.width == 0 && placement.renderWidth == 0);
        return;
    }
    // The fit keeps the drawing's shape, so the target fills the area in at least one direction.
    FUZZ_CHECK(target.width >= 1 && target.height >= 1 && (target.width == area.width || target.height == area.height));
    FUZZ_CHECK(target.left >= area.left && target.left + target.width <= area.left + area.width);
    FUZZ_CHECK(target.top >= area.top && target.top + target.height <= area.top + area.height);
    // The render is never larger than the device target, nor than the renderer's cap.
    FUZZ_CHECK(placement.renderWidth >= 1 && placement.renderWidth <= std::min(target.width, kMaxRenderSide));
    FUZZ_CHECK(placement.renderHeight >= 1 && placement.renderHeight <= std::min(target.height, kMaxRenderSide));

    const PrintBandPlan plan =
        PlanPrintBands(placement.renderWidth, placement.renderHeight, input.ConsumeIntegralInRange<int64_t>(0, 1ll << 40));
    FUZZ_CHECK(plan.rows >= 1 && plan.count >= 1);
    // The band count is just enough: for example, 1000 rows in bands of 300 need 4 bands, since
    // 4*300 covers 1000 and 3*300 does not.
    FUZZ_CHECK(static_cast<int64_t>(plan.count) * plan.rows >= placement.renderHeight);
    FUZZ_CHECK(static_cast<int64_t>(plan.count - 1) * plan.rows < placement.renderHeight);
    const int band = input.ConsumeIntegralInRange(0, plan.count - 1);
    // The last band's end is clipped to the render height. In that example, band 3 covers rows 900
    // to 1000.
    const int first = band * plan.rows, end = std::min(first + plan.rows, placement.renderHeight);
    const DeviceRows rows = BandDeviceRows(first, end, placement.renderHeight, target);
    const DeviceRows next = BandDeviceRows(end, placement.renderHeight, placement.renderHeight, target);
    // Adjacent bands share their device boundary, so no device row is missed or printed twice.
    FUZZ_CHECK(rows.top >= target.top && rows.top <= rows.bottom && rows.bottom == next.top);
    FUZZ_CHECK(next.bottom == target.top + target.height);
    // The rows before this band must end exactly where this band begins.
    FUZZ_CHECK(BandDeviceRows(0, first, placement.renderHeight, target).bottom == rows.top);
}

// Each pass consumes at least the selector byte, so the loop ends when the input runs out.
// Selector 8, and any value the default catches, runs the toolbar check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 8)) {
        case 0: CheckArea(input); break;
        case 1: CheckScroll(input); break;
        case 2: CheckZoom(input); break;
        case 3: CheckAnchor(input); break;
        case 4: CheckFit(input); break;
        case 5: CheckPan(input); break;
        case 6: CheckActualSize(input); break;
        case 7: CheckPrint(input); break;
        default: CheckToolbar(input); break;
        }
    }
    return 0;
}
