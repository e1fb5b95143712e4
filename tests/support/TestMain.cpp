#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

// The third-party memory LeakSanitizer is told to pass over is listed, with
// the reasons, in tests/sanitizers/lsan.supp, which the asan preset's test
// environment names.

// Pango starts fontconfig on a thread of its own and waits for it with
// glib's locks, which ThreadSanitizer does not see inside these uninstrumented
// libraries. Likewise the uninstrumented standard library: an exception
// handed from one thread to another is counted with atomics it does not
// see, so the last holder's release looks like a race with the catch that
// came first.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libstdc++.so\n"
           "race:libfontconfig.so\n"
           "race:libpango-1.0.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libglib-2.0.so\n";
}

// Every test program runs with the time zone, locale and home pinned, so that
// results never depend on the machine. The outside `tesseract` runs that tests
// compare with get one OpenMP thread: a team of spinning threads per core
// makes a one-second read take most of a minute on a busy machine. Touch
// moves reach the items as they are sent instead of being merged into the
// next frame's, so a gesture's steps do not depend on how fast frames come.
int main(int argc, char** argv)
{
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::setenv("QML_NO_TOUCH_COMPRESSION", "1", 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANG", "en_US.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
