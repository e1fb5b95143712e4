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
// glibc also raises its threshold for giving memory back each time a large
// block is freed, up to 64 MiB an arena, so a process that once wrote a
// large file kept that much it no longer used. A fixed mmap threshold keeps
// the thresholds where they start: blocks of 256 KiB and more are mapped
// and unmapped on their own.
void configureAllocator();

}  // namespace quillo::foundation
