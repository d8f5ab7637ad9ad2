#pragma once
// This process's resident memory as the kernel counts it, for the benchmarks' peak-memory figures.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace bcbench {

// A field of /proc/self/status in kB ("VmRSS:" now, "VmHWM:" the peak), or -1.
inline long long procStatusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// How many heaps (arenas) the allocator has made: the main one and one for each thread that met
// a locked heap, up to its limit.
inline int allocatorArenas()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    if (!out)
        return -1;
    ::malloc_info(0, out);
    std::fclose(out);
    int arenas = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")); ++at)
        ++arenas;
    std::free(text);
    return arenas;
}

// Starts a new peak: freed heap goes back to the system, then the kernel resets VmHWM to the
// current resident size. False when the kernel does not allow it.
inline bool resetPeakMemory()
{
    ::malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace bcbench
