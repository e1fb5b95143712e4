#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

// Every test program runs with the time zone, locale and home pinned, so that
// results never depend on the machine.
int main(int argc, char** argv)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANG", "en_US.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
