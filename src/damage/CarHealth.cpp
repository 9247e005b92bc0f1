/*
 * Keeps a car's health and derives its wear, HUD colour and death from it. ChangeHealth is the
 * local path and keeps a fixed order: limit, clamp, publish, wear, replay, death, HUD.
 * MP_SetHealth takes a value from outside and shares only the wear, death and HUD steps, so it
 * neither publishes nor records. Die can be reached from both paths or directly, and the alive
 * flag makes it act once.
 */
#include "damage/CarHealth.h"

#include <algorithm>
#include <cmath>

#include "core/GameSettings.h"
#include "core/Utility.h"
#include "damage/CarAccess.h"
#include "damage/DamageHooks.h"
#include "damage/MeshDeformer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Color.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "vehicle/CarComponents.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

void CarHealth::OnCreate() {
    curHealth = maxHealth;
    alive = true;
    glassI = 0;
}

void CarHealth::OnStart() { CarAccess::CheckStrength(*gameObject()); }

float CarHealth::Strength() const { return CarAccess::Strength(*gameObject(), info_); }

int CarHealth::GlassStage(float health) {
    float stage = Mathf::Round((1.0f - health / maxHealth) * 3.0f);
    // Written so that NaN falls to stage 0 along with negative results, which come from health
    // above 30. The min below handles health under 0: -15 gives 4.5 before rounding and ends at
    // stage 3.
    if (!(stage >= 0.0f)) return 0;
    return static_cast<int>(std::min(stage, 3.0f));
}

void CarHealth::ChangeHealth(float h, bool limitDamage) {
    if (!std::isfinite(h)) {
        Log::Errorf("Car '{}': health change {} refused", gameObject()->name(), h);
        return;
    }
    // 1. Per-hit cap, then whole points only.
    if (h < 0.0f && limitDamage) {
        // With strength 4 the cap is -1.5, so a change of -5 becomes -1.5 and then -1. Truncation
        // runs toward zero, so a hit of -0.9 takes nothing.
        h = std::max(h, -6.0f / Strength());
        h = std::trunc(h);
    }
    // 2.
    curHealth = std::clamp(curHealth + h, 0.0f, maxHealth);
    // 3. The host publishes.
    const CarAccess::Session& session = CarAccess::CurrentSession();
    // The value is rounded up when sent, so a car with 0.4 left is published as 1 and not as 0.
    if (!session.singlePlayer && (session.multiplayerHost || DamageOnline::Get().SessionWithoutRunner()) &&
        DamageOnline::Get().HasNetworkedCar(*gameObject()))
        DamageOnline::Get().SetHealth(*gameObject(), static_cast<int>(std::ceil(curHealth)));
    // 4., 5.
    ApplyWear();
    // 6.
    if (alive && DamageReplay::Get().Exists()) DamageReplay::Get().AddEventHealth(curHealth, transform());
    // 7.
    if (!invincible && curHealth <= 0.0f) {
        Die();
        if (DamageOnline::Get().HasNetworkedCar(*gameObject())) DamageOnline::Get().SetHealth(*gameObject(), 0);
    }
    // 8.
    UpdateHud();
}

void CarHealth::MP_SetHealth(float health) {
    if (!std::isfinite(health)) {
        Log::Errorf("Car '{}': replicated health {} refused", gameObject()->name(), health);
        return;
    }
    // A repeated value does no work, and a wreck ignores later health, so it cannot come back to
    // life this way.
    if (health == curHealth || !alive) return;
    curHealth = health;
    ApplyWear();
    if (!invincible && curHealth <= 0.0f) Die();
    UpdateHud();
}

void CarHealth::ApplyWear() {
    MeshDeformer* md = deformer_.Get(*gameObject());
    int stage = GlassStage(curHealth);
    // The glass offset and the shatter effect run only when the stage changes, in either
    // direction; the effect does not depend on a deformer.
    if (stage != glassI) {
        glassI = stage;
        if (md)
            if (auto glass = md->GlassMaterial()) glass->SetTextureOffset("_MainTex", {0.0f, offsets[stage]});
        CrashEffects::Get().GlassShatter(transform()->position());
    }
    if (md)
        if (auto paint = md->PaintMaterial()) paint->SetFloat("_Damage", 1.0f - curHealth / maxHealth);
}

void CarHealth::UpdateHud() {
    if (!hub_) hub_ = gameObject()->GetComponent<CarComponents>();
    CarComponents* hub = hub_;
    if (!hub || !hub->isPlayer) return;
    // At health 15 the colour is halfway between red and white.
    Color target = curHealth > 0.0f ? Color::Lerp(Color::red(), Color::white(), curHealth / maxHealth) : Color::black();
    DamageHud::Get().BodyIconColor(target, true, Color::yellow());
}

void CarHealth::Die() {
    if (!alive) return;
    alive = false;
    if (auto* controller = gameObject()->GetComponent<Kyvo_CarControllerV3>()) controller->Destroy();
    Vector3 centre = transform()->position();
    for (auto& piece : disconnectOnDeath) {
        GameObject* go = piece;
        if (!go) continue;
        go->transform()->SetParent(nullptr, true);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize({0.25f, 0.8f, 0.8f});
        Rigidbody* rb = go->GetComponent<Rigidbody>();
        if (!rb) rb = go->AddComponent<Rigidbody>();
        // A remaining hinge would keep tying the piece to the body it was joined to.
        if (auto* hinge = go->GetComponent<HingeJoint>()) Object::Destroy(hinge);
        go->SetLayerRecursively(GameSettings::layerNoDamage);
        rb->AddExplosionForce(kWreckForce, centre, kWreckRadius, kWreckUpwards);
    }
}

WRK_TYPE(CarHealth) {
    t.Field("curHealth", &CarHealth::curHealth)
        .Field("invincible", &CarHealth::invincible)
        .Field("disconnectOnDeath", &CarHealth::disconnectOnDeath);
}
