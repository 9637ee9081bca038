// Printing one page: the time and the peak memory of the whole job, for bands of several heights,
// each job in a fresh process of this program on a real printer (scripts/bench-print provides one).
#include "bench/sections.h"

#include "export/print_job.h"
#include "render/raster.h"
#include "render/source_file.h"

#include <windows.h>

#include <psapi.h>
#include <winspool.h>

#include <lunasvg.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Lister's margins as the stand-in host passes them: 10 mm.
constexpr PrintMargins kMargins = {100, 100, 100, 100};

// What the process holds: committed private memory and the address space in use (reserved or
// committed), from a walk over its regions; Wine reports neither through the process counters.
struct MemoryNow {
    uint64_t committed;
    uint64_t addressSpace;
};

MemoryNow MeasureMemory()
{
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    MemoryNow now = {0, 0};
    auto* address = static_cast<const char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region = {};
    while (address < system.lpMaximumApplicationAddress && VirtualQuery(address, &region, sizeof(region))) {
        if (region.State != MEM_FREE)
            now.addressSpace += region.RegionSize;
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            now.committed += region.RegionSize;
        address = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return now;
}

// The printer named in LUMETRA_BENCH_PRINTER, or the default one; empty when there is none.
std::wstring BenchPrinter()
{
    if (const wchar_t* named = _wgetenv(L"LUMETRA_BENCH_PRINTER"))
        return named;
    wchar_t name[256] = {};
    DWORD size = 256;
    return GetDefaultPrinterW(name, &size) ? name : L"";
}

} // namespace

int PrintChild(const std::wstring& path, const std::wstring& printer, int64_t bandBytes)
{
    // Wine lists its printers when the spooler is first asked; a device context comes after.
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, nullptr);
    if (!dc)
        return 1;
    const PageGeometry page = PageGeometryOf(dc);
    // One small render first: whatever lunasvg and GDI set up once is not the job's memory.
    int width = 0, height = 0;
    DisplayOptions enlarging;
    enlarging.allowEnlarge = true;
    if (HBITMAP warm = RenderToDisplayBitmap(path.c_str(), 64, 64, enlarging, &width, &height))
        DeleteObject(warm);
    PrintPlacement placement = {};
    if (std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(path.c_str()))
        placement = PlaceOnPage(document->width(), document->height(), PrintArea(page, kMargins));
    const PrintBandPlan plan = PlanPrintBands(placement.renderWidth, placement.renderHeight, bandBytes);

    const MemoryNow before = MeasureMemory();
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    const uint64_t workingSetBefore = counters.WorkingSetSize;
    std::atomic<bool> done{false};
    MemoryNow peak = before;
    std::thread sampler([&] {
        while (!done) {
            const MemoryNow now = MeasureMemory();
            peak.committed = std::max(peak.committed, now.committed);
            peak.addressSpace = std::max(peak.addressSpace, now.addressSpace);
            Sleep(2);
        }
    });
    const double start = Now();
    const bool printed = PrintDrawing(dc, path.c_str(), L"lumetra-bench", kMargins, bandBytes);
    const double seconds = Now() - start;
    done = true;
    sampler.join();
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    DeleteDC(dc);
    // Wine's peak working set is the kernel's high-water mark of resident memory, in this process.
    std::printf("print-child\t%d\t%d\t%d\t%d\t%d\t%d\t%.3f\t%llu\t%llu\t%llu\n", printed ? 1 : 0, page.dpiX,
                placement.renderWidth, placement.renderHeight, plan.count, plan.rows, seconds,
                static_cast<unsigned long long>(peak.committed - before.committed),
                static_cast<unsigned long long>(peak.addressSpace - before.addressSpace),
                static_cast<unsigned long long>(counters.PeakWorkingSetSize - workingSetBefore));
    std::fflush(stdout);
    return printed ? 0 : 1;
}

int RunPrint(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    const std::wstring printer = BenchPrinter();
    if (printer.empty()) {
        // The tests' prefixes have no printer; that is no failure of the program.
        Emit({"print", "skipped", "no printer"});
        return 1;
    }
    // MiB a band; the last is more than any page needs, so the page prints as one band.
    const int budgets[] = {4, 12, 48, 1024};
    int records = 0;
    for (const BenchFile& file : files) {
        for (int budget : budgets) {
            if (options.quick && budget != 12)
                continue;
            Progress("print: %s in bands of %d MiB", file.name.c_str(), budget);
            const std::string output = RunSelf(L"--print-child " + std::to_wstring(budget) + L" \"" + printer +
                                               L"\" \"" + file.path + L"\"");
            int printed = 0, dpi = 0, width = 0, height = 0, bands = 0, rows = 0;
            double seconds = 0;
            unsigned long long committed = 0, addressSpace = 0, workingSet = 0;
            if (std::sscanf(output.c_str(), "print-child %d %d %d %d %d %d %lf %llu %llu %llu", &printed, &dpi,
                            &width, &height, &bands, &rows, &seconds, &committed, &addressSpace, &workingSet) != 10)
                continue;
            Emit({"print", file.category, file.name, std::to_string(budget), std::to_string(printed),
                  std::to_string(dpi), std::to_string(width), std::to_string(height), std::to_string(bands),
                  std::to_string(rows), Fixed(seconds, 3), std::to_string(committed), std::to_string(addressSpace),
                  std::to_string(workingSet)});
            ++records;
        }
    }
    return records;
}
