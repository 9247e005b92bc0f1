#include "damage/Attachment.h"

#include "platform/engine/TypeRegistry.h"

WRK_TYPE(Attachment) {}
WRK_TYPE(RoofAttachment) {}
WRK_TYPE(MeshDeformerBone) {}
