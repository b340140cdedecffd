// A map from a key (a child's address, a UID's hash) to a place in calendar
// order, for the item index. What is indexed at once (the open's children)
// is kept in one sorted block, a pair each; what is taken in one at a time
// afterwards, in a hash map beside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

template <typename Key>
class wincal_SealedOrders {
public:
    using Pair = std::pair<Key, int64_t>;

    void Clear() {
        decltype(sorted_)().swap(sorted_);
        decltype(later_)().swap(later_);
    }
    // Puts in the block: pairs with keys each once.
    void Seal(std::vector<Pair> pairs) {
        // Often given in order already (children in calendar order lie in
        // memory in that order too): then only checked.
        if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
        sorted_ = std::move(pairs);
        later_.clear();
    }

    // The place of the key, or null.
    int64_t *Find(Key key) {
        if (!later_.empty()) {
            auto found = later_.find(key);
            if (found != later_.end()) return &found->second;
        }
        auto found = std::lower_bound(sorted_.begin(), sorted_.end(), Pair(key, INT64_MIN));
        if (found == sorted_.end() || found->first != key || found->second == kGone) return nullptr;
        return &found->second;
    }
    const int64_t *Find(Key key) const { return const_cast<wincal_SealedOrders *>(this)->Find(key); }

    // The key's place, and whether it was put in now (as `order`).
    std::pair<int64_t *, bool> TryEmplace(Key key, int64_t order) {
        if (int64_t *held = Find(key)) return {held, false};
        return {&later_.emplace(key, order).first->second, true};
    }
    void Assign(Key key, int64_t order) { *TryEmplace(key, order).first = order; }

    void Erase(Key key) {
        if (later_.erase(key)) return;
        auto found = std::lower_bound(sorted_.begin(), sorted_.end(), Pair(key, INT64_MIN));
        if (found != sorted_.end() && found->first == key) found->second = kGone;
    }

private:
    static constexpr int64_t kGone = INT64_MIN;
    std::vector<Pair> sorted_;
    std::unordered_map<Key, int64_t> later_;
};
