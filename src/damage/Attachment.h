#pragma once
// Marker components of the body deformer: Attachment marks an object fitted to the car (bumper, bar, spoiler,
// roof option) whose mesh joins the combined body; RoofAttachment marks a roof option (its mesh goes on the
// panel two or three levels up); MeshDeformerBone marks a panel object that is a bone of the combined body.
#include "platform/engine/Component.h"

class Attachment : public engine::Component {};
class RoofAttachment : public engine::Component {};
class MeshDeformerBone : public engine::Component {};
