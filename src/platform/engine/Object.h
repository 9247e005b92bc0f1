#pragma once
// Object: the base of every engine object (game objects, components, loaded assets).
//
// Lifetime rules:
// - Instance ids grow in creation order over all objects (game objects, components and assets alike).
// - Destroy(obj) marks the object at once: Refs to it read as none, its hooks stop. It is freed at the end of
//   the frame (its OnDisable / OnDestroyed hooks run then), so an object may destroy itself inside its own hook.
// - Destroy(obj, seconds) does the same after that many seconds of game time.
// - DestroyImmediate(obj) frees now. When the object (or one below it) is running a hook at that moment it
//   cannot be freed under its own feet: it is then destroyed as Destroy would, with a warning.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace engine {

class GameObject;
class Transform;
class Component;
class Template;
class Scene;  // NOLINT(bugprone-forward-declaration-namespace): engine::Scene, defined in Scene.h

// Whether a search also looks at objects that are not active in the hierarchy (and disabled behaviours).
enum class FindInactive { Exclude, Include };

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    virtual const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    // True once Destroy or DestroyImmediate was called on this object (or on what owns it).
    bool destroyed() const { return destroyed_; }

    // The shared flag behind Ref<T>.
    const std::shared_ptr<detail::Life>& LifeBlock() const;

    // --- lifetime ---------------------------------------------------------------------------------------------
    static void Destroy(Object* obj, float delaySeconds = 0.0f);
    static void DestroyImmediate(Object* obj);
    // Moves the root of the object's hierarchy into the persistent scene, which survives scene loads.
    static void DontDestroyOnLoad(Object* obj);

    // --- instantiation ------------------------------------------------------------------------------------------
    // Builds a copy of a template (or of a live game object) with its creation hooks run inside the call.
    // References inside the original point into the copy. Returns nullptr (with one error line) on failure.
    static GameObject* Instantiate(const Template& original);
    static GameObject* Instantiate(const Template& original, Transform* parent, bool worldPositionStays = false);
    static GameObject* Instantiate(const Template& original, const Vector3& position, const Quaternion& rotation,
                                   Transform* parent = nullptr);
    // The same for a template held by pointer (a template field); nullptr with an error line when it is empty.
    static GameObject* Instantiate(const std::shared_ptr<Template>& original);
    static GameObject* Instantiate(const std::shared_ptr<Template>& original, Transform* parent,
                                   bool worldPositionStays = false);
    static GameObject* Instantiate(const std::shared_ptr<Template>& original, const Vector3& position,
                                   const Quaternion& rotation, Transform* parent = nullptr);
    static GameObject* Instantiate(const GameObject& original);
    static GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays = false);
    static GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                                   Transform* parent = nullptr);
    // Clones the component's game object and returns the matching component of the copy.
    template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
    static T* Instantiate(const T& original, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
    template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
    static T* Instantiate(const T& original, Transform* parent = nullptr, bool worldPositionStays = false);

    // --- search over the loaded scenes (scene order, then hierarchy order) --------------------------------------
    template <class T>
    static T* FindFirstObjectOfType(FindInactive inactive = FindInactive::Exclude);
    template <class T>
    static std::vector<T*> FindObjectsOfType(FindInactive inactive = FindInactive::Exclude);

protected:
    // For the engine's own bookkeeping: marks the object destroyed and drops its Refs.
    void MarkDestroyed();

private:
    friend class Runtime;
    friend struct Internal;
    int instanceId_;
    bool destroyed_ = false;
    std::string name_;
    mutable std::shared_ptr<detail::Life> life_;
};

}  // namespace engine
