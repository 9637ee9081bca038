// The system calls under the file read and the DIB creation, one by one, and the first touch of fresh
// memory: the parts of our time that no code of ours can shorten.
#include "bench/sections.h"

#include "render/composite.h"
#include "render/raster.h"

#include <windows.h>

#include <cstring>
#include <memory>

namespace {

enum Call { kOpen, kSize, kRead, kClose, kGetDc, kCreateDib, kReleaseDc, kFirstTouch, kSecondTouch, kCallCount };
const char* const kCallNames[kCallCount] = {"CreateFileW",      "GetFileSizeEx", "ReadFile",    "CloseHandle", "GetDC",
                                            "CreateDIBSection", "ReleaseDC",     "first write", "second write"};

// One file read and one DIB section as the rasterizer makes them, with the clock read between the calls.
bool TimeCalls(const BenchFile& file, int side, double* seconds)
{
    double mark[kCallCount + 1];
    mark[0] = Now();
    HANDLE handle = CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    mark[1] = Now();
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    GetFileSizeEx(handle, &size);
    mark[2] = Now();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(size.QuadPart) + 1]);
    DWORD read = 0;
    ReadFile(handle, buffer.get(), static_cast<DWORD>(size.QuadPart), &read, nullptr);
    mark[3] = Now();
    CloseHandle(handle);
    mark[4] = Now();

    const BITMAPINFO info = DisplayBitmapInfo(side, side);
    HDC screen = GetDC(nullptr);
    mark[5] = Now();
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    mark[6] = Now();
    ReleaseDC(nullptr, screen);
    mark[7] = Now();
    if (!bitmap)
        return false;
    // What the compositor pays on top of its arithmetic: the first write faults every page in.
    const size_t bytes = DisplayRowStride(side) * side;
    std::memset(bits, 1, bytes);
    mark[8] = Now();
    std::memset(bits, 2, bytes);
    mark[9] = Now();
    DeleteObject(bitmap);
    for (int i = 0; i < kCallCount; ++i)
        seconds[i] = mark[i + 1] - mark[i];
    return true;
}

} // namespace

int RunSystemCalls(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    const std::vector<BenchFile> icons = FilesOf(files, {"icons"});
    const BenchFile& file = icons[icons.size() / 2];
    const int runs = options.quick ? 1 : 51;
    int records = 0;
    for (int side : {96, 256, 1080}) {
        std::vector<double> samples[kCallCount];
        for (int run = 0; run < runs; ++run) {
            double seconds[kCallCount];
            if (!TimeCalls(file, side, seconds))
                return records;
            for (int i = 0; i < kCallCount; ++i)
                samples[i].push_back(seconds[i]);
        }
        for (int i = 0; i < kCallCount; ++i)
            Emit({"system", file.name, std::to_string(side), kCallNames[i], Fixed(Median(samples[i]) * 1e6, 1)});
        ++records;
    }
    return records;
}
