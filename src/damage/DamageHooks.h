#pragma once
// DamageHooks: the seams through which damage reaches the subsystems above it (effects, HUD, match, replay,
// online). Each seam is a class of virtuals whose defaults do nothing (or the plain default the game falls back
// on); the subsystem that fills it derives from it and installs its instance:
//
//   class HudCanvas : public engine::Behaviour, public DamageHud {
//       void OnCreate() override { DamageHud::Install(this); }
//       void OnDestroyed() override { DamageHud::Uninstall(this); }
//       void BodyIconColor(...) override { ... }
//   };
//
// Without an installed instance the default answers, so a scene without HUD, sound or replay runs.
// Main thread only.
#include <string>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace engine {
class Collision;
class GameObject;
class Transform;
}  // namespace engine
class CarTrailer;

// The installed instance of seam T, or T's default.
template <class T>
class DamageSeam {
public:
    static T& Get() { return installed_ ? *installed_ : Default(); }
    static bool IsInstalled() { return installed_ != nullptr; }
    static void Install(T* instance) { installed_ = instance; }
    // Removes `instance` if it is the installed one (a later Install by someone else stays).
    static void Uninstall(T* instance) {
        if (installed_ == instance) installed_ = nullptr;
    }

protected:
    static T& Default() {
        static T instance;
        return instance;
    }

private:
    static inline T* installed_ = nullptr;
};

// Crash sounds and effects (audio and particles fill it, from the shared effects asset CarEffects).
class CrashEffects : public DamageSeam<CrashEffects> {
public:
    virtual ~CrashEffects() = default;
    // A crash one-shot at `point`, audible from minDistance to maxDistance metres: a uniformly random clip of
    // CarEffects::crashAudio at a volume drawn uniformly from CarEffects::crashVolume (x to y); nothing when
    // there is no clip.
    virtual void CrashSound(const engine::Vector3& /*point*/, float /*minDistance*/, float /*maxDistance*/) {}
    // Crash particles at `point` (CollisionManager::CollisionParticles): a uniformly random template of
    // CarEffects::crashParticles at the point without rotation, destroyed 5 s later; nothing when there is none.
    virtual void CrashParticles(const engine::Vector3& /*point*/) {}
    // A car's glass cracked a stage further: CarEffects::glassShatterPrefab at `position` without rotation,
    // destroyed 2 s later; nothing when there is none.
    virtual void GlassShatter(const engine::Vector3& /*position*/) {}
};

// The in-match HUD (the ui fills it). A part's hit reaches UICarStatus.DamagedPart through the vehicle's
// VehicleHudHooks::DamagedPart.
class DamageHud : public DamageSeam<DamageHud> {
public:
    virtual ~DamageHud() = default;
    // The player's body icon (UIPlayer.uiStatus.carBody): target colour, flash, flash colour.
    virtual void BodyIconColor(const engine::Color& /*target*/, bool /*flash*/, const engine::Color& /*flashColor*/) {}
    // UITrailerStatus.Damaged: the player's trailer took a hit.
    virtual void TrailerDamaged(CarTrailer& /*trailer*/, bool /*flash*/) {}
};

// The match (the match managers and cameras fill it).
class DamageMatch : public DamageSeam<DamageMatch> {
public:
    virtual ~DamageMatch() = default;
    // GameManagerDemolition.AddPlayerDealtDamage: only a demolition match scores it.
    virtual void AddPlayerDealtDamage(float /*damage*/) {}
    // PlayerCameraManager.Collision: the player's car touched something (camera shake).
    virtual void PlayerCameraCollision(const engine::Collision& /*collision*/) {}
};

// The replay recorder (the replay fills it, with its trailer variant).
class DamageReplay : public DamageSeam<DamageReplay> {
public:
    virtual ~DamageReplay() = default;
    // Whether a recorder exists (ReplayBase.I).
    virtual bool Exists() { return false; }
    // ReplayBase.AddEventCollision: the contact, the first car's frame, the second car's frame or none.
    virtual void AddEventCollision(const engine::Collision& /*collision*/, engine::Transform* /*car1*/,
                                   engine::Transform* /*car2*/) {}
    // ReplayBase.AddEventHealth: a car's health after a change.
    virtual void AddEventHealth(float /*health*/, engine::Transform* /*car*/) {}
};

// Online play (the networked car controller fills it).
class DamageOnline : public DamageSeam<DamageOnline> {
public:
    virtual ~DamageOnline() = default;
    // Whether the car carries a networked controller (MP_CarController).
    virtual bool HasNetworkedCar(engine::GameObject& /*car*/) { return false; }
    // MP_CarController.SetHealth: publishes the host's health of the car.
    virtual void SetHealth(engine::GameObject& /*car*/, int /*health*/) {}
    // Whether an online session controller exists whose networking runner is not there yet.
    virtual bool SessionWithoutRunner() { return false; }
};
