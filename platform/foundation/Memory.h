#pragma once

namespace quillo::foundation {

// Makes every block of a megabyte or more come from the system on its own
// and go back to it when freed, for the rest of the process.
//
// The pictures this app works on (decoded photos, rendered pages, their
// encoded files) are large and short-lived, and are made on whichever worker
// thread runs the job. The C library's default keeps a freed block below
// 32 MiB in the heap of the thread that made it, once a block that size has
// been freed, so every worker holds on to its own pages' worth and the
// resident set grows with the number of workers that ever ran a job, not
// with what is in use. Called once, first thing in main.
void returnLargeBlocksToTheSystem();

}  // namespace quillo::foundation
