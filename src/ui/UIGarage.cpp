/*
 * Puts one car on show in the garage and settles it on the floor over the next frames. OnStart
 * finds the camera and calls Show, which replaces the car and arms a frame counter that
 * OnLateUpdate works off. Both work on the same car reference, so a later Show swaps the car and
 * starts the fitting again.
 */
#include "ui/UIGarage.h"

#include "core/Cars.h"
#include "core/PlayerData.h"
#include "match/GarageCamera.h"
#include "match/MatchCars.h"
#include "platform/engine/Object.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "vehicle/CarInfo.h"

#include <algorithm>

using engine::GameObject;
using engine::Ref;

namespace {
Ref<GarageShowroom> s_showroom;
}

// Searches again whenever the kept reference is empty, so null comes back only while no showroom
// is found.
GarageShowroom* GarageShowroom::I() {
    if (!s_showroom.get()) s_showroom = Ref<GarageShowroom>(engine::Object::FindFirstObjectOfType<GarageShowroom>());
    return s_showroom.get();
}

void GarageShowroom::OnStart() {
    if (!cam) cam = Ref<GarageCamera>(engine::Object::FindFirstObjectOfType<GarageCamera>());
    Show(PlayerData::SelectedCar());
}

bool GarageShowroom::Show(int carId) {
    if (GameObject* old = car.get()) engine::Object::Destroy(old);
    // Cleared before the lookup so that a failed Show leaves no reference to the car just
    // destroyed.
    car = Ref<GameObject>();
    std::shared_ptr<engine::Template> model = Cars::I()->GetCar(carId);
    if (!model) {
        engine::Log::Errorf("the garage has no car {} to show", carId);
        return false;
    }
    GameObject* c = engine::Object::Instantiate(*model, transform()->position(), transform()->rotation());
    if (!c) return false;
    car = Ref<GameObject>(c);
    match::ApplyCatalogueCar(c->transform(), carId);
    // In the player's own colours and parts, as the matches show it.
    if (auto* info = c->GetComponent<CarInfo>()) info->ApplyCarSettings(nullptr, true, false, false);
    if (auto* rb = c->GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(true);
    fitFrames_ = 3;
    if (GarageCamera* g = cam.get()) {
        g->target = Ref<engine::Transform>(c->transform());
        g->LookAtTarget();
    }
    return true;
}

void GarageShowroom::OnLateUpdate() {
    GameObject* c = car.get();
    if (!c || fitFrames_ <= 0) return;
    --fitFrames_;
    bool any = false;
    float lowest = 0.0f;
    for (engine::Renderer* r : c->GetComponentsInChildren<engine::Renderer>()) {
        if (!r->enabled()) continue;
        const float y = r->bounds().min().y;
        lowest = any ? std::min(lowest, y) : y;
        any = true;
    }
    // Shifts by floor height minus lowest point: floor 0 and lowest -0.2 lift the car by 0.2, and
    // a car already resting on the floor moves by 0.
    if (any) c->transform()->SetPosition(c->transform()->position() + engine::Vector3(0, transform()->position().y - lowest, 0));
}

WRK_TYPE(GarageShowroom) { t.Field("cam", &GarageShowroom::cam); }
