// Speed of the analytics crash engine's report writer: a report of 8 threads standing 64 frames deep,
// symbols on, written to a file as at crash time (threads stopped, stacks walked, every frame named). The
// writer runs while the process dies, so it must stay well under 50 ms.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "analytics/crashcapture/PulseCrashLogWriter.h"
#include "analytics/crashcapture/PulseCrashReporterContext.h"
#include "platform/kernel/LoadedImages.h"

namespace {

std::atomic<uint32_t> release{0};
std::atomic<int> standing{0};

// Waits in the system call itself, so that the frame-pointer chain of the waiting thread stays whole. The
// local the recursion reads back keeps the compiler from turning it into a loop.
[[gnu::noinline]] int standDeep(int depth)
{
    volatile int frame = depth;
    if (depth > 0) return standDeep(depth - 1) + frame;
    ++standing;
    while (release.load() == 0) syscall(SYS_futex, reinterpret_cast<uint32_t*>(&release), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    return 0;
}

void BM_ReportOfEightThreadsOf64Frames(benchmark::State& state)
{
    pulsecrash_image_list* images = pulsecrash_shared_image_list();
    static const bool listed = [images] {
        for (const Kernel::LoadedImage& image : Kernel::LoadedImages::images()) pulsecrash_image_list_append(images, image.facts.headerAddress, image.path.c_str());
        return true;
    }();
    benchmark::DoNotOptimize(listed);

    release = 0;
    standing = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([] { standDeep(64); });
    while (standing.load() < 8) std::this_thread::yield();

    pulsecrash_log_writer writer;
    (void)pulsecrash_log_writer_init(&writer, "com.trevanolix.bench", "1.0", 3, false);
    const pulsecrash_crash_signal_bsd_info bsd{SIGSEGV, SEGV_MAPERR, 0};
    pulsecrash_crash_signal_info signal;
    signal.bsd_info = &bsd;
    char path[] = "/tmp/crash-report-bench.XXXXXX";
    const int fd = mkstemp(path);
    size_t bytes = 0;
    for (auto _ : state) {
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) state.SkipWithError("the report file cannot be reset");
        pulsecrash_async_file file;
        pulsecrash_async_file_init(&file, fd, 0);
        benchmark::DoNotOptimize(pulsecrash_log_writer_write(&writer, 0, images, &file, &signal, nullptr));
        if (!pulsecrash_async_file_flush(&file)) state.SkipWithError("the report could not be written");
        bytes = file.total_bytes;
    }
    state.counters["report_KiB"] = static_cast<double>(bytes) / 1024.0;
    close(fd);
    unlink(path);
    pulsecrash_log_writer_free(&writer);
    release = 1;
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&release), FUTEX_WAKE_PRIVATE, 8, nullptr, nullptr, 0);
    for (std::thread& thread : threads) thread.join();
}
BENCHMARK(BM_ReportOfEightThreadsOf64Frames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
