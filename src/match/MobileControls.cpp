#include "match/MobileControls.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

MobileControls* MobileControls::I() { return engine::Object::FindFirstObjectOfType<MobileControls>(); }

void MobileControls::RefreshControls() {
    if (MobileControls* c = I()) ++c->refreshCount;
}

WRK_TYPE(MobileControls) {}
