/*
 * Sums the wheel's rpm into offset.y frame by frame and derives both the texture scroll and the
 * road wheels' angle from that one total. OnStart has to run first, since it fetches the material
 * and the rest position that OnUpdate writes back.
 */
#include "vehicle/TrackAnimation.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"
#include "vehicle/WheelModel.h"

using namespace engine;

void TrackAnimation::OnStart() {
    if (rend) {
        mat = rend->material();  // this track's own copy, assigned back to its renderer
        rend->SetMaterial(mat);
    }
    // Keeps x and z for good; OnUpdate replaces only y.
    pos = transform()->localPosition();
}

void TrackAnimation::OnUpdate() {
    float rpm = 0.0f;
    if (car && car->RearLeftWheelCollider && car->RearLeftWheelCollider->wheelCollider)
        rpm = car->RearLeftWheelCollider->wheelCollider->rpm();
    // At 60 rpm, factor 0.01 and a 0.02 s frame this adds 0.012. Without a car or wheel rpm is 0
    // and the track stands still.
    offset.y += Time::deltaTime() * rpm * rpmFactor;
    if (mat) mat->SetTextureOffset("_MainTex", offset);
    // Set from the total rather than added: offset 2 with factor 90 gives 180 degrees.
    for (const Ref<Transform>& w : trackWheels)
        if (w) w->SetLocalRotation(Quaternion::Euler(offset.y * rpmFactorWheels, 0.0f, 0.0f));
    if (wheel && wheel->wheelModel && wheel->wheelModel->transform()->parent()) {
        pos.y = wheel->wheelModel->transform()->parent()->localPosition().y + wheelOffset;
        transform()->SetLocalPosition(pos);
    }
}

WRK_TYPE(TrackAnimation) {
    t.Field("rend", &TrackAnimation::rend)
        .Field("offset", &TrackAnimation::offset)
        .Field("wheel", &TrackAnimation::wheel)
        .Field("car", &TrackAnimation::car)
        .Field("rpmFactor", &TrackAnimation::rpmFactor)
        .Field("rpmFactorWheels", &TrackAnimation::rpmFactorWheels)
        .Field("wheelOffset", &TrackAnimation::wheelOffset)
        .Field("trackWheels", &TrackAnimation::trackWheels);
}
