#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

// Fontconfig, pango and glib keep process-wide caches that they never free,
// the web engine keeps its browser state until the process ends, and Qt 6.4's
// PDF module keeps its loader's buffers and each source's file; they are
// not leaks of ours. The sanitizer runtime asks every test program
// for this list, so it lives beside main.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libQt6WebEngineCore.so\n"
           "leak:libQt6Pdf.so\n"
           "leak:libQt6PdfQuick.so\n";
}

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
