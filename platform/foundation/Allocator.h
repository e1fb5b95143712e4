#pragma once

namespace quillo::foundation {

// Sets how the C allocator serves this process; called first thing in main,
// before any thread starts. Programs that leave it out work the same, only
// slower and larger.
//
// By default glibc gives every thread an arena of its own, up to eight per
// core. The shared pool's jobs land on whichever thread is free, so memory a
// job freed in one arena was seldom there for the next: each PDF operation
// faulted its heap in afresh, page by page (a merge spent as long in those
// faults as in qpdf), and the freed pages of every arena added up in the
// resident set. Two arenas: the main thread's and one the other threads
// share, with each thread's cache of small blocks in front of its lock.
//
// The threshold above which freed memory goes back to the system is left to
// glibc, which raises it after a large block is freed: a fixed one made
// stamping three times slower, its large blocks mapped and faulted in again
// for every page.
void configureAllocator();

// configureAllocator for a program that works through a batch and exits (a
// conversion, a job's own process): it also keeps 1 MiB of free heap top
// instead of handing it back the moment it passes 128 KiB. A page's passing
// buffers are a few hundred KiB, so without it every page faulted its heap in
// again (tens of thousands of minor faults over a long document). Keeping a
// pad turns glibc's moving mmap threshold off, so both thresholds are fixed
// where that threshold would settle after the first large block: blocks from
// 32 MiB are mapped of their own, and the free top is trimmed past 64 MiB.
// Not for the app or a server, which should give back what an idle spell
// no longer needs.
void configureBatchAllocator();

// Hands the pages of freed blocks back to the system, in every arena. For a
// program that keeps little after a burst of large, short-lived buffers (a
// camera page decoded, straightened and filtered, then kept as JPEG bytes):
// glibc's raised threshold would otherwise keep the freed pixels of each
// burst resident, many times the bytes kept.
void releaseFreedMemory();

}  // namespace quillo::foundation
