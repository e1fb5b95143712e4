#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quillo::convert {

// One copy of something a thread must not share (an open document, say) per
// worker of a parallel loop over pages: worker 0 uses the one given, every
// other worker a copy of its own, made by `open` when it first asks. A
// worker whose copy cannot be made uses the given one in turn with worker 0,
// so every worker gets the same thing to read, and none goes without.
template <class T>
class PerWorker {
public:
    PerWorker(T* first, std::function<std::unique_ptr<T>()> open, unsigned workers)
        : m_first(first), m_open(std::move(open)), m_own(workers), m_tried(workers, 0)
    {
    }

    // Runs `use` with the worker's copy (null when the given one is null).
    template <class Use>
    decltype(auto) with(unsigned worker, const Use& use)
    {
        T* copy = m_first;
        if (m_first && worker > 0 && worker < m_own.size()) {
            if (!m_tried[worker]) {
                m_tried[worker] = 1;
                m_own[worker] = m_open();
            }
            if (m_own[worker])
                copy = m_own[worker].get();
        }
        std::unique_lock<std::mutex> shared;
        if (copy == m_first)
            shared = std::unique_lock(m_sharedUse);
        return use(copy);
    }

private:
    T* m_first;
    std::function<std::unique_ptr<T>()> m_open;
    std::vector<std::unique_ptr<T>> m_own;
    std::vector<char> m_tried;  // each worker touches only its own (not bits: no element shares a byte)
    std::mutex m_sharedUse;
};

}  // namespace quillo::convert
