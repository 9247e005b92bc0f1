// What the car code and the damage rules call in match play: the vehicle's match hooks (the manager's state,
// the wreck's report, the ground reset) and the damage's match seam (the player's dealt damage, camera shake).
#include "damage/DamageHooks.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerDemolition.h"
#include "match/GameManagerFreedrive.h"
#include "match/PlayerBase.h"
#include "match/PlayerCameraManager.h"
#include "platform/engine/GameObject.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/VehicleHooks.h"

namespace {

// Looks the manager up again on each call and stores nothing, so one object can serve match after
// match, including the time between them when there is no manager.
class MatchVehicleHooks final : public VehicleMatchHooks {
public:
    bool HasMatchManager() const override { return GameManagerBase::Instance() != nullptr; }
    bool IsSinglePlayerOrHost() const override {
        const GameManagerBase* gm = GameManagerBase::Instance();
        // Without a manager the car counts as locally controlled, so the answer is true.
        return !gm || gm->IsSinglePlayerOrHost();
    }
    float ResetHeight() const override {
        const GameManagerBase* gm = GameManagerBase::Instance();
        // The fallback height applies only while no manager exists to supply its own.
        return gm ? gm->resetHeight : -500.0f;
    }
    bool IsSinglePlayer() const override { return GameManagerBase::IsSinglePlayer; }
    bool IsFreeDrive() const override { return GameManagerFreedrive::I() != nullptr; }
    bool HasPlayerLocal(const engine::GameObject& car) const override { return car.GetComponent<PlayerLocal>() != nullptr; }
    void DestroyedCar(engine::GameObject& car, bool player) override {
        if (GameManagerBase* gm = GameManagerBase::Instance()) gm->DestroyedCar(&car, player);
    }
    void ResetCarToGround(Kyvo_CarControllerV3& car, const engine::Vector3& position, float verticalOffset) override {
        GameManagerBase::ResetCarToGround(car.transform(), position, verticalOffset);
    }
};

class MatchDamage final : public DamageMatch {
public:
    void AddPlayerDealtDamage(float damage) override {
        // Dealt damage is counted by the demolition manager alone; in other modes the call has no
        // effect.
        if (GameManagerDemolition* gm = GameManagerDemolition::I()) gm->AddPlayerDealtDamage(damage);
    }
    void PlayerCameraCollision(const engine::Collision& collision) override {
        if (PlayerCameraManager* cams = PlayerCameraManager::I()) cams->Collision(collision);
    }
};

MatchVehicleHooks g_vehicleHooks;
MatchDamage g_damage;

// The initialiser runs for its side effect, before main in a normal static build. The two hook
// objects must stay defined above it: statics of one source file are constructed in order, and the
// pointers handed over here have to refer to finished objects.
[[maybe_unused]] const bool kInstalled = [] {
    VehicleHooks::SetMatch([] { return static_cast<VehicleMatchHooks*>(&g_vehicleHooks); });
    DamageMatch::Install(&g_damage);
    return true;
}();

}  // namespace
