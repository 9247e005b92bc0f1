#pragma once
// Ref<T>: a handle to an engine object that reads as none (nullptr) once its target is destroyed.
//
// A Ref is a pointer plus the target's shared "alive" flag. The flag drops the moment the target is marked for
// destruction (Object::Destroy marks at once and frees at the end of the frame), so a Ref never hands out an
// object that is about to go away. Keep Refs, never raw pointers, across frames.
#include <memory>
#include <type_traits>

namespace engine {

namespace detail {
struct Life {
    bool alive = true;   // drops when the target is marked destroyed
    bool freed = false;  // the target's memory is gone (engine use)
};
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = p->LifeBlock();
        if (life_ && !life_->alive) { ptr_ = nullptr; life_.reset(); }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.get()) {
        if (ptr_) life_ = o.life_;
    }

    // The target, or nullptr when none was set or it has been destroyed.
    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() { ptr_ = nullptr; life_.reset(); }

private:
    template <class U>
    friend class Ref;
    T* ptr_ = nullptr;
    std::shared_ptr<detail::Life> life_;
};

}  // namespace engine
