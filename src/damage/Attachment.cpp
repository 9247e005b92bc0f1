/*
 * Registers MeshDeformerBone with the type registry, without fields or handlers.
 */
#include "damage/Attachment.h"

#include "platform/engine/TypeRegistry.h"

WRK_TYPE(MeshDeformerBone) {}
