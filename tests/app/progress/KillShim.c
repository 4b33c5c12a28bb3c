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
 * A full disk (or an I/O error) from a step on, in place of the kill:
 *
 *   TRX_FAIL_FROM_STEP   every step from this one on fails (counted from 1, as TRX_KILL_AT_STEP)
 *   TRX_FAIL_STEPS       only this many steps fail, then the disk has room again; absent: to the end
 *   TRX_FAIL_WHILE       every step fails while a file of this path exists (the test makes and removes it)
 *   TRX_FAIL_ERRNO       the error: "ENOSPC" (the default), "EDQUOT" or "EIO"
 *
 * A failing step does nothing and answers -1 with that error; with ENOSPC or EDQUOT a truncation that
 * shrinks the file and an unlink still work, as they free space. A failing step is still a step.
 *
 * A step is a write to a regular file, an fsync or fdatasync, a truncation, a rename or an unlink. The
 * program's own output (descriptors 0 to 2) and pipes are not steps.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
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
static long failFrom = -1;
static long failCount = -1;    /* -1: to the end */
static char failWhile[PATH_MAX];
static int failErrno = ENOSPC;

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
    const char* from = getenv("TRX_FAIL_FROM_STEP");
    const char* count = getenv("TRX_FAIL_STEPS");
    const char* whileFile = getenv("TRX_FAIL_WHILE");
    const char* error = getenv("TRX_FAIL_ERRNO");
    if (from) failFrom = atol(from);
    if (count) failCount = atol(count);
    if (whileFile) snprintf(failWhile, sizeof failWhile, "%s", whileFile);
    if (error && strcmp(error, "EIO") == 0) failErrno = EIO;
    if (error && strcmp(error, "EDQUOT") == 0) failErrno = EDQUOT;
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

/* Whether the disk refuses step n. */
static int failing(long n)
{
    if (failFrom > 0 && n >= failFrom && (failCount < 0 || n < failFrom + failCount)) return 1;
    struct stat st;
    return failWhile[0] && stat(failWhile, &st) == 0;
}

/* Counts one step; ends the process before it when it is the chosen one. Whether the step fails. */
static int step(const char* what, const char* path)
{
    long n = atomic_fetch_add(&steps, 1) + 1;
    if (trace) {
        char line[PATH_MAX + 64];
        int length = snprintf(line, sizeof line, "S %ld %s %s\n", n, what, path ? path : "");
        if (length > 0) report(line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    }
    if (n == killAt) kill(getpid(), SIGKILL);
    return failing(n);
}

/* A step the disk refuses: -1 with the error. */
static int refuse(void)
{
    errno = failErrno;
    return -1;
}

/* Whether the error stands for no room, where freeing space still works. */
static int noRoom(void)
{
    return failErrno == ENOSPC || failErrno == EDQUOT;
}

static int isRegularFile(int fd)
{
    struct stat st;
    return fd > 2 && fd != reportFd && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static int fdStep(const char* what, int fd)
{
    char path[PATH_MAX];
    pathOfFd(fd, path, sizeof path);
    return step(what, path);
}

/* A truncation that makes the file shorter. */
static int shrinks(int fd, off64_t length)
{
    struct stat st;
    return fstat(fd, &st) == 0 && length <= st.st_size;
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = next("write");
    if (isRegularFile(fd) && fdStep("write", fd)) return refuse();
    return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) real = next("pwrite");
    if (isRegularFile(fd) && fdStep("write", fd)) return refuse();
    return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset)
{
    static ssize_t (*real)(int, const void*, size_t, off64_t);
    if (!real) real = next("pwrite64");
    if (isRegularFile(fd) && fdStep("write", fd)) return refuse();
    return real(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count)
{
    static ssize_t (*real)(int, const struct iovec*, int);
    if (!real) real = next("writev");
    if (isRegularFile(fd) && fdStep("write", fd)) return refuse();
    return real(fd, vector, count);
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real) real = next("fsync");
    if (fd > 2 && fdStep("fsync", fd)) return refuse();
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real) real = next("fdatasync");
    if (fd > 2 && fdStep("fsync", fd)) return refuse();
    return real(fd);
}

int ftruncate(int fd, off_t length)
{
    static int (*real)(int, off_t);
    if (!real) real = next("ftruncate");
    if (isRegularFile(fd) && fdStep("truncate", fd) && !(noRoom() && shrinks(fd, length))) return refuse();
    return real(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    static int (*real)(int, off64_t);
    if (!real) real = next("ftruncate64");
    if (isRegularFile(fd) && fdStep("truncate", fd) && !(noRoom() && shrinks(fd, length))) return refuse();
    return real(fd, length);
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real) real = next("rename");
    if (step("rename", to)) return refuse();
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static int (*real)(int, const char*, int, const char*);
    if (!real) real = next("renameat");
    if (step("rename", to)) return refuse();
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (!real) real = next("renameat2");
    if (step("rename", to)) return refuse();
    return real(fromDir, from, toDir, to, flags);
}

int unlink(const char* path)
{
    static int (*real)(const char*);
    if (!real) real = next("unlink");
    if (step("unlink", path) && !noRoom()) return refuse();
    return real(path);
}

int unlinkat(int dir, const char* path, int flags)
{
    static int (*real)(int, const char*, int);
    if (!real) real = next("unlinkat");
    if (step("unlink", path) && !noRoom()) return refuse();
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
