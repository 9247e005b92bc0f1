#pragma once
// LoadableResource<T>: a resource loaded from the resources on first use and kept until Clear(). A concrete kind
// forms its resource path from `index` (Path()); Item() loads it when nothing is held (or what was held has been
// destroyed) and returns it.
#include "platform/engine/Resources.h"

#include <memory>
#include <string>

namespace engine {

template <class T>
class LoadableResource {
public:
    std::shared_ptr<T> res;
    int index = 0;

    virtual ~LoadableResource() = default;
    virtual std::string Path() const = 0;

    // The resource (none, with the engine's error line, when nothing loads at Path()).
    T* Item() {
        if (!res || res->destroyed()) res = Resources::Load<T>(Path());
        return res.get();
    }
    // Forgets the resource; the next Item() loads it again.
    void Clear() { res.reset(); }
};

}  // namespace engine
