// Helpers shared by the tests: temporary folders, fixture paths, and reading display bitmaps.
#include "support/test_support.h"

#include "render/raster.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <psapi.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

// Turns each forward slash into a backslash, so C:/build/fixtures joined with "/a.svg" becomes
// C:\build\fixtures\a.svg.
std::wstring Backslashes(std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

} // namespace

TempDir::TempDir()
{
    // Shared by every TempDir of the process and joined with its id; when CreateDirectoryW fails,
    // for instance on a leftover folder of that name, the next number is tried.
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    for (;;) {
        path_ = std::wstring(base) + L"lumetra-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter++);
        if (CreateDirectoryW(path_.c_str(), nullptr))
            break;
    }
}

TempDir::~TempDir()
{
    // Clears one level only: files are deleted and subfolders removed, which RemoveDirectoryW does
    // only when they are empty; the folder itself goes last.
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring full = File(name);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(full.c_str());
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(path_.c_str());
}

std::wstring TempDir::Write(const std::wstring& name, const std::string& bytes) const
{
    const std::wstring full = File(name);
    HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    return full;
}

std::wstring FixturePath(const std::wstring& name)
{
    return Backslashes(Widen(LUMETRA_FIXTURES_DIR) + L"/" + name);
}

std::wstring PluginPath()
{
    return Backslashes(Widen(LUMETRA_PLUGIN_PATH));
}

std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    // A missing or unreadable file gives an empty string; otherwise 64 KiB chunks are appended
    // until ReadFile reports zero bytes, the end of the file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

uint32_t DibView::Pixel(int x, int y) const
{
    // Three bytes per pixel in B, G, R order, rows rowBytes apart; RGB puts them back, so bytes
    // 0x10, 0x20, 0x30 give 0x00102030.
    const uint8_t* p = bits + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3;
    return RGB(p[2], p[1], p[0]);
}

bool ViewDib(HBITMAP bitmap, DibView* view)
{
    DIBSECTION section = {};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; other bitmaps report a smaller
    // size and are refused. A negative height marks top-down rows, so only its magnitude is kept.
    if (GetObjectW(bitmap, sizeof(section), &section) != sizeof(section))
        return false;
    view->width = section.dsBmih.biWidth;
    view->height = std::abs(static_cast<int>(section.dsBmih.biHeight));
    view->bitCount = section.dsBmih.biBitCount;
    view->rowBytes = section.dsBm.bmWidthBytes;
    view->bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    return view->bits != nullptr;
}

std::string Svg(const std::string& width, const std::string& height, const std::string& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height + "\">" + body +
           "</svg>";
}

namespace {

// Live GDI objects. Where the system does not count them, they are what is missing from the
// process's GDI handle table: the table's capacity less the brushes that can still be made.
long LiveGdiObjects()
{
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted != 0)
        return static_cast<long>(counted);
    // Fills the table with brushes until creation fails or 200000 are made, then frees them. The
    // first call's count becomes the capacity, so it returns 0 and later calls return growth since
    // then: 65000 brushes first and 64990 later give 10.
    static long capacity = 0;
    std::vector<HBRUSH> brushes;
    brushes.reserve(70000);
    for (;;) {
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(brushes.size() & 0xFFFFFF));
        if (!brush || brushes.size() >= 200000)
            break;
        brushes.push_back(brush);
    }
    for (HBRUSH brush : brushes)
        DeleteObject(brush);
    // The first measurement fixes the table's size: objects alive then count as its baseline.
    if (capacity == 0)
        capacity = static_cast<long>(brushes.size());
    return capacity - static_cast<long>(brushes.size());
}

// Open kernel handles: handle values are small multiples of four, and only open ones have
// handle information.
long OpenHandles()
{
    // Where no count comes back, every value from 4 to 65532 in steps of four is probed, so at
    // most 16383 handles can be counted.
    DWORD counted = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &counted) && counted != 0)
        return static_cast<long>(counted);
    long open = 0;
    for (ULONG_PTR value = 4; value < (1u << 16); value += 4) {
        DWORD flags = 0;
        open += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    }
    return open;
}

} // namespace

ProcessResources MeasureProcessResources()
{
    ProcessResources resources;
    resources.gdiObjects = LiveGdiObjects();
    resources.handles = OpenHandles();
    // Read last: the brushes made above take memory of their own, which later rounds reuse.
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    resources.committed = static_cast<double>(counters.PagefileUsage);
    return resources;
}

std::string GzipOf(const std::string& bytes, int level)
{
    z_stream z = {};
    // windowBits 15 + 16 asks for the gzip header and trailer around a 32 KiB window; memLevel 8
    // is zlib's default.
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound plus a margin lets one Z_FINISH call finish the stream; if it does not, or
    // setup fails, the result is empty.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    const bool finished = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(finished ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

namespace {

// Made on the heap by the constructor and deleted by the thread when it ends; the handles stay the
// holder's to close.
struct HolderEvents {
    HANDLE opened;
    HANDLE release;
};

DWORD WINAPI HoldClipboard(void* parameter)
{
    auto* events = static_cast<HolderEvents*>(parameter);
    // A message-only window owns the clipboard; opened is signalled even when opening failed, so
    // the constructor does not wait out its timeout.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const bool open = window && OpenClipboard(window);
    SetEvent(events->opened);
    WaitForSingleObject(events->release, INFINITE);
    if (open)
        CloseClipboard();
    if (window)
        DestroyWindow(window);
    delete events;
    return 0;
}

} // namespace

ClipboardHolder::ClipboardHolder()
{
    // Both manual-reset and unsignalled; the constructor waits at most 5 seconds for the thread's
    // report.
    opened_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, HoldClipboard, new HolderEvents{opened_, release_}, 0, nullptr);
    WaitForSingleObject(opened_, 5000);
}

ClipboardHolder::~ClipboardHolder()
{
    // release must be set before the wait: the thread blocks on it forever, so the wait for the
    // thread would never return otherwise.
    SetEvent(release_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(opened_);
    CloseHandle(release_);
}

namespace {

struct ThumbnailJob {
    const std::wstring* path;
    int box;
    HBITMAP bitmap;
};

DWORD WINAPI RunThumbnailJob(void* parameter)
{
    auto* job = static_cast<ThumbnailJob*>(parameter);
    DisplayOptions options;
    options.allowEnlarge = true;
    int width = 0, height = 0;
    job->bitmap = RenderToDisplayBitmap(job->path->c_str(), job->box, job->box, options, &width, &height);
    // An exit code of 7 tells the caller this function returned; a thread ended any other way
    // reports something else.
    return 7;
}

} // namespace

HBITMAP ThumbnailOn1MbThread(const std::wstring& path, int box)
{
    ThumbnailJob job = {&path, box, nullptr};
    // STACK_SIZE_PARAM_IS_A_RESERVATION makes 1 << 20, 1 MB, the reserved stack; job lives on this
    // stack and stays valid because the wait ends only with the thread.
    HANDLE thread = CreateThread(nullptr, 1 << 20, RunThumbnailJob, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 7u) << "the thumbnail thread did not return";
    return job.bitmap;
}
