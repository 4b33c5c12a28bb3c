/*
 * Keeps one process-wide list of loaded images and two sets of callbacks, all behind one lock.
 * loaderImages() asks dl_iterate_phdr for every object and turns each into an image through its
 * ELF header. refreshLocked() swaps that fresh list in and compares it with the old one by header
 * address and path, telling remove callbacks first and add callbacks after. The public functions
 * take the lock and fill the list on first use, except mainProgram(), which can read just the
 * loader's first image without keeping it.
 */
#include "platform/kernel/LoadedImages.h"

#include <climits>
#include <link.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace Kernel {

namespace {

// The recursive mutex lets the thread that holds it take it again, so a callback running under the
// lock can call images().
struct Registry {
    std::recursive_mutex mutex;
    bool listed = false;
    std::vector<LoadedImage> images;
    std::map<LoadedImages::CallbackId, LoadedImages::Callback> addCallbacks;
    std::map<LoadedImages::CallbackId, LoadedImages::Callback> removeCallbacks;
    LoadedImages::CallbackId nextId = 1;
};

// The registry is allocated once and never deleted, so it stays valid even while static objects
// are being destroyed at exit.
Registry& registry()
{
    static Registry* shared = new Registry();
    return *shared;
}

// readlink does not add a NUL, so the returned length builds the string; a failed or empty read
// gives an empty path.
std::string executablePath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The images the loader lists now, at most `limit` of them; those whose headers cannot be read are left out.
std::vector<LoadedImage> loaderImages(size_t limit = SIZE_MAX)
{
    struct Collected {
        std::vector<LoadedImage> images;
        std::string executable;
        size_t limit;
    } collected{{}, executablePath(), limit};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* collected = static_cast<Collected*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || segment.p_offset != 0) continue;
                LoadedImage image;
                // The ELF header lies in the loadable segment that starts at file offset 0; its
                // address is the load bias plus that segment's link address. An unreadable header
                // drops the object.
                if (readElfImage(Task::self(), info->dlpi_addr + segment.p_vaddr, &image.facts) != ElfResult::ok) break;
                const bool isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
                // Only an unnamed object that comes first is taken as the main program and gets
                // the executable's path; a later unnamed one keeps an empty path.
                image.path = isProgram && collected->images.empty() ? collected->executable : std::string(info->dlpi_name ? info->dlpi_name : "");
                collected->images.push_back(std::move(image));
                break;
            }
            // A nonzero return stops dl_iterate_phdr: with limit 1, the walk ends as soon as one
            // image is collected.
            return collected->images.size() < collected->limit ? 0 : 1;
        },
        &collected);
    return collected.images;
}

// Two entries are the same image only when both the header address and the path match.
bool sameImage(const LoadedImage& a, const LoadedImage& b)
{
    return a.facts.headerAddress == b.facts.headerAddress && a.path == b.path;
}

bool contains(const std::vector<LoadedImage>& images, const LoadedImage& image)
{
    for (const LoadedImage& listed : images) {
        if (sameImage(listed, image)) return true;
    }
    return false;
}

void refreshLocked(Registry& shared)
{
    std::vector<LoadedImage> now = loaderImages();
    const std::vector<LoadedImage> before = std::move(shared.images);
    // The new list and the listed flag are in place before any callback runs, so a callback
    // reading images() sees the fresh list.
    shared.images = now;
    shared.listed = true;
    for (const LoadedImage& image : before) {
        if (contains(now, image)) continue;
        for (const auto& [id, callback] : shared.removeCallbacks) callback(image);
    }
    for (const LoadedImage& image : now) {
        if (contains(before, image)) continue;
        for (const auto& [id, callback] : shared.addCallbacks) callback(image);
    }
}

}  // namespace

LoadedImages::CallbackId LoadedImages::registerAddImageCallback(Callback callback)
{
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    if (!shared.listed) refreshLocked(shared);
    const CallbackId id = shared.nextId++;
    // The new callback hears of the current images before it is stored, so a refresh here cannot
    // tell it of them twice.
    for (const LoadedImage& image : shared.images) callback(image);
    shared.addCallbacks.emplace(id, std::move(callback));
    return id;
}

LoadedImages::CallbackId LoadedImages::registerRemoveImageCallback(Callback callback)
{
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    const CallbackId id = shared.nextId++;
    shared.removeCallbacks.emplace(id, std::move(callback));
    return id;
}

void LoadedImages::unregisterCallback(CallbackId id)
{
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    // Ids come from one counter shared by both kinds, so an id is found in at most one map; an
    // unknown id changes nothing.
    shared.addCallbacks.erase(id);
    shared.removeCallbacks.erase(id);
}

void LoadedImages::refresh()
{
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    refreshLocked(shared);
}

std::vector<LoadedImage> LoadedImages::images()
{
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    if (!shared.listed) refreshLocked(shared);
    return shared.images;
}

std::optional<LoadedImage> LoadedImages::mainProgram()
{
    {
        Registry& shared = registry();
        std::lock_guard lock(shared.mutex);
        // The lock is released before the loader is asked, and the single image read then is not
        // stored, so the list stays unread.
        if (shared.listed && !shared.images.empty()) return shared.images.front();
    }
    std::vector<LoadedImage> first = loaderImages(1);
    if (first.empty()) return std::nullopt;
    return std::move(first.front());
}

}  // namespace Kernel
