#pragma once
// SharedDataAsset<T>: the game's one instance of a data asset (settings, catalogues, effect lists), reached as
// T::I(). The first use loads it from the resources at T::kResourcePath; when that fails (missing, malformed, of
// another type) the engine has logged why, one more error line says what the game goes on with (T::kWhenMissing),
// and a default-constructed T serves instead, so I() is never none. An instance that was destroyed is loaded
// again on the next use.
//
//   class Catalogue : public engine::DataAsset, public engine::SharedDataAsset<Catalogue> {
//   public:
//       static constexpr const char* kResourcePath = "ScriptableObjects/Catalogue";
//       static constexpr const char* kWhenMissing = "an empty catalogue is used";
//       void OnInstanceLoaded();  // optional: runs on each instance I() loads or makes (not on SetInstance)
//   };
//
// SetInstance replaces the instance as it is (tools and tests build catalogues in code); ResetInstance forgets
// it, so that the next I() loads the asset again.
#include <memory>

#include "platform/engine/Resources.h"
#include "platform/io/Log.h"

namespace engine {

template <class T>
class SharedDataAsset {
public:
    static T* I() {
        std::shared_ptr<T>& inst = Slot();
        if (!inst || inst->destroyed()) {
            inst = Resources::Load<T>(T::kResourcePath);
            if (!inst) {
                Log::Errorf("\"{}\" could not be loaded; {}", T::kResourcePath, T::kWhenMissing);
                inst = std::make_shared<T>();
            }
            if constexpr (requires(T& t) { t.OnInstanceLoaded(); }) inst->OnInstanceLoaded();
        }
        return inst.get();
    }

    static void SetInstance(std::shared_ptr<T> instance) { Slot() = std::move(instance); }
    static void ResetInstance() { Slot().reset(); }

private:
    static std::shared_ptr<T>& Slot() {
        static std::shared_ptr<T> instance;
        return instance;
    }
};

}  // namespace engine
