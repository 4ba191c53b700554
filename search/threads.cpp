// Lazy SMP: the helper threads, their start and stop with each thinking, and their node counts.
#include "search/threads.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "core/memory.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/current.h"
#include "position/position.h"
#include "search/search.h"

namespace {

// A helper's thread storage (the per-searcher state, some megabytes) is carved out of its
// stack block, so the block is given room for both.
constexpr size_t HELPER_STACK_BYTES = size_t(64) << 20;

// A cache line each, so that one helper publishing its count does not slow another's.
struct alignas(64) helper {
    pthread_t thread;
    std::atomic<uint64_t> nodes{0};
};

// What the main searcher hands to the helpers for one thinking, guarded by pool_lock.
struct pool {
    std::mutex lock;
    std::condition_variable wake, idle;
    uint64_t generation = 0; // one more for each thinking the helpers are to search
    int busy = 0;            // helpers still searching the current generation
    bool quitting = false;
    Position root;
    int max_depth = 0;
    // Set while the generation is a piece of work shared by the searchers, not a thinking.
    const std::function<void(int, int)> *work = nullptr;
    uint32_t eval_entries = 0, pawn_entries = 0;
};

pool shared;
std::atomic<bool> helpers_stop{false};
helper helpers[MAX_THREADS];
int helper_count = 0;

// The helper's own caches, of the main searcher's sizes; without memory it runs without them.
void helpercaches() {
    if (shared.eval_entries) {
        scratch.eval_cache = static_cast<eval_cache_entry *>(
            calloctable(shared.eval_entries, sizeof(eval_cache_entry)));
        scratch.eval_cache_mask = scratch.eval_cache ? shared.eval_entries - 1 : 0;
    }
    if (shared.pawn_entries) {
        scratch.pawn_cache =
            static_cast<pawn_entry *>(calloctable(shared.pawn_entries, sizeof(pawn_entry)));
        scratch.pawn_cache_mask = scratch.pawn_cache ? shared.pawn_entries - 1 : 0;
    }
}

// One search of the current generation's root.
void helperthink() {
    copyposition(pos, shared.root);
    searcher.max_depth = shared.max_depth;
    // The network's thinking neither reads nor fills the cache: clearing it there only kept the
    // helper from its search (and from a stop) for as long as the memset took.
    if (!networkon()) evalcacheclear(scratch);
    helperdeepen();
    helpers[searcher.index - 1].nodes.store(searcher.nodes, std::memory_order_relaxed);
}

void *helpermain(void *arg) {
    searcher.index = int(reinterpret_cast<intptr_t>(arg));
    helpercaches();
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(int, int)> *work;
        int parts;
        {
            std::unique_lock<std::mutex> hold(shared.lock);
            shared.wake.wait(hold, [&] { return shared.quitting || shared.generation != seen; });
            if (shared.quitting) break;
            seen = shared.generation;
            work = shared.work;
            parts = helper_count + 1;
        }
        if (work)
            (*work)(searcher.index, parts);
        else
            helperthink();
        std::lock_guard<std::mutex> hold(shared.lock);
        if (--shared.busy == 0) shared.idle.notify_all();
    }
    free(scratch.eval_cache);
    free(scratch.pawn_cache);
    return nullptr;
}

void endhelpers() {
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.quitting = true;
    }
    shared.wake.notify_all();
    for (int i = 0; i < helper_count; ++i) pthread_join(helpers[i].thread, nullptr);
    helper_count = 0;
    shared.quitting = false;
    // New helpers start from generation 0 and wait for the next thinking, not the last one.
    shared.generation = 0;
}

} // namespace

int threadcount() {
    return helper_count + 1;
}

int hardwarethreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n < 1 ? 1 : n > unsigned(MAX_THREADS) ? MAX_THREADS : int(n);
}

int setthreads(int n) {
    n = n < 1 ? 1 : n > MAX_THREADS ? MAX_THREADS : n;
    endhelpers();
    shared.eval_entries = scratch.eval_cache ? scratch.eval_cache_mask + 1 : 0;
    shared.pawn_entries = scratch.pawn_cache ? scratch.pawn_cache_mask + 1 : 0;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, HELPER_STACK_BYTES);
    while (helper_count < n - 1) {
        helper &h = helpers[helper_count];
        void *index = reinterpret_cast<void *>(intptr_t(helper_count + 1));
        if (pthread_create(&h.thread, &attributes, helpermain, index) != 0) break;
        ++helper_count;
    }
    pthread_attr_destroy(&attributes);
    return threadcount();
}

void startthreads() {
    if (helper_count == 0) return;
    for (int i = 0; i < helper_count; ++i) helpers[i].nodes.store(0, std::memory_order_relaxed);
    helpers_stop.store(false, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        copyposition(shared.root, pos);
        shared.max_depth = searcher.max_depth;
        shared.busy = helper_count;
        ++shared.generation;
    }
    shared.wake.notify_all();
}

void eachsearcher(const std::function<void(int part, int parts)> &work) {
    const int parts = helper_count + 1;
    if (parts == 1) {
        work(0, 1);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.work = &work;
        shared.busy = helper_count;
        ++shared.generation;
    }
    shared.wake.notify_all();
    work(0, parts);
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.idle.wait(hold, [] { return shared.busy == 0; });
    shared.work = nullptr;
}

void stopthreads() {
    if (helper_count == 0) return;
    helpers_stop.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.idle.wait(hold, [] { return shared.busy == 0; });
}

uint64_t helpernodes() {
    uint64_t sum = 0;
    for (int i = 0; i < helper_count; ++i) sum += helpers[i].nodes.load(std::memory_order_relaxed);
    return sum;
}

bool helperstopdue() {
    helpers[searcher.index - 1].nodes.store(searcher.nodes, std::memory_order_relaxed);
    return helpers_stop.load(std::memory_order_relaxed);
}
