#pragma once

// Qt's printer engine fills a buffer of megabytes for every page and lets
// it go at the next. By default glibc hands such memory back to the system
// each time and faults it in again, which costs a fifth of writing a long
// report: while pages are written it is kept, and given back at the end.
// Every allocator setting changed here is put back as it was.
class KeepPageBuffers
{
public:
    KeepPageBuffers();
    ~KeepPageBuffers();
    KeepPageBuffers(const KeepPageBuffers &) = delete;
    KeepPageBuffers &operator=(const KeepPageBuffers &) = delete;
};
