// What every benchmark section shares: options, the file list, the clock, medians, and the output lines.
#include "bench/bench_support.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwctype>

namespace {

// Compares the text after the last dot, lowercased, so "a.SVGZ" matches, while "a.svg.bak" and a
// name without a dot do not.
bool IsSvgName(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring extension = name.substr(dot + 1);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension == L"svg" || extension == L"svgz";
}

// Depth first: relative grows as '/'-joined folder names. A folder that cannot be listed is
// skipped without a word.
void Walk(const std::wstring& folder, const std::string& relative, std::vector<BenchFile>* files)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = entry.cFileName;
        // The search lists "." and ".." too; following them would recurse without end.
        if (name == L"." || name == L"..")
            continue;
        const std::string child = relative.empty() ? Narrow(name) : relative + "/" + Narrow(name);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Walk(folder + L"\\" + name, child, files);
        } else if (IsSvgName(name)) {
            BenchFile file;
            file.path = folder + L"\\" + name;
            file.name = child;
            const size_t slash = child.find('/');
            // "large/city.svg" gives "large"; "city.svg" at the root gives ".".
            file.category = slash == std::string::npos ? "." : child.substr(0, slash);
            file.bytes = (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
            files->push_back(file);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

} // namespace

// A root that does not exist gives an empty list, which wmain reports and exits with 2.
std::vector<BenchFile> ListBenchFiles(const std::wstring& root)
{
    std::vector<BenchFile> files;
    const DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return files;
    // A single file: its name is the last component after either kind of slash.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExW(root.c_str(), GetFileExInfoStandard, &data);
        const size_t slash = root.find_last_of(L"\\/");
        BenchFile file;
        file.path = root;
        file.name = Narrow(slash == std::wstring::npos ? root : root.substr(slash + 1));
        file.category = ".";
        file.bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        files.push_back(file);
        return files;
    }
    Walk(root, "", &files);
    // Sorted by relative name, so each category's files come in one run.
    std::sort(files.begin(), files.end(), [](const BenchFile& a, const BenchFile& b) { return a.name < b.name; });
    return files;
}

std::vector<BenchFile> FilesOf(const std::vector<BenchFile>& files, const std::vector<std::string>& categories)
{
    std::vector<BenchFile> chosen;
    for (const BenchFile& file : files)
        if (std::find(categories.begin(), categories.end(), file.category) != categories.end())
            chosen.push_back(file);
    // Falling back to every file lets a flat folder still feed sections that ask for a category.
    return chosen.empty() ? files : chosen;
}

double Now()
{
    // The counter's frequency is read once, on the first call.
    static const double period = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return 1.0 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * period;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: {1, 2, 3, 4} gives 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<double> MeasureInterleaved(const std::vector<std::function<double()>>& measurements,
                                       const BenchOptions& options, int* rounds)
{
    // The warm-up results are thrown away; their sum estimates one round's cost.
    double warm = 0.0;
    for (const auto& measure : measurements)
        warm += measure();
    int reps = options.minReps;
    // Rounds fill the budget, then are clamped: with 0.5 s and a 0.02 s round, 25 becomes 11; a
    // 0.2 s round gives 2, raised to 3. A zero estimate keeps minReps.
    if (warm > 0.0)
        reps = static_cast<int>(options.budgetSeconds / warm);
    reps = std::max(options.minReps, std::min(options.maxReps, reps));

    std::vector<std::vector<double>> samples(measurements.size());
    for (int round = 0; round < reps; ++round)
        for (size_t i = 0; i < measurements.size(); ++i)
            samples[i].push_back(measurements[i]());
    std::vector<double> medians;
    for (const auto& s : samples)
        medians.push_back(Median(s));
    if (rounds)
        *rounds = reps;
    return medians;
}

void Emit(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += '\t';
        line += fields[i];
    }
    line += '\n';
    // One write and a flush per record, so lines reach a pipe whole, in order, and before any
    // later crash.
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    // Fixed(1.23456, 3) gives "1.235".
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

void Progress(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string RunSelf(const std::wstring& arguments)
{
    wchar_t self[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH))
        return {};
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {};
    // Only the write end goes to the child; the parent closes its copy after the start, so
    // ReadFile fails at end of output instead of blocking.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // The path is quoted so that spaces in it survive. CreateProcessW may write into its command
    // line, hence the mutable string.
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(self, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char chunk[4096];
        DWORD read = 0;
        // Reading to the end before waiting keeps a child with more output than the pipe holds
        // from blocking forever.
        while (ReadFile(readEnd, chunk, sizeof(chunk), &read, nullptr) && read > 0)
            output.append(chunk, read);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(readEnd);
    return output;
}
