// Where a printed drawing goes on the page and how its rows are cut into bands.
#include "export/print_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A4 at 600 dpi as a PostScript printer reports it, reaching the whole sheet, and a laser printer's
// sheet at 300 dpi with a quarter inch it cannot reach on every side.
constexpr PageGeometry kA4At600 = {600, 600, 4961, 7016, 0, 0, 4961, 7016};
constexpr PageGeometry kLetterAt300 = {300, 300, 2550, 3300, 75, 75, 2400, 3150};

struct AreaCase {
    const char* name;
    PageGeometry page;
    PrintMargins margins;
    PrintRect area;
};

class PrintAreaTest : public testing::TestWithParam<AreaCase> {};

TEST_P(PrintAreaTest, LeavesTheMarginsWithinThePrintablePart)
{
    const AreaCase& c = GetParam();
    const PrintRect area = PrintArea(c.page, c.margins);
    EXPECT_EQ(area.left, c.area.left);
    EXPECT_EQ(area.top, c.area.top);
    EXPECT_EQ(area.width, c.area.width);
    EXPECT_EQ(area.height, c.area.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintAreaTest,
    testing::Values(
        // 10 mm is 236.2 pixels at 600 dpi, 15 mm 354.3, 20 mm 472.4.
        AreaCase{"A4_NoMargins", kA4At600, {0, 0, 0, 0}, {0, 0, 4961, 7016}},
        AreaCase{"A4_10mm", kA4At600, {100, 100, 100, 100}, {236, 236, 4961 - 472, 7016 - 472}},
        AreaCase{"A4_Uneven", kA4At600, {100, 150, 200, 0}, {236, 354, 4961 - 236 - 472, 7016 - 354}},
        // Margins are measured from the sheet's edge: within the unreachable quarter inch they change
        // nothing, beyond it they cut into the printable part.
        AreaCase{"Letter_5mmInsideUnreachable", kLetterAt300, {50, 50, 50, 50}, {0, 0, 2400, 3150}},
        AreaCase{"Letter_20mm", kLetterAt300, {200, 200, 200, 200}, {236 - 75, 236 - 75, 2550 - 472, 3300 - 472}},
        AreaCase{"Letter_LeftOnly", kLetterAt300, {200, 0, 0, 0}, {236 - 75, 0, 2475 - 236, 3150}},
        // A margin below zero counts as none.
        AreaCase{"NegativeMargins", kA4At600, {-100, -1, 100, 0}, {0, 0, 4961 - 236, 7016}},
        // Margins that leave nothing are ignored, however large.
        AreaCase{"MarginsCrossing", kA4At600, {1500, 100, 1500, 100}, {0, 0, 4961, 7016}},
        AreaCase{"HugeMargins", kA4At600, {2147483647, 2147483647, 2147483647, 2147483647}, {0, 0, 4961, 7016}},
        // A device without a sheet (a screen or a bitmap) is all printable; no resolution, no margins.
        AreaCase{"NoSheet", {96, 96, 0, 0, 0, 0, 800, 600}, {100, 100, 100, 100}, {38, 38, 800 - 76, 600 - 76}},
        AreaCase{"NoResolution", {0, 0, 0, 0, 0, 0, 800, 600}, {100, 100, 100, 100}, {0, 0, 800, 600}},
        // Nothing printable, nothing to print on.
        AreaCase{"NothingPrintable", {600, 600, 4961, 7016, 0, 0, 0, 7016}, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* name;
    float drawingWidth, drawingHeight;
    PrintRect area;
    PrintRect target;
    int renderWidth, renderHeight;
};

class PlaceOnPageTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnPageTest, FitsCentresAndKeepsTheRenderWithinItsLimit)
{
    const PlaceCase& c = GetParam();
    const PrintPlacement placement = PlaceOnPage(c.drawingWidth, c.drawingHeight, c.area);
    EXPECT_EQ(placement.target.left, c.target.left);
    EXPECT_EQ(placement.target.top, c.target.top);
    EXPECT_EQ(placement.target.width, c.target.width);
    EXPECT_EQ(placement.target.height, c.target.height);
    EXPECT_EQ(placement.renderWidth, c.renderWidth);
    EXPECT_EQ(placement.renderHeight, c.renderHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceOnPageTest,
    testing::Values(
        // A small landscape drawing is enlarged to the area's width and centred vertically.
        PlaceCase{"Landscape", 200, 100, {236, 236, 4489, 6544}, {236, 236 + 2149, 4489, 2245}, 4489, 2245},
        // A tall one takes the area's height and is centred across.
        PlaceCase{"Portrait", 100, 400, {236, 236, 4489, 6544}, {236 + 1426, 236, 1636, 6544}, 1636, 6544},
        // A huge one is shrunk the same way.
        PlaceCase{"Huge", 1e6f, 1e6f, {0, 0, 4961, 7016}, {0, (7016 - 4961) / 2, 4961, 4961}, 4961, 4961},
        // Exactly the area's proportions fill it.
        PlaceCase{"SameProportions", 4961, 7016, {0, 0, 4961, 7016}, {0, 0, 4961, 7016}, 4961, 7016},
        // A hairline keeps one pixel.
        PlaceCase{"Hairline", 1e5f, 1, {0, 0, 4961, 7016}, {0, 3507, 4961, 1}, 4961, 1},
        // Beyond the renderer's 8192 pixels a side (A3 at 1200 dpi), the picture is rendered smaller
        // by one factor and stretched onto the whole target.
        PlaceCase{"BeyondRenderLimit", 297, 420, {0, 0, 14031, 19843}, {0, 0, 14031, 19842}, 5792, 8192},
        // Nothing to place.
        PlaceCase{"NoUsableSize", 0, 100, {0, 0, 4961, 7016}, {0, 0, 0, 0}, 0, 0},
        PlaceCase{"NaN", NAN, 100, {0, 0, 4961, 7016}, {0, 0, 0, 0}, 0, 0},
        PlaceCase{"EmptyArea", 100, 100, {0, 0, 0, 7016}, {0, 0, 0, 0}, 0, 0}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(PlanPrintBandsTest, KeepsEachBandWithinTheBudget)
{
    // A 600-dpi A4 page, 4961 pixels wide: 4 bytes a pixel rendered, 14884 bytes a 24-bit row.
    EXPECT_EQ(PrintRowBytes(4961), 4961 * 4 + 14884);
    const PrintBandPlan a4 = PlanPrintBands(4961, 7016, 12 << 20);
    EXPECT_EQ(a4.rows, (12 << 20) / (4961 * 4 + 14884));
    EXPECT_EQ(a4.count, (7016 + a4.rows - 1) / a4.rows);
    EXPECT_LE(a4.rows * PrintRowBytes(4961), 12 << 20);

    // A budget beyond the picture takes it in one band; one below a row still gets a row a band.
    const PrintBandPlan whole = PlanPrintBands(100, 50, int64_t(1) << 40);
    EXPECT_EQ(whole.count, 1);
    EXPECT_EQ(whole.rows, 50);
    const PrintBandPlan thin = PlanPrintBands(100, 50, 1);
    EXPECT_EQ(thin.count, 50);
    EXPECT_EQ(thin.rows, 1);
    EXPECT_EQ(PlanPrintBands(100, 0, 1 << 20).count, 0);
}

TEST(BandDeviceRowsTest, BandsMeetWithoutGapOrOverlap)
{
    // One to one: a band's rows land on as many device rows, moved to the target.
    const PrintRect same = {10, 100, 300, 70};
    EXPECT_EQ(BandDeviceRows(0, 25, 70, same).top, 100);
    EXPECT_EQ(BandDeviceRows(0, 25, 70, same).bottom, 125);
    EXPECT_EQ(BandDeviceRows(50, 70, 70, same).bottom, 170);

    // Stretched by 7/3: every device row of the target is covered once, in order.
    const PrintRect stretched = {0, 5, 700, 700};
    int expectedTop = 5;
    for (int first = 0; first < 300; first += 7) {
        const DeviceRows rows = BandDeviceRows(first, std::min(first + 7, 300), 300, stretched);
        EXPECT_EQ(rows.top, expectedTop);
        EXPECT_GE(rows.bottom, rows.top);
        expectedTop = rows.bottom;
    }
    EXPECT_EQ(expectedTop, 705);
}

} // namespace
