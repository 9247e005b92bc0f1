#pragma once
// The sound and exhaust objects of a car template: the sound hub CarAudio on the car's root with its engine, shift
// and turbo sounds on child objects and the brake, skid and rolling sources under "Sounds", and the exhaust
// effects (Kyvo_Exhaust, a smoke point at the tip of every tail pipe, the flame light).
#include <string>

#include "Body.h"
#include "common/ContentCommon.h"

namespace carmodels {

struct CarFx {
    std::string engineSound;  // the EngineSound asset of the car's first engine option
    const Mesh* exhaustSingle = nullptr;  // the tail pipe meshes in the car's space (their tips are the exhaust points)
    const Mesh* exhaustDual = nullptr;
};

// Adds the objects to the car template `car` (its root document). The exhaust points go under the template's
// "ExhaustSingle" and "ExhaustDual" objects, so the exhaust of the fitted engine option smokes; the vehicle
// controller's `exhaust` names the new Kyvo_Exhaust.
void AddCarFx(content::ordered& car, const CarFx& fx);

// The police roof attachments (light bar 2 and antenna 5) get their siren: PoliceSiren on the template's root,
// switching a "Siren" object (off at first) with two alternating flashes, red and blue, and the wailing siren sound.
// Other options are left alone.
void AddSirenFx(content::ordered& roof, int option);

// Tip centres of the pipes of one exhaust mesh: the rearmost ring of each pipe (pipes told apart by the side of
// the car they run on).
std::vector<V3> ExhaustTips(const Mesh& pipes);

}  // namespace carmodels
