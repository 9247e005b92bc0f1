#pragma once
// What the car code calls in the game's higher layers: match play, damage, the HUD, sound and effects.
//
// The vehicle library sits below those libraries and names only the interfaces of this file. Each higher
// library implements its interface and registers a provider once (for example from a static initialiser):
//
//     VehicleHooks::SetMatch([] { return &theMatchHooks; });          // match: GameManagerBase and friends
//     VehicleHooks::SetParticles([]() -> ParticleService* { return ParticleManager::I(); });
//
// A provider is asked at every use, so it may hand out a scene object that comes and goes (it returns nullptr
// while there is none). Nothing registered, or a provider that returns nullptr, gives the null version: calls
// do nothing and queries answer as for a car with no match, no HUD and no effects around it. The car code makes
// every call exactly where the game's rules put it, so a higher library only has to plug in.
//
// Two seams are components rather than providers, because a car carries them: CarAudioBase (the car's sound hub,
// CarAudio) and ExhaustBase (Kyvo_Exhaust). The audio library derives its components from them; a car without
// one simply has no sound or no exhaust.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {
class GameObject;
class Renderer;
class Transform;
}  // namespace engine

class Kyvo_CarControllerV3;
class CarData;
class CarPart;
class CarComponents;

// ---- match play (the match library: GameManagerBase, GameManagerFreedrive, PlayerLocal) ------------------------
class VehicleMatchHooks {
public:
    virtual ~VehicleMatchHooks() = default;
    // A match manager exists (GameManagerBase::Instance()). Without one the reset check does nothing and the
    // wreck reports to nobody.
    virtual bool HasMatchManager() const { return false; }
    // The match manager's IsSinglePlayerOrHost: this device decides the cars (online clients never reset cars).
    virtual bool IsSinglePlayerOrHost() const { return true; }
    // The match manager's resetHeight (m): a car below it is put back on the ground.
    virtual float ResetHeight() const { return -500.0f; }
    // The static GameManagerBase::IsSinglePlayer flag (the reset button shows only in single player).
    virtual bool IsSinglePlayer() const { return true; }
    // A free-drive manager exists (wheels fall off by damage only there).
    virtual bool IsFreeDrive() const { return false; }
    // The car object carries the local player's driver (PlayerLocal).
    virtual bool HasPlayerLocal(const engine::GameObject& /*car*/) const { return false; }
    // The wreck's report (GameManagerBase::DestroyedCar); called once per wreck.
    virtual void DestroyedCar(engine::GameObject& /*car*/, bool /*player*/) {}
    // GameManagerBase::ResetCarToGround. The null version is PlaceCarOnGround below (the match version adds the
    // trailer's reset).
    virtual void ResetCarToGround(Kyvo_CarControllerV3& car, const engine::Vector3& position, float verticalOffset);
};

// The ground reset without a match around: upright with the car's heading (yaw from its local Euler angles,
// pitch and roll 0); a ray straight down from position + verticalOffset * up, at most 100 m, against
// GameSettings::groundLayers; x and z of position and the hit height + 0.75 (no hit: the car's height + 1);
// velocity and angular velocity zero.
void PlaceCarOnGround(Kyvo_CarControllerV3& car, const engine::Vector3& position, float verticalOffset);

// ---- the in-match HUD (the ui library) -----------------------------------------------------------------------
class VehicleHudHooks {
public:
    virtual ~VehicleHudHooks() = default;
    // UIButtonResetCar.I.ToggleButton (when the button exists).
    virtual void ToggleResetButton(bool /*show*/) {}
    // UIMinimap.I.SetIconColor: the wreck turns the car's radar icon black.
    virtual void SetMinimapIconColor(engine::GameObject& /*car*/, const engine::Color& /*color*/) {}
    // UIIngamePlayerIconsBase.I.RemoveCar.
    virtual void RemovePlayerIcon(engine::GameObject& /*car*/) {}
    // UICarStatus.DamagedPart on UIPlayer.I.uiStatus: a part of the player's car took damage.
    virtual void DamagedPart(CarPart& /*part*/, bool /*flash*/) {}
};

// ---- damage (the damage library: CarHealth, MeshDeformer) -------------------------------------------------------
class VehicleDamageHooks {
public:
    virtual ~VehicleDamageHooks() = default;
    // CarHealth.curHealth of the car (0..30); a car without health reads as full.
    virtual float CurrentHealth(const CarComponents& /*car*/) const { return 30.0f; }
    // The renderer of the car's merged, dentable body (the MeshDeformer's smR), or none. Its second shared
    // material is the glass whose "_MainTex" carries the brake lights.
    virtual engine::Renderer* BodyRenderer(const Kyvo_CarControllerV3& /*car*/) const { return nullptr; }
};

