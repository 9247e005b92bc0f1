#pragma once
// Data-only markers of the car templates, and the two material copiers.
//  - Attachment: the body merge adds the mesh of every object below the car that carries it (bumpers, side bars,
//    spoilers, roof attachments) as an extra part of the body.
//  - RoofAttachment: on a roof attachment's root; its body renderers take the body material and its glass
//    renderers the glass material when the car is dressed unmerged (the garage).
//  - AttachmentAnchor, CarController_Lights, MeshesToSkinnedMesh, CarMeshCage, CarMeshHood, SpoilerSetup,
//    CopyTransformProps: template data that nothing reads at run time; kept so templates can carry them.
//  - SetMeshMaterial: at creation every listed renderer gets the first tyre option's material.
//  - CopyCarMaterial: on its first frame outside the main menu every listed renderer gets the merged body's
//    paint material (nothing happens when the body is not merged).
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/Renderer.h"

class Kyvo_CarControllerV3;

class Attachment : public engine::Behaviour {};

class RoofAttachment : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::MeshRenderer>> partsBody;
    std::vector<engine::Ref<engine::MeshRenderer>> partsGlass;
};

enum class EnumAttachment { Spoiler = 0, BumperFront = 1 };

class AttachmentAnchor : public engine::Behaviour {
public:
    EnumAttachment attachment = EnumAttachment::Spoiler;
    void AddAttachment(int) {}
};

class CarController_Lights : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> brakeLights;
    engine::Ref<Kyvo_CarControllerV3> car;
};

class MeshesToSkinnedMesh : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::MeshFilter>> mFs;
    engine::Ref<engine::SkinnedMeshRenderer> smr;
};

class CarMeshCage : public engine::Behaviour {
public:
    int level = 0;
};

class CarMeshHood : public engine::Behaviour {
public:
    bool cutout = false;
};

class SpoilerSetup : public engine::Behaviour {};
class CopyTransformProps : public engine::Behaviour {};

class SetMeshMaterial : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    void OnCreate() override;
};

class CopyCarMaterial : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::MeshRenderer>> parts;
    void OnStart() override;
};
