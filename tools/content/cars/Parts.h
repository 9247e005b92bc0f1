#pragma once
// The bolt-on parts of the customisation catalogue, one mesh set per option, each in the frame of the mount it
// replaces (see the car templates): wheels of unit radius, bumpers and spoilers one unit wide, side bars one
// unit long.
#include <vector>

#include "common/MeshBuilder.h"

namespace carmodels {

using namespace content;  // the shared mesh builder

struct WheelMeshes {
    Mesh wheel;    // rim and tyre, radius 1 in y and z, about 0.18 wide in x; uvs: tyre in u < 0.5, rim in u > 0.5
    Mesh disk;     // brake disk inside the rim
    Mesh caliper;  // calliper at the top of the disk
    Mesh shadow;   // a flat blob on the ground
};

WheelMeshes BuildWheel(int rimOption);
Mesh BuildBumper(int option, bool front);  // option 0: the factory moulding
Mesh BuildSpoiler(int option);             // option 0: empty
Mesh BuildSidebar(int option);             // option 0: empty
Mesh BuildRoofAttachment(int option);      // option 0: empty
Mesh BuildEngine(int engine, Mesh& chrome); // block and heads; chrome gets the air box and pipes

}  // namespace carmodels
