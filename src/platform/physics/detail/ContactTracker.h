#pragma once
// Which collider pairs started or stopped touching in a step: the pairs touching now are compared with those of
// the last step, both sorted by pair key, in one merge pass. Free of Bullet and of the engine; the world fills it
// from Bullet's contact manifolds and turns its events into contact and trigger callbacks.
//
// Events come in key order:
// - Begin: a solid pair that touches now and did not touch in the last step;
// - Enter: the same for a pair with a trigger;
// - Exit: a trigger pair that touched in the last step and does not touch now.
// A pair that goes on touching raises nothing and keeps the payload it began with. Solid pairs raise nothing
// when they separate: they begin anew when they touch again.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics_detail {

// The key of an unordered pair of ids (the smaller id in the high half).
inline std::uint64_t PairKey(int a, int b) {
    std::uint32_t x = std::uint32_t(a), y = std::uint32_t(b);
    if (x > y) std::swap(x, y);
    return (std::uint64_t(x) << 32) | y;
}

enum class PairEvent : std::uint8_t { Begin, Enter, Exit };

template <class Payload>
class ContactTracker {
public:
    struct Pair {
        std::uint64_t key = 0;
        bool trigger = false;
        Payload payload{};
    };
    static constexpr std::size_t kNone = std::size_t(-1);

    // `touching`: this step's pairs, sorted by key, one entry a key. `emit(event, pair, index)` is called for each
    // event with a mutable pair (a new pair's payload may be completed there: it is kept while the pair touches);
    // index is the pair's place in `touching` for Begin and Enter, kNone for Exit (the pair is then the one of the
    // last step). `touching` becomes the tracked set and is left empty.
    template <class Emit>
    void Update(std::vector<Pair>& touching, Emit&& emit) {
        std::size_t prev = 0;
        for (std::size_t i = 0; i < touching.size(); ++i) {
            Pair& now = touching[i];
            for (; prev < pairs_.size() && pairs_[prev].key < now.key; ++prev)
                if (pairs_[prev].trigger) emit(PairEvent::Exit, pairs_[prev], kNone);
            if (prev < pairs_.size() && pairs_[prev].key == now.key) {
                now = std::move(pairs_[prev++]);  // goes on touching: keeps what it began with
                continue;
            }
            emit(now.trigger ? PairEvent::Enter : PairEvent::Begin, now, i);
        }
        for (; prev < pairs_.size(); ++prev)
            if (pairs_[prev].trigger) emit(PairEvent::Exit, pairs_[prev], kNone);
        pairs_.swap(touching);
        touching.clear();
    }

    const std::vector<Pair>& pairs() const { return pairs_; }
    void Clear() { pairs_.clear(); }

private:
    std::vector<Pair> pairs_;
};

}  // namespace engine::physics_detail
