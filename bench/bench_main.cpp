// lumetra-bench: how fast the plugin's own code is, against lunasvg alone and against memcpy.
//
//   lumetra-bench [--quick] [--only <section>] <folder or file>
//
// Sections: paths, compositor, zoom, burst, ui, parallel, throughput, system, filters, peak, copy, print, anim,
// stack.
// Records go to standard output, one tab-separated line each, first field the record kind; scripts/bench
// turns them into tables (scripts/bench-print runs the print section on a printer).
// --quick runs every section once on tiny sizes, to prove the program still works.
// Exit codes: 0 every section wrote records, 1 some section wrote none, 2 bad usage.
#include "bench/sections.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: lumetra-bench [--quick] [--only <section>] <folder or file>\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"--peak-child") == 0)
        return PeakMemoryChild(argv[3], std::wcstol(argv[2], nullptr, 10));
    if (argc == 5 && std::wcscmp(argv[1], L"--print-child") == 0)
        return PrintChild(argv[4], argv[3], int64_t(std::wcstol(argv[2], nullptr, 10)) << 20);

    BenchOptions options;
    std::wstring only;
    std::wstring root;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--quick") == 0)
            options.quick = true;
        else if (std::wcscmp(argv[i], L"--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (root.empty() && argv[i][0] != L'-')
            root = argv[i];
        else
            return Usage();
    }
    if (root.empty())
        return Usage();
    if (options.quick) {
        options.minReps = 1;
        options.maxReps = 1;
    }

    const std::vector<BenchFile> files = ListBenchFiles(root);
    if (files.empty()) {
        std::fprintf(stderr, "lumetra-bench: no SVG files under %ls\n", root.c_str());
        return 2;
    }
    Emit({"files", std::to_string(files.size()), options.quick ? "quick" : "full"});

    struct Section {
        const wchar_t* name;
        int (*run)(const std::vector<BenchFile>&, const BenchOptions&);
    } sections[] = {
        {L"paths", RunRenderPaths},     {L"compositor", RunCompositor}, {L"zoom", RunZoom},
        {L"burst", RunBurst},           {L"ui", RunUiThread},           {L"parallel", RunParallel},
        {L"throughput", RunThroughput},
        {L"system", RunSystemCalls},    {L"filters", RunFilters},       {L"peak", RunPeakMemory},
        {L"copy", RunCopy},             {L"print", RunPrint},         {L"stack", RunStackPlacement},
        {L"anim", RunAnimation},
    };
    int status = 0;
    for (const Section& section : sections) {
        if (!only.empty() && only != section.name)
            continue;
        if (section.run(files, options) == 0) {
            std::fprintf(stderr, "lumetra-bench: section %ls wrote no records\n", section.name);
            status = 1;
        }
    }
    return status;
}
