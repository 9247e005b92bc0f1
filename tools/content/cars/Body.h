#pragma once
// The car body: a closed shell lofted from cross-sections along the car's length, cut into the mesh parts the
// game reads (paint shell, glass, hood, trunk, both doors, the plate panels), plus the small parts that sit on
// it (lights, interior, frame, exhausts, roll cages). Everything in the car's own space: the root at the ground
// between the axles, z forward.
#include <string>
#include <vector>

#include "common/MeshBuilder.h"

namespace carmodels {

using namespace content;  // the shared mesh builder

enum class Style { Hatch, Van, Saloon, Pickup, Coupe, Racer, Buggy };

// The shape numbers of one car, drawn from its catalogue entry.
struct BodyParams {
    Style style = Style::Saloon;
    double length = 4.2, width = 1.8, height = 1.4;
    double wheelbase = 2.6, track = 1.5, wheelRadius = 0.33;
    double axleShift = 0.0;      // both axles moved forward by this (front-engined cars sit back)
    double archScale = 1.15;     // arch radius per wheel radius
    double roofScale = 1.0;      // roof height factor
    bool popupLights = false;
};

// Key stations and heights of a body, in metres (z forward, y up).
struct BodyFrame {
    double zFront, zRear;              // bumper ends
    double zAxleF, zAxleR;             // axles
    double zWindscreen, zRoofF, zRoofR, zBoot;  // windscreen base, roof front and rear, rear window base
    double yBottom, yBelt, yRoof, yNose, yTail;
    double halfWidth, roofHalfWidth;
    double doorFront, doorRear;        // door cuts
};

struct Hinge {
    V3 pivot;  // hinge point in car space
};

struct BodyOut {
    BodyFrame f;
    Mesh body, glass, hood, hoodCutout, trunk, doorL, doorR, plateFront, plateRear;
    Hinge hoodHinge, trunkHinge, doorLHinge, doorRHinge;
    Mesh lightsHead, lightsTail, brakeLights, popupL, popupR;
    V3 popupPivotL, popupPivotR;
    Mesh interior, seat, steeringWheel, dashboard;
    V3 steeringPivot;
    Mesh frame, exhaustSingle, exhaustDual;
    Mesh shadowHull;          // a coarse closed copy of the shell that casts the body's shadow
    std::vector<Mesh> cages;  // one per cage option; option 0 is empty
    V3 roofTop;               // where roof attachments sit
    V3 spoilerMount;          // rear deck point for spoilers
    V3 engineBay;             // where the engine model sits
    V3 bumperFront, bumperRear;  // bumper mount points
    double bumperWidth = 1.0;  // the bumpers' scale across the car
    double sillY = 0.3;       // side-bar height
};

BodyOut BuildBody(const BodyParams& p);

// Counts of the quads that became each part (tests of the generator read them).
Style StyleForType(int carType);

}  // namespace carmodels
