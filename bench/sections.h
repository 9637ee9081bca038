// The benchmark's sections; each writes its records to standard output and returns how many it wrote.
#pragma once

#include "bench/bench_support.h"

#include <vector>

// The thumbnail path at 96x96 and 256x256 and the viewer path at 1920x1080 fit, each against the same
// work in lunasvg alone, with the time of every step of ours beside them.
int RunRenderPaths(const std::vector<BenchFile>& files, const BenchOptions& options);

// The compositor alone against memcpy of the same source bytes, on real renders and on random alpha.
int RunCompositor(const std::vector<BenchFile>& files, const BenchOptions& options);

// One zoom step in a 1920x1080 viewer window, per file, until its picture is there.
int RunZoom(const std::vector<BenchFile>& files, const BenchOptions& options);

// The longest call into the plugin on the window thread, and the time until the picture, per large
// file through open, a zoom step, a burst, resize steps and fit at 1920x1080 and at the size cap,
// and a close requested while a render at the cap runs.
int RunUiThread(const std::vector<BenchFile>& files, const BenchOptions& options);

// Fifteen wheel notches posted at once to an 1800x1000 viewer window, per large file: the renders
// they caused and the wall time until the window had repainted.
int RunBurst(const std::vector<BenchFile>& files, const BenchOptions& options);

// Every file at the viewer's size rendered whole and in bands of odd heights (the pictures must be
// the same bytes), and the large ones timed on one thread and in bands on all, at the viewer's size
// and at the cap, with what 4 and 8 threads would give from the bands' own times.
int RunParallel(const std::vector<BenchFile>& files, const BenchOptions& options);

// Thumbnails per second through the export the file manager calls, on one and on two threads.
int RunThroughput(const std::vector<BenchFile>& files, const BenchOptions& options);

// A thumbnail of the median icon on a 1 MB thread with its parse and render on that thread, on a
// fresh large-stack thread, or on one long-lived large-stack thread; and the check for room alone.
int RunStackPlacement(const std::vector<BenchFile>& files, const BenchOptions& options);

// Copying a rendering to the clipboard at 1920x1080 and 8192x8192: the whole copy, and its render
// and PNG encoding alone.
int RunCopy(const std::vector<BenchFile>& files, const BenchOptions& options);

// Animated drawings at the viewer's size: frame times (median and 95th percentile of 60 frames), and a
// viewer window playing each for 5 s: the frames it asked for and dropped, and the process's CPU share.
int RunAnimation(const std::vector<BenchFile>& files, const BenchOptions& options);

// The system calls under the file read and the DIB creation, and the first write into a new DIB.
int RunSystemCalls(const std::vector<BenchFile>& files, const BenchOptions& options);

// Drawings with a filter over 1920x1080 against the same drawings without it.
int RunFilters(const std::vector<BenchFile>& files, const BenchOptions& options);

// Peak memory of one render at the size cap, measured in a fresh process of this program.
int RunPeakMemory(const std::vector<BenchFile>& files, const BenchOptions& options);

// The child's side of RunPeakMemory: renders the file into the box and prints its record.
int PeakMemoryChild(const std::wstring& path, int box);

// One page printed on the default printer (or LUMETRA_BENCH_PRINTER) per file, in bands of 4, 12 and
// 48 MiB and whole: time, peak committed memory, address space and working set, each job in a fresh
// process of this program. Without a printer it writes one record saying so.
int RunPrint(const std::vector<BenchFile>& files, const BenchOptions& options);

// The child's side of RunPrint: prints the file on the printer in bands of bandBytes and prints its record.
int PrintChild(const std::wstring& path, const std::wstring& printer, int64_t bandBytes);
