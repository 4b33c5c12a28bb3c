#pragma once
// pulsecrash_async_list<V>: a doubly linked list that signal handlers read without any lock while
// ordinary code changes it. Writers (append, prepend, remove) serialise on a spin lock and publish with
// full barriers and compare-and-swap on the links readers follow; readers only count themselves in and
// out (set_reading). A node removed while a reader is inside is not freed (the reader may stand on it):
// it goes to a free list, and is reused only by an append made while no reader is inside.
//
// Header-only (a template). Writers allocate nodes; readers allocate nothing. Readers run in signal
// handlers.

#include <atomic>
#include <cstdint>

template <class V>
class pulsecrash_async_list {
public:
    struct node {
        V value{};
        std::atomic<node*> prev{nullptr};
        std::atomic<node*> next{nullptr};
    };

    static_assert(std::atomic<node*>::is_always_lock_free);
    static_assert(std::atomic<int32_t>::is_always_lock_free);

    pulsecrash_async_list() = default;
    pulsecrash_async_list(const pulsecrash_async_list&) = delete;
    pulsecrash_async_list& operator=(const pulsecrash_async_list&) = delete;
    ~pulsecrash_async_list() { free_all(); }

    void append(const V& value)
    {
        lock();
        node* added = takeNode(value);
        node* last = tail_.load();
        if (last != nullptr) {
            node* expected = nullptr;
            last->next.compare_exchange_strong(expected, added);
            added->prev.store(last);
            tail_.store(added);
        } else {
            tail_.store(added);
            node* expected = nullptr;
            head_.compare_exchange_strong(expected, added);
        }
        unlock();
    }

    void prepend(const V& value)
    {
        lock();
        node* added = takeNode(value);
        node* first = head_.load();
        if (first != nullptr) {
            added->next.store(first);
            first->prev.store(added);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            head_.compare_exchange_strong(first, added);
        } else {
            tail_.store(added);
            node* expected = nullptr;
            head_.compare_exchange_strong(expected, added);
        }
        unlock();
    }

    // Unlinks `removed` (a node of this list; anything else is ignored).
    void remove(node* removed)
    {
        lock();
        node* found = head_.load();
        while (found != nullptr && found != removed) found = found->next.load();
        if (found == nullptr) {
            unlock();
            return;
        }
        node* before = removed->prev.load();
        node* after = removed->next.load();
        if (before == nullptr) {
            node* expected = removed;
            head_.compare_exchange_strong(expected, after);
        } else {
            node* expected = removed;
            before->next.compare_exchange_strong(expected, after);
        }
        if (after != nullptr) after->prev.store(before);
        else tail_.store(before);

        if (readers_.load() > 0) {
            // A reader may stand on it: keep it, linked toward the free list.
            removed->prev.store(nullptr);
            node* firstFree = freeList_;
            removed->next.store(firstFree);
            if (firstFree != nullptr) firstFree->prev.store(removed);
            freeList_ = removed;
        } else {
            delete removed;
        }
        unlock();
    }

    // Enters (true) or leaves (false) a read. Runs in a signal handler.
    void set_reading(bool reading)
    {
        if (reading) readers_.fetch_add(1);
        else readers_.fetch_sub(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }

    // The node after `current`; the first one when `current` is null. Only inside a read. Runs in a
    // signal handler.
    node* next(const node* current) const { return current == nullptr ? head_.load() : current->next.load(); }

    // Frees every node of the list and of the free list. No reader may be inside.
    void free_all()
    {
        lock();
        for (node* at = head_.load(); at != nullptr;) {
            node* following = at->next.load();
            delete at;
            at = following;
        }
        head_.store(nullptr);
        tail_.store(nullptr);
        freeNodes();
        unlock();
    }

    int32_t reader_count() const { return readers_.load(); }

private:
    void lock()
    {
        while (writeLock_.exchange(1) != 0) {
        }
    }
    void unlock() { writeLock_.store(0); }

    // A node from the free list when no reader is inside (so none can stand on it), else a new one.
    node* takeNode(const V& value)
    {
        node* taken = nullptr;
        if (freeList_ != nullptr && readers_.load() == 0) {
            taken = freeList_;
            freeList_ = taken->next.load();
        } else {
            taken = new node();
        }
        taken->value = value;
        taken->prev.store(nullptr);
        taken->next.store(nullptr);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return taken;
    }

    void freeNodes()
    {
        while (freeList_ != nullptr) {
            node* following = freeList_->next.load();
            delete freeList_;
            freeList_ = following;
        }
    }

    std::atomic<int32_t> writeLock_{0};
    std::atomic<node*> head_{nullptr};
    std::atomic<node*> tail_{nullptr};
    std::atomic<int32_t> readers_{0};
    node* freeList_ = nullptr;
};
