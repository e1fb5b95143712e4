#pragma once

#include <cstdint>
#include <iterator>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quillo::foundation {

// A memory cache bounded by the total cost of its entries: inserting past
// the limit drops the least recently used entries (found or inserted) until
// the total fits again, and an entry that alone costs more than the limit is
// not kept at all. No count limit. Not thread-safe: its owner serialises it.
template <class Key, class Value, class Hash = std::hash<Key>>
class CostLimitedCache {
public:
    explicit CostLimitedCache(std::int64_t totalCostLimit) : m_limit(totalCostLimit) { }

    std::int64_t totalCostLimit() const { return m_limit; }
    std::int64_t totalCost() const { return m_total; }
    std::size_t count() const { return m_entries.size(); }

    // The value, now the most recently used; nothing when absent.
    std::optional<Value> find(const Key& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->value;
    }

    bool contains(const Key& key) const { return m_index.contains(key); }

    // Replaces any entry of the key. A negative cost counts as 0.
    void insert(const Key& key, Value value, std::int64_t cost)
    {
        erase(key);
        cost = cost < 0 ? 0 : cost;
        if (cost > m_limit)
            return;
        m_entries.push_front(Entry{key, std::move(value), cost});
        m_index.emplace(key, m_entries.begin());
        m_total += cost;
        while (m_total > m_limit) {
            const Entry& oldest = m_entries.back();
            m_total -= oldest.cost;
            m_index.erase(oldest.key);
            m_entries.pop_back();
        }
    }

    void erase(const Key& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return;
        m_total -= found->second->cost;
        m_entries.erase(found->second);
        m_index.erase(found);
    }

    void clear()
    {
        m_index.clear();
        m_entries.clear();
        m_total = 0;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::int64_t cost;
    };

    std::int64_t m_limit;
    std::int64_t m_total = 0;
    std::list<Entry> m_entries;  // most recently used first
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> m_index;
};

}  // namespace quillo::foundation
