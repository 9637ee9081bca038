// What every benchmark section shares: options, the file list, the clock, medians, and the output lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/utf8.h"

struct BenchOptions {
    // A few iterations on tiny sizes: keeps the program working in CI, measures nothing.
    bool quick = false;
    int minReps = 3;
    int maxReps = 11;
    // Rough wall time one measured pair (ours and the floor) may take, all rounds together.
    double budgetSeconds = 0.5;
};

struct BenchFile {
    std::wstring path;    // as Windows programs spell it
    std::string name;     // relative to the folder, '/'-separated
    std::string category; // first folder below the root, "." for files at the root
    uint64_t bytes = 0;
};

// Every .svg and .svgz file under the folder (or the one file named), sorted by name.
std::vector<BenchFile> ListBenchFiles(const std::wstring& root);

// The files of one category; all of them when the folder has no such category.
std::vector<BenchFile> FilesOf(const std::vector<BenchFile>& files, const std::vector<std::string>& categories);

// Seconds from an arbitrary origin, at the resolution of the performance counter.
double Now();

double Median(std::vector<double> values);

// Runs every measurement once to warm caches and estimate its cost, then round after round, each
// measurement once per round, so that a slow spell of the shared machine hits all of them alike.
// Each measurement returns the seconds it wants counted. Returns each one's median.
std::vector<double> MeasureInterleaved(const std::vector<std::function<double()>>& measurements,
                                       const BenchOptions& options, int* rounds);

// One tab-separated line on standard output: the record kind, then its fields.
void Emit(const std::vector<std::string>& fields);
std::string Fixed(double value, int decimals);

// Progress on standard error, for the person waiting.
void Progress(const char* format, ...);

// Runs this program again with the arguments and returns what it printed, or nothing on failure.
std::string RunSelf(const std::wstring& arguments);
