// The zoom label of the viewer window: its text, its place and how it fades, on plain values.
#include "viewer/label_math.h"

#include "render/fit.h"
#include "viewer/view_math.h"

#include <cmath>
#include <cwchar>

namespace {

constexpr int kLabelMargin = 8;
constexpr int kLabelPaddingX = 6;
constexpr int kLabelPaddingY = 2;

// A whole number of pixels as digits; the float's integer part, however large.
std::wstring WholePixels(float side)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%.0f", std::floor(static_cast<double>(side)));
    return text;
}

// Digits of a percentage given in hundredths, rounded to what its size shows.
std::wstring PercentText(long long hundredths)
{
    wchar_t text[64];
    if (hundredths >= 995)
        std::swprintf(text, 64, L"%lld", (hundredths + 50) / 100);
    else if (hundredths >= 100)
        std::swprintf(text, 64, L"%lld.%lld", (hundredths + 5) / 100, (hundredths + 5) / 10 % 10);
    else
        std::swprintf(text, 64, L"0.%02lld", hundredths);
    return text;
}

} // namespace

std::wstring ZoomLabelText(int bitmapWidth, int bitmapHeight, float naturalWidth, float naturalHeight)
{
    if (!HasUsableSize(naturalWidth, naturalHeight) || bitmapWidth <= 0 || bitmapHeight <= 0)
        return L"";
    const double scale = naturalWidth >= naturalHeight ? bitmapWidth / static_cast<double>(naturalWidth)
                                                       : bitmapHeight / static_cast<double>(naturalHeight);
    const long long hundredths = std::llround(std::fmin(scale * 10000.0, 1e15));
    return PercentText(hundredths) + L" % \u00B7 " + WholePixels(naturalWidth) + L" \u00D7 " +
           WholePixels(naturalHeight);
}

int LabelOpacity(unsigned elapsedMs)
{
    if (elapsedMs < kLabelHoldMs)
        return 255;
    if (elapsedMs >= kLabelHoldMs + kLabelFadeMs)
        return 0;
    return static_cast<int>(255u * (kLabelHoldMs + kLabelFadeMs - elapsedMs) / kLabelFadeMs);
}

LabelBox ZoomLabelBox(int textWidth, int textHeight, int areaHeight, int dpi)
{
    const int left = ScaleToDpi(kLabelMargin, dpi);
    const int bottom = areaHeight - ScaleToDpi(kLabelMargin, dpi);
    return {left, bottom - textHeight - 2 * ScaleToDpi(kLabelPaddingY, dpi),
            left + textWidth + 2 * ScaleToDpi(kLabelPaddingX, dpi), bottom};
}
