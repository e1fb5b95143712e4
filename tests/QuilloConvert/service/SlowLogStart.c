// Preloaded into scripts/convert-service: a file named convert-service.log
// is made only half a second after it is asked for (by an open that creates
// it), as on a machine so loaded that the service's own shell comes late to
// making its log. Every other open goes on at once.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

static void lateWhenMakingTheLog(const char* path, int flags)
{
    static const char kName[] = "convert-service.log";
    const size_t name = sizeof kName - 1;
    const size_t length = path ? strlen(path) : 0;
    if (!(flags & O_CREAT) || length < name || strcmp(path + length - name, kName) != 0)
        return;
    struct timespec wait = {0, 500 * 1000 * 1000};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

typedef int (*Open)(const char*, int, ...);
typedef int (*OpenAt)(int, const char*, int, ...);

static mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, unsigned int) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    lateWhenMakingTheLog(path, flags);
    return ((Open)dlsym(RTLD_NEXT, "open"))(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    lateWhenMakingTheLog(path, flags);
    return ((Open)dlsym(RTLD_NEXT, "open64"))(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    lateWhenMakingTheLog(path, flags);
    return ((OpenAt)dlsym(RTLD_NEXT, "openat"))(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    lateWhenMakingTheLog(path, flags);
    return ((OpenAt)dlsym(RTLD_NEXT, "openat64"))(folder, path, flags, mode);
}
