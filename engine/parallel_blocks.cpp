/*
 * Spreads numbered blocks of work over several threads and keeps, per thread, how many cores one
 * file may use. RunBlocks starts helper threads that join the calling thread in taking block
 * numbers from one shared counter.
 */
#include "engine/parallel_blocks.h"

#include "engine/vector_state.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Zero means unset, so CoreShare falls back to all cores.
thread_local int t_coreShare = 0;

int AllCores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

void SetCoreShare(int cores)
{
    t_coreShare = std::max(0, cores);
}

int CoreShare()
{
    return t_coreShare > 0 ? t_coreShare : AllCores();
}

void RunBlocks(int blocks, int threads, const std::function<void(int block)>& body)
{
    std::atomic<int> next{0};
    const auto work = [&] {
        // fetch_add gives each block number to exactly one thread; a thread stops once the counter
        // passes `blocks`.
        for (int block = next.fetch_add(1); block < blocks; block = next.fetch_add(1))
            body(block);
    };
    // The caller works too, so helpers number one fewer than threads: 8 threads and 3 blocks give
    // 2 helpers, and 0 blocks give none.
    const int helpers = std::clamp(std::min(threads, blocks) - 1, 0, 255);
    std::vector<std::thread> started;
    started.reserve(size_t(helpers));
    for (int i = 0; i < helpers; ++i) {
        started.emplace_back([&work] {
            ClearUpperVectorState();
            work();
        });
    }
    work();
    for (std::thread& helper : started)
        helper.join();
}
