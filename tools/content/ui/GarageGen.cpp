// The garage behind the main menu (Prefabs/Garage/Showroom): a concrete hall floor with a metal turntable in the
// middle where the player's car stands, a key light with shadows, a cool back light and the hall's ambient
// light. The floor geometry uses the track generator's mesh format, so the game loads it like a track piece.
#include <filesystem>

#include "../tracks/Geometry.h"
#include "common/ContentCommon.h"

namespace fs = std::filesystem;
using content::ordered;

namespace {

ordered V3j(double x, double y, double z) { return ordered::array({x, y, z}); }
ordered Colour(double r, double g, double b) { return ordered::array({r, g, b, 1.0}); }

ordered Piece(const fs::path& out, const std::string& name, const tracks::MeshBuilder& mesh, const std::string& material) {
    const std::string geo = "Garage/Geometry/" + name;
    content::WriteBytesIfChanged(out / (geo + ".trackmesh"), mesh.Bytes());
    ordered comps = ordered::array();
    comps.push_back(ordered{{"type", "TrackMesh"}, {"geometry", geo}});
    comps.push_back(ordered{{"type", "MeshFilter"}});
    comps.push_back(ordered{{"type", "MeshRenderer"}, {"materials", ordered::array({"Tracks/Materials/" + material})}});
    comps.push_back(ordered{{"type", "MeshCollider"}, {"material", "PhysicMaterials/Concrete"}});
    return ordered{{"name", name}, {"layer", 0}, {"components", comps}};
}

ordered LightObject(const std::string& name, ordered rotation, ordered colour, double intensity, bool shadows) {
    ordered light{{"type", "Light"}, {"color", colour}, {"intensity", intensity}};
    if (shadows) light["shadows"] = "Soft";
    return ordered{{"name", name}, {"transform", ordered{{"rotation", rotation}}}, {"components", ordered::array({light})}};
}

}  // namespace

int WriteGarage(const fs::path& out) {
    tracks::MeshBuilder floor;
    floor.Box(tracks::V3(0, -0.25, 0), tracks::V3(60, 0.5, 60), 0, 3.0);
    tracks::MeshBuilder turntable;
    // An octagonal plate, 7 m across and 6 cm high, its top at the floor's height plus 6 cm.
    for (int k = 0; k < 4; ++k) turntable.Box(tracks::V3(0, 0.03 + 0.002 * k, 0), tracks::V3(7.0, 0.06, 2.9), 45.0 * k, 1.5);

    ordered root{{"name", "Garage"}};
    root["components"] = ordered::array({ordered{{"type", "TrackEnvironment"}, {"ambientLight", Colour(0.36, 0.38, 0.42)}}});
    ordered car{{"name", "Car spot"}, {"transform", ordered{{"position", V3j(0, 0.06, 0)}, {"rotation", V3j(0, 150, 0)}}}};
    car["components"] = ordered::array({ordered{{"type", "GarageShowroom"}}});
    root["children"] = ordered::array({Piece(out, "Floor", floor, "Concrete"), Piece(out, "Turntable", turntable, "Metal"),
                                       car, LightObject("Key light", V3j(50, -35, 0), Colour(1, 0.96, 0.9), 1.15, true),
                                       LightObject("Back light", V3j(25, 150, 0), Colour(0.7, 0.8, 1.0), 0.45, false)});
    content::WriteIfChanged(out / "Prefabs" / "Garage" / "Showroom.json", root);
    return 1;
}
