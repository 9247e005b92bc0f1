/*
 * Sets up objects at creation: one component switches its own object on or off, another spawns a
 * template copy, and the rest only register with the type system.
 */
#include "core/UIStartHelper.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

void UIStartHelper::OnCreate() { gameObject()->SetActive(!disable); }

void Instantiate::OnCreate() {
    if (prefab) engine::Object::Instantiate(*prefab);
}

WRK_TYPE(UIStartHelper) {
    t.Field("resetPosition", &UIStartHelper::resetPosition).Field("disable", &UIStartHelper::disable);
}
WRK_TYPE(Instantiate) { t.Field("prefab", &Instantiate::prefab); }
WRK_TYPE(DisableOnPlatform) { t.Field("platform", &DisableOnPlatform::platform); }
WRK_TYPE(Test) {}
