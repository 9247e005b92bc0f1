#pragma once
// MP_App: the online session controller. Its existence is the online switch of the whole game (IsMP). This
// first version has no networking runner: it exists, reports that it is not the host, and leaves (destroys
// itself) on DisconnectAndDestroy; sessions come with the online issue.
#include "platform/engine/Component.h"

class MP_App : public engine::Behaviour {
public:
    // The cached controller; when the cache is empty or its object was destroyed, the first active and enabled
    // controller (cached); none when there is none.
    static MP_App* Instance();
    // True whenever a controller exists.
    static bool IsMP() { return Instance() != nullptr; }
    // A runner exists and it is the host (no runner in this build).
    bool IsServer() const { return false; }
    // Leaves any session and destroys the controller's object.
    static void DisconnectAndDestroy();

    void OnEnable() override;
    void OnDisable() override;
};
