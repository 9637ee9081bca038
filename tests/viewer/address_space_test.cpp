// Renders that cannot get their memory: a 32-bit host has 2 GB of address space, and the largest
// rendering (8192 x 8192) needs 448 MB of it, 256 MB in one piece. They fail without a trace.
#include "export/export_image.h"
#include "render/raster.h"

#include "viewer_fixture.h"

#include <vector>

namespace {

constexpr size_t kMiB = 1 << 20;

// Reserves address space until no block of at least minimum bytes is left, so that no allocation
// that large can be had while smaller ones still can; releases it at the end. The system places
// every reservation: Wine's WoW64 mode reports some of its own regions as free, and reserving one
// of those by address ends the process.
class AddressSpaceFill {
  public:
    explicit AddressSpaceFill(size_t minimum)
    {
        for (size_t size = size_t(1) << (sizeof(void*) * 8 - 2); size >= minimum; size /= 2)
            while (void* region = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
                regions_.push_back(region);
    }
    ~AddressSpaceFill()
    {
        for (void* region : regions_)
            VirtualFree(region, 0, MEM_RELEASE);
    }
    AddressSpaceFill(const AddressSpaceFill&) = delete;
    AddressSpaceFill& operator=(const AddressSpaceFill&) = delete;

  private:
    std::vector<void*> regions_;
};

bool CanAllocate(size_t bytes)
{
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (block)
        VirtualFree(block, 0, MEM_RELEASE);
    return block != nullptr;
}

class AddressSpaceTest : public ViewerFixture {};

TEST_F(AddressSpaceTest, RendersWithoutMemoryFailCleanly)
{
    if (sizeof(void*) != 4)
        GTEST_SKIP() << "only a 32-bit process can be run out of address space";
    const std::wstring path = dir_.Write(L"big.svg", Drawing(8192, 8192));
    std::wstring name = path;

    // The largest rendering there is succeeds while the address space is free.
    HBITMAP largest = ListGetPreviewBitmapW(&name[0], 8192, 8192, nullptr, 0);
    ASSERT_TRUE(largest) << "no 8192 x 8192 thumbnail";
    DeleteObject(largest);

    ASSERT_TRUE(Load(path));
    Resize(1024, 1024);
    ASSERT_EQ(State()->bitmapWidth, 1024);
    const std::wstring target = dir_.File(L"big.png");
    {
        AddressSpaceFill fill(32 * kMiB);
        ASSERT_FALSE(CanAllocate(32 * kMiB));
        ASSERT_TRUE(CanAllocate(kMiB));

        EXPECT_FALSE(ListGetPreviewBitmapW(&name[0], 8192, 8192, nullptr, 0));
        EXPECT_FALSE(ExportImage(path.c_str(), target.c_str(), 8192, 8192, false));
        EXPECT_FALSE(ExportImage(path.c_str(), target.c_str(), 8192, 8192, true));

        // Zoom steps render larger and larger until one cannot get its memory; from then on a step
        // comes back to the picture it had, at the zoom it had. The picture is the old one scaled
        // until the render fails; the host heard of the step at once, and of nothing more.
        int previousWidth = 0;
        for (int i = 0; i < 40 && State()->bitmapWidth != previousWidth; ++i) {
            previousWidth = State()->bitmapWidth;
            SendSettled(WM_KEYDOWN, VK_ADD, 0);
        }
        ASSERT_TRUE(State()->bitmap);
        EXPECT_GT(State()->bitmapWidth, 1024);
        EXPECT_LT(State()->bitmapWidth, 8192);
        TakeFits();
        const float zoom = State()->zoom;
        const int width = State()->bitmapWidth;
        const HBITMAP picture = State()->bitmap;
        SendMessageW(viewer_, WM_KEYDOWN, VK_ADD, 0);
        EXPECT_GT(State()->bitmapWidth, width) << "the step shows at once";
        Settle();
        EXPECT_EQ(State()->bitmap, picture);
        EXPECT_EQ(State()->bitmapWidth, width);
        EXPECT_EQ(State()->renderedWidth, width);
        EXPECT_EQ(State()->zoom, zoom);
        EXPECT_EQ(PixelAt(200, 150), RGB(255, 0, 0));
        EXPECT_EQ(TakeFits(), std::vector<int>{0});
    }
    // The export left nothing behind, and with the address space back everything works again.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir_.path() + L"\\*.png").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a file was left: " << Narrow(found.cFileName);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    const int width = State()->bitmapWidth;
    SendSettled(WM_KEYDOWN, VK_ADD, 0);
    EXPECT_GT(State()->bitmapWidth, width);
    EXPECT_EQ(State()->renderedWidth, State()->bitmapWidth);
    EXPECT_TRUE(ExportImage(path.c_str(), target.c_str(), 8192, 8192, false));
}

} // namespace
