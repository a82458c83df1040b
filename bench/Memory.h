#pragma once

// Resident memory of the benchmark process, from /proc (Linux).

#include <malloc.h>

#include <fstream>
#include <string>

namespace vestra::bench {

// Hands the free memory of the heap back to the system: the next run has to
// get its memory from the system again, page by page, as a fresh process does.
inline void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), in MB; 0 when unknown.
inline double statusMb(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

inline double residentMb()
{
    return statusMb("VmRSS");
}

// The process's peak resident memory since the last resetPeak().
inline double peakMb()
{
    return statusMb("VmHWM");
}

// Starts the peak over from the present resident memory; false when the
// kernel does not allow it (the peak then covers the whole run).
inline bool resetPeak()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return bool(refs);
}

} // namespace vestra::bench
