/*
 * Loaded into the program by the kill test (LD_PRELOAD, after the sanitizer runtime). It numbers the
 * steps by which the program changes its files and can end the process with SIGKILL just before a
 * chosen one, and it tells the test each time the program is about to read its next script line.
 *
 *   TRX_KILL_REPORT_FD   a descriptor the test reads: "R <steps>\n" before each read of the script,
 *                        and with TRX_KILL_TRACE=1 "S <step> <what> <file>\n" for each step
 *   TRX_KILL_SCRIPT      the script's path (a FIFO the test feeds line by line)
 *   TRX_KILL_AT_STEP     SIGKILL just before this step (counted from 1); absent: never
 *
 *   TRX_KILL_SYSTEM_CLOCK the system clock (the real-time clock) reads this many seconds since 1970 at
 *                        the start and runs on from there; absent: the machine's own
 *
 * A step is a write to a regular file, an fsync or fdatasync, a truncation, a rename or an unlink. The
 * program's own output (descriptors 0 to 2) and pipes are not steps.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static atomic_long steps;
static int reportFd = -1;
static long killAt = -1;
static int trace;
static char scriptPath[PATH_MAX];
static int scriptFd = -1;
static long long clockShift;   /* seconds added to the real-time clock */

static int realClock(clockid_t id, struct timespec* time);

__attribute__((constructor)) static void setUp(void)
{
    const char* fd = getenv("TRX_KILL_REPORT_FD");
    const char* at = getenv("TRX_KILL_AT_STEP");
    const char* script = getenv("TRX_KILL_SCRIPT");
    const char* tracing = getenv("TRX_KILL_TRACE");
    if (fd) reportFd = atoi(fd);
    if (at) killAt = atol(at);
    if (script && !realpath(script, scriptPath)) scriptPath[0] = '\0';
    trace = tracing && strcmp(tracing, "1") == 0;
    const char* clock = getenv("TRX_KILL_SYSTEM_CLOCK");
    struct timespec now;
    if (clock && realClock(CLOCK_REALTIME, &now) == 0) clockShift = atoll(clock) - (long long)now.tv_sec;
}

static void *next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

static void report(const char* text, size_t length)
{
    typedef ssize_t (*WriteFn)(int, const void*, size_t);
    static WriteFn realWrite;
    if (reportFd < 0) return;
    if (!realWrite) realWrite = (WriteFn)next("write");
    realWrite(reportFd, text, length);
}

static void pathOfFd(int fd, char* out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

/* Counts one step; ends the process before it when it is the chosen one. */
static void step(const char* what, const char* path)
{
    long n = atomic_fetch_add(&steps, 1) + 1;
    if (trace) {
        char line[PATH_MAX + 64];
        int length = snprintf(line, sizeof line, "S %ld %s %s\n", n, what, path ? path : "");
        if (length > 0) report(line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    }
    if (n == killAt) kill(getpid(), SIGKILL);
}

static int isRegularFile(int fd)
{
    struct stat st;
    return fd > 2 && fd != reportFd && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static void fdStep(const char* what, int fd)
{
    char path[PATH_MAX];
    pathOfFd(fd, path, sizeof path);
    step(what, path);
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = next("write");
    if (isRegularFile(fd)) fdStep("write", fd);
    return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) real = next("pwrite");
    if (isRegularFile(fd)) fdStep("write", fd);
    return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset)
{
    static ssize_t (*real)(int, const void*, size_t, off64_t);
    if (!real) real = next("pwrite64");
    if (isRegularFile(fd)) fdStep("write", fd);
    return real(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count)
{
    static ssize_t (*real)(int, const struct iovec*, int);
    if (!real) real = next("writev");
    if (isRegularFile(fd)) fdStep("write", fd);
    return real(fd, vector, count);
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real) real = next("fsync");
    if (fd > 2) fdStep("fsync", fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real) real = next("fdatasync");
    if (fd > 2) fdStep("fsync", fd);
    return real(fd);
}

int ftruncate(int fd, off_t length)
{
    static int (*real)(int, off_t);
    if (!real) real = next("ftruncate");
    if (isRegularFile(fd)) fdStep("truncate", fd);
    return real(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    static int (*real)(int, off64_t);
    if (!real) real = next("ftruncate64");
    if (isRegularFile(fd)) fdStep("truncate", fd);
    return real(fd, length);
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real) real = next("rename");
    step("rename", to);
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static int (*real)(int, const char*, int, const char*);
    if (!real) real = next("renameat");
    step("rename", to);
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (!real) real = next("renameat2");
    step("rename", to);
    return real(fromDir, from, toDir, to, flags);
}

int unlink(const char* path)
{
    static int (*real)(const char*);
    if (!real) real = next("unlink");
    step("unlink", path);
    return real(path);
}

int unlinkat(int dir, const char* path, int flags)
{
    static int (*real)(int, const char*, int);
    if (!real) real = next("unlinkat");
    step("unlink", path);
    return real(dir, path, flags);
}

/* The script: its descriptor is found by its path the first time the program reads it. */
static int isScript(int fd)
{
    if (fd <= 2 || !scriptPath[0]) return 0;
    if (scriptFd >= 0) return fd == scriptFd;
    char path[PATH_MAX];
    pathOfFd(fd, path, sizeof path);
    if (strcmp(path, scriptPath) != 0) return 0;
    scriptFd = fd;
    return 1;
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real) real = next("read");
    if (isScript(fd)) {
        char line[64];
        int length = snprintf(line, sizeof line, "R %ld\n", atomic_load(&steps));
        if (length > 0) report(line, (size_t)length);
    }
    return real(fd, buffer, count);
}

/* The C library's clock, unshifted. */
static int realClock(clockid_t id, struct timespec* time)
{
    typedef int (*ClockFn)(clockid_t, struct timespec*);
    static ClockFn real;
    if (!real) real = (ClockFn)next("clock_gettime");
    return real(id, time);
}

/* The real-time clock, shifted where the test set it. */
int clock_gettime(clockid_t id, struct timespec* time)
{
    int rc = realClock(id, time);
    if (rc == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) time->tv_sec += clockShift;
    return rc;
}

int gettimeofday(struct timeval* restrict time, void* restrict zone)
{
    typedef int (*TimeOfDayFn)(struct timeval*, void*);
    static TimeOfDayFn realTimeOfDay;
    if (!realTimeOfDay) realTimeOfDay = (TimeOfDayFn)next("gettimeofday");
    int rc = realTimeOfDay(time, zone);
    if (rc == 0) time->tv_sec += clockShift;
    return rc;
}

time_t time(time_t* out)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (out) *out = now.tv_sec;
    return now.tv_sec;
}
