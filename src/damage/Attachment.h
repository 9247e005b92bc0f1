#pragma once
// Marker components of the body deformer. Attachment (an object fitted to the car: bumper, bar, spoiler, roof
// option, whose mesh joins the combined body) and RoofAttachment (a roof option: its mesh goes on the panel two or
// three levels up) are the car assembly's markers; MeshDeformerBone marks a panel object that is a bone of the
// combined body.
#include "platform/engine/Component.h"
#include "vehicle/CarAttachments.h"

class MeshDeformerBone : public engine::Component {};
