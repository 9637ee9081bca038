// What the patched library draws where it once drew something else: small drawings through the
// display rasterizer, checked at a few pixels each.
#include "render/raster.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Probe {
    int x;
    int y;
    COLORREF colour;
    // How far each channel may stray: anti-aliasing at an edge, rounding in a gradient.
    int tolerance;
};

struct FidelityCase {
    const char* name;
    std::string svg;
    int boxWidth;
    int boxHeight;
    std::vector<Probe> probes;
    // As the thumbnails have it; the viewer's default fit shrinks only.
    bool allowEnlarge = true;
};

std::ostream& operator<<(std::ostream& out, const FidelityCase& c)
{
    return out << c.name;
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLime = RGB(0, 255, 0);

// A 20 x 20 drawing of the given content, rendered 20 x 20.
FidelityCase Square(const char* name, const std::string& content, std::vector<Probe> probes)
{
    return {name, Svg("20", "20", content), 20, 20, std::move(probes)};
}

bool Near(COLORREF actual, COLORREF expected, int tolerance)
{
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

std::string CaseName(const testing::TestParamInfo<FidelityCase>& info)
{
    return info.param.name;
}

class FidelityTest : public testing::TestWithParam<FidelityCase> {};

TEST_P(FidelityTest, DrawsWhatTheFileSays)
{
    const FidelityCase& c = GetParam();
    TempDir dir;
    const std::wstring path = dir.Write(L"drawing.svg", c.svg);
    int fittedWidth = 0, fittedHeight = 0;
    DisplayOptions options;
    options.background = kWhite;
    options.allowEnlarge = c.allowEnlarge;
    HBITMAP bitmap = RenderToDisplayBitmap(path.c_str(), c.boxWidth, c.boxHeight, options, &fittedWidth, &fittedHeight);
    ASSERT_TRUE(bitmap);
    DibView view;
    ASSERT_TRUE(ViewDib(bitmap, &view));
    for (const Probe& probe : c.probes) {
        if (probe.x >= view.width || probe.y >= view.height) {
            ADD_FAILURE() << "at " << probe.x << "," << probe.y << ": outside the " << view.width << " x "
                          << view.height << " picture";
            continue;
        }
        const COLORREF actual = view.Pixel(probe.x, probe.y);
        EXPECT_TRUE(Near(actual, probe.colour, probe.tolerance))
            << "at " << probe.x << "," << probe.y << ": 0x" << std::hex << actual << ", expected 0x" << probe.colour;
    }
    DeleteObject(bitmap);
}

const std::string kRed = "fill='red'";
const std::string kFull = "width='20' height='20' ";

INSTANTIATE_TEST_SUITE_P(Switch, FidelityTest,
                         testing::Values(
                             // Illustrator's export: the foreignObject is never chosen, the drawing beside it is.
                             Square("ForeignObjectIsPassedOver",
                                    "<switch><foreignObject " + kFull +
                                        "requiredExtensions='http://ns.adobe.com/AdobeIllustrator/10.0/'><p "
                                        "xmlns='http://www.w3.org/1999/xhtml'>x</p></foreignObject>"
                                        "<g><rect " +
                                        kFull + "fill='lime'/></g></switch>",
                                    {{10, 10, kLime, 0}}),
                             Square("FirstChildWhoseConditionsHold",
                                    "<switch><rect " + kFull + kRed +
                                        " requiredExtensions='http://example.org/x'/>"
                                        "<rect " +
                                        kFull + kRed +
                                        " systemLanguage='xx'/>"
                                        "<rect " +
                                        kFull + kRed +
                                        " requiredFeatures='http://www.w3.org/TR/SVG11/feature#Extensibility'/>"
                                        "<rect " +
                                        kFull +
                                        "fill='lime' requiredFeatures='http://www.w3.org/TR/SVG11/feature#Shape'/>"
                                        "<rect " +
                                        kFull + kRed + "/></switch>",
                                    {{10, 10, kLime, 0}}),
                             // A switch is a group: its transform and inherited properties apply to what it chooses.
                             Square("ActsAsGroup",
                                    "<switch transform='translate(10 0)' fill='lime'><rect " + kFull + "/></switch>",
                                    {{5, 10, kWhite, 0}, {15, 10, kLime, 0}}),
                             // Outside a switch, an element whose conditions fail is not drawn; an empty list fails.
                             Square("FailedConditionsHideAnyElement",
                                    "<rect " + kFull + "fill='lime'/><rect " + kFull + kRed +
                                        " systemLanguage=''/>"
                                        "<g systemLanguage='xx-YY'><rect " +
                                        kFull + kRed + "/></g>",
                                    {{10, 10, kLime, 0}})),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(
    Namespace, FidelityTest,
    testing::Values(
        FidelityCase{"PrefixedRootIsDrawn",
                     "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width='20' height='20'><svg:rect " + kFull +
                         "fill='lime'/></svg:svg>",
                     20,
                     20,
                     {{10, 10, kLime, 0}}},
        // Elements of another namespace are not SVG, whatever their local names.
        Square("OtherDefaultNamespaceIsNotDrawn",
               "<rect " + kFull + "fill='lime'/><g xmlns='http://example.org/other'><rect " + kFull + kRed + "/></g>",
               {{10, 10, kLime, 0}}),
        // Illustrator declares the namespace with an entity the parser does not expand.
        FidelityCase{"EntityDeclaredNamespaceIsDrawn",
                     "<!DOCTYPE svg [<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">]><svg xmlns='&ns_svg;' "
                     "width='20' height='20'><rect " +
                         kFull + "fill='lime'/></svg>",
                     20,
                     20,
                     {{10, 10, kLime, 0}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(Gradient, FidelityTest,
                         testing::Values(
                             // White at opacity 0 to black: halfway the colour is grey at half opacity, 185 on white
                             // at the pixel just past the middle (it was 121, the premultiplied stops mixed).
                             Square("StopsOfDifferentOpacityMixStraight",
                                    "<linearGradient id='g'><stop offset='0' stop-color='white' stop-opacity='0'/>"
                                    "<stop offset='1' stop-color='black'/></linearGradient><rect " +
                                        kFull + "fill='url(#g)'/>",
                                    {{10, 10, RGB(185, 185, 185), 3}, {0, 10, RGB(255, 255, 255), 8}})),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(Stroke, FidelityTest,
                         testing::Values(
                             // Under scale(2 1) a stroke 4 wide is 8 pixels wide across a vertical line and 4 across a
                             // horizontal one (both were about 6.3).
                             FidelityCase{
                                 "NonUniformScaleWidensOneWay",
                                 Svg("40", "20",
                                     "<g transform='scale(2 1)' stroke='lime' stroke-width='4'>"
                                     "<line x1='5' y1='0' x2='5' y2='20'/><line x1='10' y1='15' x2='20' y2='15'/></g>"),
                                 40,
                                 20,
                                 {{5, 10, kWhite, 8},
                                  {6, 10, kLime, 8},
                                  {13, 10, kLime, 8},
                                  {14, 10, kWhite, 8},
                                  {30, 12, kWhite, 8},
                                  {30, 13, kLime, 8},
                                  {30, 16, kLime, 8},
                                  {30, 17, kWhite, 8}}}),
                         CaseName);

// A 2 x 1 picture, black then white.
const std::string kBlackWhitePng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAD0lEQVR42mNgYGD4"
    "//8/AAYBAv67yYXpAAAAAElFTkSuQmCC";
// 64 x 64 pixels alternately black and white.
const std::string kCheckerPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAIAAAAlC+aJAAAAV0lEQVR42u3RsQkAAAzDsPz/"
    "dEqP6FDQ4tmgtE3yt3l9vy"
    "VAgAABAgQIECBAgAABAgQIECBAgAABAgQIECBAgAABAgQIECBAgAABAgQIECBAgAABAgTOO/1C6VoDngCvAAAAAElFTkSuQmCC";

INSTANTIATE_TEST_SUITE_P(Image, FidelityTest,
                         testing::Values(
                             // Enlarged ten times: the two middle pixels mix black and white, the edges stay pure.
                             FidelityCase{"EnlargedSmoothly",
                                          Svg("20", "10",
                                              "<image width='20' height='10' preserveAspectRatio='none' href='" +
                                                  kBlackWhitePng + "'/>"),
                                          20,
                                          10,
                                          {{0, 5, RGB(0, 0, 0), 0},
                                           {9, 5, RGB(114, 114, 114), 8},
                                           {10, 5, RGB(139, 139, 139), 8},
                                           {19, 5, kWhite, 0}}},
                             FidelityCase{"PixelatedKeepsPixels",
                                          Svg("20", "10",
                                              "<image width='20' height='10' preserveAspectRatio='none' "
                                              "image-rendering='pixelated' href='" +
                                                  kBlackWhitePng + "'/>"),
                                          20,
                                          10,
                                          {{9, 5, RGB(0, 0, 0), 0}, {10, 5, kWhite, 0}}},
                             // Shrunk seven times, the checkerboard is an even grey, not a pattern of its samples.
                             FidelityCase{"ShrunkToItsMean",
                                          Svg("9", "9", "<image width='9' height='9' href='" + kCheckerPng + "'/>"),
                                          9,
                                          9,
                                          {{0, 1, RGB(128, 128, 128), 8},
                                           {2, 4, RGB(128, 128, 128), 8},
                                           {4, 7, RGB(128, 128, 128), 8},
                                           {6, 1, RGB(128, 128, 128), 8},
                                           {8, 4, RGB(128, 128, 128), 8}}}),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(
    SvgImage, FidelityTest,
    testing::Values(
        // A 2 x 2 drawing whose left half is lime, in base64 and percent-encoded.
        Square("Base64",
               "<image " + kFull +
                   "href='data:image/svg+xml;base64,PHN2ZyB4bWxucz0naHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmcnI"
                   "HdpZHRoPScyJyBoZWlnaHQ9JzInPjxyZWN0IHdpZHRoPScxJyBoZWlnaHQ9JzInIGZpbGw9JyMwMGZmMDAnLz48L3N2Zz4='/>",
               {{5, 10, kLime, 0}, {15, 10, kWhite, 0}}),
        Square("PercentEncoded",
               "<image " + kFull +
                   "href=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='2' height='2'%3E"
                   "%3Crect width='1' height='2' fill='%2300ff00'/%3E%3C/svg%3E\"/>",
               {{5, 10, kLime, 0}, {15, 10, kWhite, 0}})),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    DashStart, FidelityTest,
    testing::Values(
        // One short dash: on a circle it lies at 3 o'clock, running down (it was at 12 o'clock).
        Square("CircleStartsAtThreeOClock",
               "<circle cx='10' cy='10' r='8' fill='none' stroke='lime' stroke-width='2' stroke-dasharray='4 60'/>",
               {{18, 11, kLime, 48}, {10, 2, kWhite, 8}}),
        // On a rounded rectangle it lies on the top edge, right of the top left corner.
        Square("RoundedRectStartsOnTopEdge",
               "<rect x='2' y='2' width='16' height='16' rx='4' fill='none' stroke='lime' stroke-width='2' "
               "stroke-dasharray='4 100'/>",
               {{8, 2, kLime, 8}, {2, 8, kWhite, 8}})),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    StrokeUnits, FidelityTest,
    testing::Values(
        // 0.5em of a font size of 20 is 10 wide (it was 6, measured against a font size of 12).
        Square("EmOfTheElementsFontSize",
               "<g font-size='20'><line x1='0' y1='10' x2='20' y2='10' stroke='lime' stroke-width='0.5em'/></g>",
               {{10, 4, kWhite, 8}, {10, 5, kLime, 8}, {10, 14, kLime, 8}, {10, 15, kWhite, 8}})),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    TransformOrigin, FidelityTest,
    testing::Values(
        // scale(2) about 10 10 takes the 10 x 10 square to -10..10: the lower right stays white.
        Square("Length", "<rect width='10' height='10' fill='lime' transform='scale(2)' transform-origin='10 10'/>",
               {{5, 5, kLime, 0}, {15, 15, kWhite, 0}}),
        // Keywords, the vertical one first, are of the viewport: about its lower right corner the
        // square at 5..10 grows to 0..10.
        FidelityCase{"KeywordsOfTheViewport",
                     Svg("10", "10",
                         "<rect x='5' y='5' width='5' height='5' fill='lime' transform='scale(2)' "
                         "transform-origin='bottom right'/>"),
                     10,
                     10,
                     {{2, 2, kLime, 0}}},
        // A length after a vertical keyword is not valid: the origin stays 0 0.
        FidelityCase{"InvalidValueKeepsZero",
                     Svg("10", "10",
                         "<rect x='5' y='5' width='5' height='5' fill='lime' transform='scale(2)' "
                         "transform-origin='top 10'/>"),
                     10,
                     10,
                     {{2, 2, kWhite, 0}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    ContextPaint, FidelityTest,
    testing::Values(
        // A square marker filled with the stroke of its line (it was black).
        Square("MarkerTakesTheShapesStroke",
               "<marker id='m' markerWidth='6' markerHeight='6' refX='3' refY='3' markerUnits='userSpaceOnUse'>"
               "<rect width='6' height='6' fill='context-stroke'/></marker>"
               "<line x1='4' y1='10' x2='16' y2='10' stroke='lime' marker-start='url(#m)'/>",
               {{2, 8, kLime, 0}}),
        Square("UseCopyTakesTheUsesFill",
               "<defs><rect id='r' " + kFull + "fill='context-fill'/></defs><use href='#r' fill='lime'/>",
               {{10, 10, kLime, 0}}),
        // The <use>'s gradient is laid over the <use>'s box in its own user space, not in that of the
        // scaled square it copies: lime above the middle, blue below.
        Square("GradientInTheContextsSpace",
               "<linearGradient id='g' x2='0' y2='1'><stop offset='0.5' stop-color='lime'/>"
               "<stop offset='0.5' stop-color='blue'/></linearGradient><defs><rect id='r' width='10' height='10' "
               "fill='context-fill' transform='scale(2)'/></defs><use href='#r' fill='url(#g)'/>",
               {{10, 5, kLime, 0}, {10, 15, RGB(0, 0, 255), 0}})),
    CaseName);

INSTANTIATE_TEST_SUITE_P(CssColor, FidelityTest,
                         testing::Values(
                             // Components apart by spaces, alpha after a slash (both were black).
                             Square("SpaceSeparatedWithAlpha",
                                    "<rect width='10' height='20' fill='rgb(0 255 0)'/>"
                                    "<rect x='10' width='10' height='20' fill='rgb(0 255 0 / 50%)'/>",
                                    {{5, 10, kLime, 0}, {15, 10, RGB(127, 255, 127), 2}})),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(
    MarkerShorthand, FidelityTest,
    testing::Values(
        // From a style sheet it marks both ends of the upper line; as an attribute it is nothing.
        Square("FromStyleSheetNotAttribute",
               "<style>.a { marker: url(#m) }</style><marker id='m' markerWidth='6' markerHeight='6' refX='3' "
               "refY='3' markerUnits='userSpaceOnUse'><rect width='6' height='6' fill='lime'/></marker>"
               "<line class='a' x1='4' y1='5' x2='16' y2='5' stroke='black'/>"
               "<line x1='4' y1='15' x2='16' y2='15' stroke='black' marker='url(#m)'/>",
               {{2, 3, kLime, 0}, {18, 3, kLime, 0}, {2, 13, kWhite, 0}})),
    CaseName);

INSTANTIATE_TEST_SUITE_P(Inherit, FidelityTest,
                         testing::Values(
                             // opacity="inherit" takes the group's 0.5, and the group's own applies as well: a quarter.
                             Square("OpacityTakesTheParents",
                                    "<g opacity='0.5'><rect " + kFull + "fill='lime' opacity='inherit'/></g>",
                                    {{10, 10, RGB(191, 255, 191), 2}})),
                         CaseName);

// Filter primitives once drawn as no filter at all: the element came out as it was (red, or where it was).
const std::string kWhole = "filterUnits='userSpaceOnUse' x='0' y='0' width='20' height='20'";
const std::string kLimePng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNg+M8AAAICAQB7CYF4AAAAAElFTkSuQmCC";

INSTANTIATE_TEST_SUITE_P(
    FilterPrimitives, FidelityTest,
    testing::Values(
        // A flat surface lit from straight above takes the light's colour.
        Square("DiffuseLightingOfAFlatSurface",
               "<filter id='f' " + kWhole + " color-interpolation-filters='sRGB'><feDiffuseLighting "
               "lighting-color='lime'><feDistantLight elevation='90'/></feDiffuseLighting></filter><rect " + kFull +
                   kRed + " filter='url(#f)'/>",
               {{10, 10, kLime, 1}}),
        Square("SpecularLightingOfAFlatSurface",
               "<filter id='f' " + kWhole + " color-interpolation-filters='sRGB'><feSpecularLighting "
               "lighting-color='lime'><feDistantLight elevation='90'/></feSpecularLighting></filter><rect " + kFull +
                   kRed + " filter='url(#f)'/>",
               {{10, 10, kLime, 1}}),
        // A spot five above (5, 10) pointing down, with a cone of 20 degrees: (15, 10) lies outside it.
        Square("SpotLightLightsOnlyItsCone",
               "<filter id='f' " + kWhole + " color-interpolation-filters='sRGB'><feDiffuseLighting "
               "lighting-color='lime'><feSpotLight x='5' y='10' z='5' pointsAtX='5' pointsAtY='10' "
               "limitingConeAngle='20'/></feDiffuseLighting></filter><rect " + kFull + kRed + " filter='url(#f)'/>",
               {{5, 10, kLime, 2}, {15, 10, RGB(0, 0, 0), 0}}),
        // At frequency zero every octave of the reference noise is zero: fractal noise is grey at half alpha.
        Square("FractalNoiseAtFrequencyZero",
               "<filter id='f' " + kWhole + " color-interpolation-filters='sRGB'><feTurbulence type='fractalNoise' "
               "baseFrequency='0'/></filter><rect " + kFull + kRed + " filter='url(#f)'/>",
               {{10, 10, RGB(191, 191, 191), 2}}),
        // The kernel is turned round before it is laid on: a 1 at its right end moves pixels right.
        Square("ConvolutionTurnsItsKernelRound",
               "<filter id='f' " + kWhole + "><feConvolveMatrix order='9 1' kernelMatrix='0 0 0 0 0 0 0 0 1' "
               "edgeMode='none'/></filter><rect width='10' height='20' fill='lime' filter='url(#f)'/>",
               {{2, 10, kWhite, 0}, {12, 10, kLime, 0}}),
        // Red of 255 in the map moves each pixel to take the one four to its right; green of 128 about none.
        Square("DisplacementMapMovesPixels",
               "<filter id='f' " + kWhole + " color-interpolation-filters='sRGB'><feFlood "
               "flood-color='rgb(255,128,0)' result='m'/><feDisplacementMap in='SourceGraphic' in2='m' scale='8' "
               "xChannelSelector='R' yChannelSelector='G'/></filter><rect x='4' width='10' height='20' fill='lime' "
               "filter='url(#f)'/>",
               {{2, 10, kLime, 0}, {12, 10, kWhite, 0}}),
        Square("ImageOfAnElement",
               "<defs><rect id='r' " + kFull + "fill='lime'/></defs><filter id='f' x='0' y='0' width='1' "
               "height='1'><feImage href='#r'/></filter><rect " + kFull + kRed + " filter='url(#f)'/>",
               {{10, 10, kLime, 0}}),
        Square("ImageOfADataUrl",
               "<filter id='f' x='0' y='0' width='1' height='1'><feImage preserveAspectRatio='none' href='" +
                   kLimePng + "'/></filter><rect " + kFull + kRed + " filter='url(#f)'/>",
               {{10, 10, kLime, 0}})),
    CaseName);

// Faults real diagrams hit.
INSTANTIATE_TEST_SUITE_P(
    UnreadableDeclarations, FidelityTest,
    testing::Values(
        // A diagram export's colour function the library cannot read: the attribute applies (it was black).
        Square("StyleAttributeFallsBackToThePresentationAttribute",
               "<rect " + kFull + "fill='lime' style='fill: light-dark(#0f0, #000); stroke: none'/>",
               {{10, 10, kLime, 0}}),
        // In a style sheet, the rule of lower specificity applies instead.
        Square("StyleSheetFallsBackToTheEarlierRule",
               "<style>rect { fill: lime } #r { fill: var(--c) }</style><rect id='r' " + kFull + "/>",
               {{10, 10, kLime, 0}}),
        // A readable declaration still wins over the attribute.
        Square("ReadableDeclarationWins", "<rect " + kFull + "fill='red' style='fill: rgb(0, 255, 0)'/>",
               {{10, 10, kLime, 0}})),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    EllipseRadii, FidelityTest,
    testing::Values(
        // A missing, auto or negative radius takes the other one: a circle of radius 8 (none was drawn).
        Square("MissingRxIsAuto", "<ellipse cx='10' cy='10' ry='8' fill='lime'/>", {{3, 10, kLime, 0}}),
        Square("AutoRyIsAuto", "<ellipse cx='10' cy='10' rx='8' ry='auto' fill='lime'/>", {{10, 3, kLime, 0}}),
        Square("NegativeRyIsAuto", "<ellipse cx='10' cy='10' rx='8' ry='-1' fill='lime'/>", {{10, 3, kLime, 0}}),
        Square("NeitherRadiusDrawsNothing", "<ellipse cx='10' cy='10' rx='auto' fill='red'/>", {{10, 10, kWhite, 0}}),
        // Percentages of rx are of the width, of ry of the height: 40 % of 20 and 20 % of 40.
        FidelityCase{"PercentRadiiPerAxis", Svg("20", "40", "<ellipse cx='10' cy='20' rx='40%' ry='20%' fill='lime'/>"), 20, 40,
         {{3, 20, kLime, 0}, {10, 13, kLime, 0}, {10, 10, kWhite, 0}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    PercentSizedRoot, FidelityTest,
    testing::Values(
        // width and height of 100 % fill the box even when the fit only shrinks, in the viewBox's
        // aspect: a 10 x 5 viewBox in 40 x 40 is 40 x 20 (it was 10 x 5, in the corner).
        FidelityCase{"FillsTheBox",
                     "<svg xmlns='http://www.w3.org/2000/svg' width='100%' height='100%' viewBox='0 0 10 5'>"
                     "<rect width='10' height='5' fill='lime'/></svg>",
                     40, 40, {{38, 18, kLime, 0}}, false},
        // 50 % of the width is 20 pixels: the picture is 20 x 10.
        FidelityCase{"HalfTheWidth",
                     "<svg xmlns='http://www.w3.org/2000/svg' width='50%' viewBox='0 0 10 5'>"
                     "<rect width='10' height='5' fill='lime'/></svg>",
                     40, 40, {{18, 8, kLime, 0}}, false}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    StructureFaults, FidelityTest,
    testing::Values(
        // Illustrator 9 and 10 wrote styles and namespaces as entities (nothing was drawn).
        FidelityCase{"DoctypeEntities",
                     "<!DOCTYPE svg [<!ENTITY ns_svg 'http://www.w3.org/2000/svg'><!ENTITY st0 'fill:lime'>"
                     "<!ENTITY half \"<rect width='10' height='20' fill='lime'/>\">]>"
                     "<svg xmlns='&ns_svg;' width='20' height='20'><rect x='10' width='10' height='20' "
                     "style='&st0;'/>&half;</svg>",
                     20, 20, {{5, 10, kLime, 0}, {15, 10, kLime, 0}}},
        // Entities nested without end are not expanded: the drawing is read as it stands.
        FidelityCase{"EntitiesBeyondTheirBoundStayUnexpanded",
                     "<!DOCTYPE svg [<!ENTITY a '&b;'><!ENTITY b '&a;'>]>"
                     "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><rect width='20' height='20' "
                     "fill='lime'/><text>&a;</text></svg>",
                     20, 20, {{10, 10, kLime, 0}}},
        // White space inside url( #id ) is not part of the name (the gradient was not found).
        Square("UrlWithSpaces",
               "<linearGradient id='g'><stop stop-color='lime'/></linearGradient><rect " + kFull +
                   "fill='  url(  #g   )  '/>",
               {{10, 10, kLime, 0}}),
        // An image without width and height is as large as its picture (2 x 1 here), one with a width
        // alone as tall as its aspect gives (they filled the drawing).
        Square("ImageSizeIsItsPicturesWhenAuto",
               "<image x='4' y='4' href='" + kBlackWhitePng + "'/><image y='10' width='10' height='auto' href='" +
                   kBlackWhitePng + "'/>",
               {{4, 4, RGB(0, 0, 0), 0}, {4, 7, kWhite, 0}, {2, 12, RGB(0, 0, 0), 0}, {2, 17, kWhite, 0}}),
        // A length with more after its unit is none: the rect has no width (it was 44 mm wide).
        Square("InvalidLengthIsNone", "<rect " + kFull + "fill='lime'/><rect width='44mmx' height='20' fill='red'/>",
               {{10, 10, kLime, 0}})),
    CaseName);

// A 10 x 10 drawing drawn 15 x 15: a pattern 5 wide has tiles 7.5 pixels wide, one picture of 8
// pixels mapped onto each.
FidelityCase PatternAtOneAndAHalf(const char* name, const std::string& tileContent, std::vector<Probe> probes)
{
    return {name,
            "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'><pattern id='p' "
            "patternUnits='userSpaceOnUse' width='5' height='10'>" +
                tileContent + "</pattern><rect width='10' height='10' fill='url(#p)'/></svg>",
            15,
            15,
            std::move(probes)};
}

INSTANTIATE_TEST_SUITE_P(
    Pattern, FidelityTest,
    testing::Values(
        // Lime then white halves: the pixel across the border of two tiles is half of each (it was
        // the nearest pixel of the tile's picture, all lime).
        PatternAtOneAndAHalf("ScaledTileIsSampledBetweenItsPixels", "<rect width='2.5' height='10' fill='lime'/>",
                             {{7, 7, RGB(128, 255, 128), 12}, {1, 7, kLime, 0}, {5, 7, kWhite, 0}}),
        // A tile filled all over fills the shape (its drawing ended within the picture's last
        // pixel, and a strip of every tile came out pale).
        PatternAtOneAndAHalf("TileFillsItsPicture", "<rect width='5' height='10' fill='lime'/>",
                             {{6, 7, kLime, 8}, {7, 7, kLime, 8}, {14, 7, kLime, 8}})),
    CaseName);


INSTANTIATE_TEST_SUITE_P(
    PaintServersAndRootBackground, FidelityTest,
    testing::Values(
        // The last of the stops at one offset starts the colours after it (it went on from the
        // first: red fading into lime).
        Square("StopsAtOneOffsetGoOnFromTheLast",
               "<linearGradient id='g'><stop offset='0' stop-color='red'/><stop offset='0' stop-color='lime'/>"
               "<stop offset='1' stop-color='lime'/></linearGradient><rect " +
                   kFull + "fill='url(#g)'/>",
               {{5, 10, kLime, 0}, {15, 10, kLime, 0}}),
        // fr is the radius of the focal circle: inside it the first stop's colour (it started at a
        // point, so a quarter of the way out was half white).
        Square("RadialFocalRadius",
               "<radialGradient id='g' fr='0.3'><stop offset='0' stop-color='lime'/><stop offset='1' "
               "stop-color='white'/></radialGradient><rect " +
                   kFull + "fill='url(#g)'/>",
               {{10, 10, kLime, 0}, {14, 10, kLime, 0}}),
        // A focal circle larger than the end circle: the colours run inward from it, past the end
        // circle as the last stop (inside the end circle nothing was drawn).
        Square("RadialFocalCircleLargerThanItsEnd",
               "<radialGradient id='g' r='0.25' fr='0.5'><stop offset='0' stop-color='white'/><stop offset='1' "
               "stop-color='lime'/></radialGradient><rect " +
                   kFull + "fill='url(#g)'/>",
               {{10, 10, kLime, 2}, {12, 11, kLime, 2}, {0, 0, kWhite, 0}}),
        // The root's background-color lies under the whole picture, drawn and bare parts alike.
        FidelityCase{"RootBackgroundColor",
                     "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20' "
                     "style='background-color: lime'><rect width='10' height='20' fill='blue'/></svg>",
                     20, 20, {{5, 10, RGB(0, 0, 255), 0}, {15, 10, kLime, 0}}},
        // feImage draws a <use> that stands among definitions (it was never expanded there, so
        // nothing was drawn).
        Square("FeImageOfUseAmongDefinitions",
               "<defs><filter id='f' x='0' y='0' width='1' height='1'><feImage href='#u'/></filter>"
               "<rect id='r' " +
                   kFull + "fill='lime'/><use id='u' href='#r'/></defs><rect " + kFull + kRed +
                   " filter='url(#f)'/>",
               {{10, 10, kLime, 0}}),
        // feImage draws an SVG of a data: URL as vectors, fitted into its subregion (it read only
        // PNG and JPEG, and drew nothing).
        Square("FeImageOfSvgDataUrl",
               "<filter id='f' x='0' y='0' width='1' height='1'><feImage href=\"data:image/svg+xml,%3Csvg "
               "xmlns='http://www.w3.org/2000/svg' width='10' height='10'%3E%3Crect width='10' height='10' "
               "fill='lime'/%3E%3C/svg%3E\"/></filter><rect " +
                   kFull + kRed + " filter='url(#f)'/>",
               {{2, 2, kLime, 0}, {10, 10, kLime, 0}, {18, 18, kLime, 0}}),
        // A style sheet in another language than CSS is not read (its rule painted the rect red).
        Square("StyleSheetOfAnotherType",
               "<style type='text/x-template'>rect { fill: red }</style><rect " + kFull + "fill='lime'/>",
               {{10, 10, kLime, 0}}),
        // currentColor is the colour of the element painted, not of the one that gave the paint (the
        // group's red).
        Square("CurrentColorOfThePaintedElement",
               "<g fill='currentColor' color='red'><rect " + kFull + "color='lime'/></g>", {{10, 10, kLime, 0}}),
        // Text in the encoding its declaration names: the id written as windows-1251's byte for Zhe is the
        // one the reference names by its code point (read as UTF-8, the byte named nothing).
        FidelityCase{"DeclaredSingleByteEncoding",
                     "<?xml version='1.0' encoding='windows-1251'?><svg xmlns='http://www.w3.org/2000/svg' "
                     "width='20' height='20'><linearGradient id='\xC6'><stop stop-color='lime'/></linearGradient>"
                     "<rect " +
                         kFull + "fill='url(#&#x416;)'/></svg>",
                     20, 20, {{10, 10, kLime, 0}}}),
    CaseName);

constexpr COLORREF kBlue = RGB(0, 0, 255);

// Lime then blue halves of a tile 10 wide, as vertical stripes.
const std::string kStripes = "<rect width='5' height='10' fill='lime'/><rect x='5' width='5' height='10' fill='blue'/>";

INSTANTIATE_TEST_SUITE_P(
    PatternPlacementAndGradientRadius, FidelityTest,
    testing::Values(
        // A tile at its own size beginning 0.75 pixels in: the first pixel's centre lies in the tile
        // before, on its blue half (the offset was cut toward zero and the tile began at pixel 0).
        Square("TileAtItsOwnSizeTakesThePixelUnderEachCentre",
               "<pattern id='p' patternUnits='userSpaceOnUse' x='0.75' width='10' height='10'>" + kStripes +
                   "</pattern><rect " + kFull + "fill='url(#p)'/>",
               {{0, 5, kBlue, 0}, {5, 5, kLime, 0}, {6, 5, kBlue, 0}}),
        // Turned a quarter by the pattern and back by the shape, half a pixel aside: the pixel across
        // the stripes' border is half of each (the product of the turns was exact, so the tile was
        // copied, a hard edge half a pixel off).
        Square("TileTurnedAndTurnedBackIsSampledAtItsFraction",
               "<pattern id='p' patternUnits='userSpaceOnUse' width='10' height='10' "
               "patternTransform='matrix(0 1 -1 0 0 0)'>" +
                   kStripes +
                   "</pattern><rect x='-20' y='-1' width='20' height='22' fill='url(#p)' "
                   "transform='matrix(0 -1 1 0 0.5 0)'/>",
               {{3, 10, kLime, 0}, {5, 10, RGB(0, 128, 128), 8}, {8, 10, kBlue, 0}}),
        // A negative r is 0: the last stop's colour all over (it fell back to 50 %, red at the centre).
        Square("NegativeRadialRadiusPaintsTheLastStop",
               "<radialGradient id='g' r='-1'><stop offset='0' stop-color='red'/><stop offset='1' "
               "stop-color='lime'/></radialGradient><rect " +
                   kFull + "fill='url(#g)'/>",
               {{10, 10, kLime, 0}, {1, 1, kLime, 0}}),
        // currentColor in other cases of its letters, as a stop's colour and as a fill (both were
        // black), and inherited, where it is the colour of the element painted (it was the group's).
        Square("CurrentColorInAnyCase",
               "<linearGradient id='g' color='lime'><stop stop-color='currentcolor'/></linearGradient><rect "
               "width='10' height='20' fill='url(#g)'/><g color='lime'><rect x='10' width='10' height='10' "
               "fill='CURRENTCOLOR'/></g><g color='red' fill='CurrentColor'><rect x='10' y='10' width='10' "
               "height='10' color='lime'/></g>",
               {{5, 10, kLime, 0}, {15, 5, kLime, 0}, {15, 15, kLime, 0}}),
        // Paint servers that cannot paint the shape give way to the colour after their url(): a
        // pattern 0 wide, a gradient in the units of a straight line's box, a pattern inside its own
        // tile (each painted nothing).
        Square("PaintServerThatCannotPaintGivesWayToItsFallback",
               "<pattern id='z' width='0' height='1'><rect width='1' height='1' fill='red'/></pattern>"
               "<linearGradient id='g'><stop stop-color='red'/><stop offset='1' stop-color='red'/></linearGradient>"
               "<pattern id='s' patternUnits='userSpaceOnUse' width='20' height='20'><rect width='20' height='20' "
               "fill='url(#s) lime'/></pattern><rect width='20' height='6' fill='url(#z) lime'/>"
               "<line x1='0' y1='9' x2='20' y2='9' stroke='url(#g) lime' stroke-width='4'/>"
               "<rect y='14' width='20' height='6' fill='url(#s)'/>",
               {{10, 3, kLime, 0}, {10, 9, kLime, 0}, {10, 17, kLime, 0}})),
    CaseName);

// Structure: style sheets and the elements a reference may name.
INSTANTIATE_TEST_SUITE_P(
    StructureAndStyle, FidelityTest,
    testing::Values(
        // A style sheet's transform outranks the attribute (it was not read: the rect stayed at 5).
        Square("CssTransformOfAStyleSheet",
               "<style>#r { transform: translate(10px, 0) }</style><rect id='r' width='10' height='20' "
               "fill='lime' transform='translate(5 0)'/>",
               {{15, 10, kLime, 0}, {7, 10, kWhite, 0}}),
        // CSS functions, units and angles in a style attribute: 90deg turns the bar upright, 0.5in is 48px.
        FidelityCase{"CssTransformFunctionsAndUnits",
                     Svg("100", "100",
                         "<rect width='40' height='10' fill='lime' style='transform: translateX(0.5in) "
                         "rotate(90deg) scale(1, 2)'/>"),
                     100, 100, {{43, 30, kLime, 0}, {43, 2, kLime, 0}, {20, 5, kWhite, 0}}},
        // A CSS transform that does not read (no unit on a length) is dropped and the attribute applies.
        Square("UnreadableCssTransformIsDropped",
               "<rect width='10' height='20' fill='lime' transform='translate(10 0)' "
               "style='transform: translate(5, 0)'/>",
               {{15, 10, kLime, 0}, {5, 10, kWhite, 0}}),
        // An element inside one that is not SVG's is never drawn, but <use> may name it (the parser
        // dropped it with its foreign parent, so nothing was drawn).
        Square("UseOfAChildOfAForeignElement",
               "<random><rect id='r' width='10' height='20' fill='lime'/></random>"
               "<x:a xmlns:x='http://example.org/x'><rect width='20' height='20' fill='red'/></x:a>"
               "<use href='#r' x='10'/>",
               {{15, 10, kLime, 0}, {5, 10, kWhite, 0}}),
        // A gradient over the box of a vertical line (no width) gives way to the paint's fallback
        // colour, and without one nothing is drawn (the line was left out).
        Square("GradientOverABoxWithoutAreaFallsBack",
               "<linearGradient id='g'><stop stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>"
               "<line x1='10' y1='0' x2='10' y2='20' stroke='url(#g) lime' stroke-width='4'/>"
               "<line x1='0' y1='18' x2='20' y2='18' stroke='url(#g)' stroke-width='2'/>",
               {{10, 5, kLime, 0}, {4, 18, kWhite, 0}}),
        // A rule CSS cannot read is dropped alone, and so is a declaration (the rest of the sheet was lost).
        Square("StyleSheetGoesOnAfterARuleItCannotRead",
               "<style>rect::before { fill: red } rect { stroke: red; fill lime; fill: lime }</style>"
               "<rect " + kFull + "fill='red'/>",
               {{10, 10, kLime, 0}}),
        // :nth-child(), :nth-of-type() and :nth-last-child() pick by place among the siblings (the
        // style element is the first child; the rules were not read).
        FidelityCase{"NthChildSelectors",
                     Svg("40", "10",
                         "<style>rect { fill: red } rect:nth-child(2n+1) { fill: lime } rect:nth-of-type(1) { fill: lime }"
                         " rect:nth-last-child(2) { fill: blue }</style>"
                         "<rect width='10' height='10'/><rect x='10' width='10' height='10'/>"
                         "<rect x='20' width='10' height='10'/><rect x='30' width='10' height='10'/>"),
                     40, 10, {{5, 5, kLime, 0}, {15, 5, kLime, 0}, {25, 5, RGB(0, 0, 255), 0}, {35, 5, kLime, 0}}},
        // transform-box: fill-box takes the origin from the element's own box (it turned about the
        // drawing's centre).
        Square("TransformBoxFillBox",
               "<rect x='10' width='10' height='20' fill='lime' "
               "style='transform-box: fill-box; transform-origin: center; transform: scale(0.5)'/>",
               {{15, 10, kLime, 0}, {11, 10, kWhite, 0}, {15, 2, kWhite, 0}}),
        // Property names in any case, and an empty declaration in a style attribute (it ended the
        // attribute: the stroke was lost; FILL was not read).
        Square("CssPropertyNamesAndEmptyDeclarations",
               "<style>#r { FILL: lime }</style><rect id='r' width='10' height='20' fill='red'/>"
               "<rect x='10' width='10' height='20' fill='red' style='fill: white;; Stroke: lime; stroke-width: 20'/>",
               {{5, 10, kLime, 0}, {15, 10, kLime, 0}}),
        // A transform list with an error is no transform (the translation before the error was kept).
        Square("TransformListWithAnErrorIsIgnored",
               "<rect width='10' height='20' fill='lime' transform='translate(10 0) rotate(45deg)'/>",
               {{5, 10, kLime, 0}, {15, 10, kWhite, 0}}),
        // A nested svg whose viewBox has no width shows nothing (it was drawn as if it had no viewBox).
        Square("NestedSvgWithAnEmptyViewBoxShowsNothing",
               "<svg width='20' height='20' viewBox='0 0 0 10'><rect " + kFull + kRed + "/></svg>",
               {{10, 10, kWhite, 0}}),
        // !important in a style attribute outranks the style sheet's rules (the declaration was dropped).
        Square("ImportantInTheStyleAttribute",
               "<style>#r { fill: red }</style><rect id='r' " + kFull + "style='fill: lime !important'/>",
               {{10, 10, kLime, 0}})),
    CaseName);

} // namespace
