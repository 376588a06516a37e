#include "reports/paint/pagebuffers.h"

#include <QtGlobal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifdef __GLIBC__
// Keepers alive: only the first changes the settings, only the last puts
// them back (the preview paints while a PDF may be written elsewhere).
int g_keepers = 0;

// A threshold as the allocator started with it: set in the environment,
// or glibc's own 128 KiB.
int startingValue(const char *variable)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(variable, &ok);
    return ok && v >= 0 ? v : 128 << 10;
}
#endif

} // namespace

KeepPageBuffers::KeepPageBuffers()
{
#ifdef __GLIBC__
    if (g_keepers++ > 0)
        return;
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

KeepPageBuffers::~KeepPageBuffers()
{
#ifdef __GLIBC__
    if (--g_keepers > 0)
        return;
    // glibc cannot say what a threshold is: each goes back to the value it
    // started with. The allocator no longer moves them by itself once set.
    mallopt(M_MMAP_THRESHOLD, startingValue("MALLOC_MMAP_THRESHOLD_"));
    mallopt(M_TRIM_THRESHOLD, startingValue("MALLOC_TRIM_THRESHOLD_"));
    malloc_trim(0);
#endif
}
