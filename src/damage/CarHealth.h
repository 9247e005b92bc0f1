#pragma once
// CarHealth: a car's body health on a fixed scale of 0 to 30, its visible wear and its wreck.
//
// The damage pass lowers health through ChangeHealth with the per-hit cap: one hit removes at most
// 6 / carStrength points, truncated to a whole number, so health stays whole. Every change sets the glass stage
// (round((1 - health / 30) * 3) in single precision: 26-30 stage 0, 16-25 stage 1, 5-15 stage 2, 0-4 stage 3),
// the paint's "_Damage" wear (1 - health / 30), records a replay health event, publishes the host's health
// online and colours the player's body icon. At 0 a car that is not invincible is wrecked once (Die): the
// controller's Destroy, and the disconnectOnDeath pieces thrown off the car. Main thread only.
//
// Values that may come from another player (MP_SetHealth) are refused when not finite; the glass stage is
// clamped to its four pictures whatever the value.
#include <vector>

#include "damage/CarAccess.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace engine {
class GameObject;
}
class CarComponents;

class CarHealth : public engine::Behaviour {
public:
    static constexpr float maxHealth = 30.0f;
    // Vertical "_MainTex" offset of the glass material for the stages 0 to 3.
    static constexpr float offsets[4] = {0.75f, 0.5f, 0.25f, 0.0f};
    // The piece a wreck throws off gets a box of this size and this push.
    static constexpr float kWreckForce = 500.0f, kWreckRadius = 10.0f, kWreckUpwards = 3.0f;

    float curHealth = maxHealth;
    bool alive = true;
    bool invincible = false;
    int glassI = 0;
    std::vector<engine::Ref<engine::GameObject>> disconnectOnDeath;

    void OnCreate() override;
    void OnStart() override;

    // The only way this device changes health: h < 0 with limitDamage takes the per-hit cap and truncation.
    void ChangeHealth(float h, bool limitDamage);
    // Online client: the host's health, taken as sent.
    void MP_SetHealth(float health);
    // Wrecks the car once.
    void Die();
    void MP_Die() { Die(); }

    // The glass stage of a health value (0..3).
    static int GlassStage(float health);
    // The car's strength (CarInfo.carStrength), or 1 when the car gives none that is usable (finite, above 0).
    float Strength() const;

private:
    void ApplyWear();
    void UpdateHud();
    CarAccess::DeformerCache deformer_;
    mutable CarAccess::InfoCache info_;
    engine::Ref<CarComponents> hub_;
};
