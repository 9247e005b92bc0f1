#pragma once
// Asset kinds of the renderer, served through Resources::Load: textures from "<path>.png", ".jpg" or ".jpeg",
// materials from "<path>.mat.json" documents:
//   {"shader": "Tarnwell/Car Paint", "floats": {"_Damage": 0}, "colors": {"_Color0": [1, 0, 0, 1]},
//    "textures": {"_MainTex": {"texture": "Textures/Body", "offset": [0, 0], "scale": [1, 1]}}}
// RenderSystem::Start registers them; tests that load such assets without it call RegisterRenderAssetKinds.
#include <memory>
#include <string>

namespace engine {

class Material;

void RegisterRenderAssetKinds();
// Reads a material document; null (with an error line naming `where`) when it is not a JSON object.
std::shared_ptr<Material> ReadMaterialDocument(const std::string& text, const std::string& where);

}  // namespace engine
