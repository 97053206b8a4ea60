// A process-wide lock that holds nothing once the library is unloaded: a
// Win32 slim reader/writer lock on Windows (no handle, nothing to free; a
// static std::mutex of the posix-thread runtime keeps a block and an event
// per load), std::mutex elsewhere. Usable with std::lock_guard.
#ifndef PIXMILL_PIPELINE_PROCESS_LOCK_H
#define PIXMILL_PIPELINE_PROCESS_LOCK_H

#if defined(_WIN32)
#include <windows.h>

class ProcessLock {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};
#else
#include <mutex>
using ProcessLock = std::mutex;
#endif

#endif
