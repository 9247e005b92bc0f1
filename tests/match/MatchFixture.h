#pragma once
// The core fixture (a started engine over the game's own resources, fresh data folders, core state reset) with
// the match state reset too, and small helpers to read the generated tracks.
#include "core/boot/CoreFixture.h"
#include "match/MatchHud.h"
#include "platform/physics/Physics.h"

namespace matchtest {

class MatchFixture : public coretest::CoreFixture {
protected:
    void SetUp() override {
        coretest::CoreFixture::SetUp();
        engine::Time::SetFixedDeltaTime(0.02f);
    }
    void TearDown() override {
        MatchHud::Install(nullptr);
        coretest::CoreFixture::TearDown();
    }

    // Height of the ground under a point (a ray from `above` metres over it), or NaN when there is none.
    static float GroundBelow(const engine::Vector3& p, float above = 2.0f, float reach = 10.0f) {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(p + engine::Vector3(0, above, 0), engine::Vector3(0, -1, 0), hit, reach,
                                     1 << 0, engine::QueryTriggerInteraction::Ignore))
            return hit.point.y;
        return std::numeric_limits<float>::quiet_NaN();
    }
};

}  // namespace matchtest
