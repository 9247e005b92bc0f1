#pragma once
// The towed trailers of trailer mode: models and templates at "Assets/Prefabs/Trailers/<type>/<variant>", type 0
// the ordinary trailers (a utility trailer, a box trailer, a caravan) and type 1 those of the two trucks (a
// flatbed with crates, a box semi-trailer).
//
// Each template is a rigid body on two physics wheels with a box hit collider, the hitch joint (a six-degree
// joint whose anchor is the tip of the drawbar, all three moves locked, the turns limited), the CarTrailer
// component with its health, and breakable pieces (side boards, mudguards, doors that first swing on a hinge,
// crates). The body mesh has two sub-meshes, paint and glass, so that it takes the towing car's paint. The
// trailer's root sits on the ground under the axle; the drawbar tip is at the height of the cars' hitch points.
#include <filesystem>

namespace carmodels {

// The height of the drawbar tip above the ground: the cars' trailer anchors are at this height.
inline constexpr double kTrailerHitchHeight = 0.45;

// Writes the trailer models and templates; returns the number of files written.
int WriteTrailers(const std::filesystem::path& res);

}  // namespace carmodels
