#pragma once
// What damage reads of a car's assembly record (CarInfo): the strength, the body deformer, the side bars.
// One place, so the rest of the damage code does not depend on the record's layout.
#include "core/Utility.h"
#include "platform/engine/Ref.h"

namespace engine {
class GameObject;
}
class MeshDeformer;
class CarInfo;

namespace CarAccess {
// A car's assembly record, found once; searched again while the car has none only after a body was built, merged
// or destroyed somewhere (VehicleHooks::BodyRevision), as the record comes with the car's assembly.
class InfoCache {
public:
    const CarInfo* Get(const engine::GameObject& car);

private:
    engine::Ref<CarInfo> info_;
    unsigned revision_ = 0;
    bool searched_ = false;
};

// CarInfo.carStrength of the car whose root holds `car`, or 1 when there is no usable value (finite, above 0).
float Strength(const engine::GameObject& car);
float Strength(const engine::GameObject& car, InfoCache& cache);
// Logs an error when the car's strength is unusable (the default 1 is used then).
void CheckStrength(const engine::GameObject& car);
// CarInfo.md: the car's body deformer, or none.
MeshDeformer* Deformer(const engine::GameObject& car);
// CarInfo.LimitDoorRotation: side bars are fitted.
bool LimitDoorRotation(const engine::GameObject& car);
// The graphics quality of the app root; None when there is no app root (tests, tools). Looked up at most once
// a frame.
Utility::GraphicsQuality Quality();

// The session tests of the damage rules, evaluated at most once per physics step or frame (each is a scene
// search when no session controller exists).
struct Session {
    bool singlePlayer = true;          // Utility::IsSinglePlayer
    bool multiplayerHost = false;      // Utility::IsMultiplayerHost
    bool decidesDamage = true;         // Utility::IsSinglePlayerOrHost, or a session without a runner yet
};
const Session& CurrentSession();

// A car's body deformer, found once; searched again while the car has none only after a body was built, merged
// or destroyed somewhere (VehicleHooks::BodyRevision).
class DeformerCache {
public:
    MeshDeformer* Get(const engine::GameObject& car);

private:
    engine::Ref<MeshDeformer> md_;
    unsigned revision_ = 0;
    bool searched_ = false;
};
// Registers damage's side of the vehicle seams (VehicleHooks::SetDamage); done at start-up, again by tests that
// reset the seams.
void InstallVehicleSeams();
}  // namespace CarAccess