// ---- the car assembly's visuals (CarInfo, MeshMergerWheels) -----------------------------------------------------
class CarVisualHooks {
public:
    virtual ~CarVisualHooks() = default;
    // The merged wheel renderer (MeshMergerWheels.smr), or none; its material shows the tyre texture.
    virtual engine::Renderer* WheelRenderer(const Kyvo_CarControllerV3& /*car*/) const { return nullptr; }
    // The car's tyre option (CarInfo.tyreIndex, into CarCustomization::tyres).
    virtual int TyreIndex(const Kyvo_CarControllerV3& /*car*/) const { return 0; }
    // The car's data (CarInfo's CarData), or none; the wheels read their tyre widths from it.
    virtual const CarData* Data(const Kyvo_CarControllerV3& /*car*/) const { return nullptr; }
};

// ---- shared effects (CarEffects of the audio library) ----------------------------------------------------------
class VehicleEffectsHooks {
public:
    virtual ~VehicleEffectsHooks() = default;
    // The wreck's death effect: one entry of CarEffects.I.particlesDeath, chosen uniformly at random (global
    // generator), created at the position with no rotation.
    virtual void SpawnDeathEffect(const engine::Vector3& /*position*/) {}
};

// ---- the particle service (ParticleManager) -----------------------------------------------------------------
// One emitter record (ParticleManager.ParticleSystemCustom): the service emits from every enabled record at its
// position with its velocity. The service may hand out a type derived from it.
struct ParticleEmitterRecord {
    virtual ~ParticleEmitterRecord() = default;
    int id = 0;  // emitter id: exhaust 0, exhaust flame 1, skid 2, smoke 3, fire 4
    bool enabled = false;
    engine::Vector3 position;
    engine::Vector3 velocity;
    float startSpeed = 0.0f;  // the emitter's start speed (m/s), filled by the service
};

class ParticleService {
public:
    virtual ~ParticleService() = default;
    // A new record of the emitter id, registered and not enabled (GetCustomById).
    virtual std::shared_ptr<ParticleEmitterRecord> GetCustomById(int id) = 0;
    // Switches a record to another emitter id (ChangeTo).
    virtual void ChangeTo(ParticleEmitterRecord& record, int id) = 0;
    // Forgets a record; it emits no more.
    virtual void Unregister(const std::shared_ptr<ParticleEmitterRecord>& record) = 0;
};

// ---- sound and exhaust: components of the car -------------------------------------------------------------
// The car's sound hub (CarAudio of the audio library derives from this).
class CarAudioBase : public engine::Behaviour {
public:
    // On the controller's first frame; isPlayer: the car has the local player's driver.
    virtual void Setup(bool /*isPlayer*/) {}
    // Every frame (runAudio) and after each network tick.
    virtual void UpdateManual() {}
    // A gear change starts.
    virtual void PlayShiftSound() {}
    // The wreck tears the sound down.
    virtual void Destroy() {}
    // SetEngine: the engine sound controller takes the engine's sound (a resource path).
    virtual void SetEngineSound(const std::string& /*sound*/) {}
};

// The car's exhaust effects (Kyvo_Exhaust of the audio library derives from this).
class ExhaustBase : public engine::Behaviour {
public:
    virtual void UpdateManual() {}
    // The wreck removes the exhaust.
    virtual void Destroy() {}
};

// ---- registration ------------------------------------------------------------------------------------------
namespace VehicleHooks {
void SetMatch(std::function<VehicleMatchHooks*()> provider);
void SetHud(std::function<VehicleHudHooks*()> provider);
void SetDamage(std::function<VehicleDamageHooks*()> provider);
void SetVisuals(std::function<CarVisualHooks*()> provider);
void SetEffects(std::function<VehicleEffectsHooks*()> provider);
void SetParticles(std::function<ParticleService*()> provider);

// The registered implementation, or the null version (never null).
VehicleMatchHooks& Match();
VehicleHudHooks& Hud();
VehicleDamageHooks& Damage();
CarVisualHooks& Visuals();
VehicleEffectsHooks& Effects();
// None when no particle service exists (the wreck then starts no smoke and fire).
ParticleService* Particles();
// A record from the service, or a detached record of that id that nothing emits from when there is none.
std::shared_ptr<ParticleEmitterRecord> NewEmitter(int id);
// Unregisters a record from the service, if the service exists.
void ReleaseEmitter(const std::shared_ptr<ParticleEmitterRecord>& record);

// A count that moves whenever a car body (a deformer or its merged renderer) is built, merged again or destroyed,
// and whenever the damage hooks are replaced. Lookups of a car's body keep their answer while it stands still.
unsigned BodyRevision();
void BodyChanged();

// Tests: back to the null versions.
void ResetForTests();
}  // namespace VehicleHooks
