#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"

namespace engine::testing {

inline std::string DefaultMapPath() { return std::string(WRK_ASSETS_DIR) + "/resources/Input/InputMap.json"; }

// A fresh input system with the game's default map and a scripted source installed.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Input::SetMapping(InputMap::LoadFile(DefaultMapPath()));
        script_ = std::make_unique<ScriptedInput>();
    }
    void TearDown() override {
        script_.reset();
        Input::Reset();
    }

    // One frame of dt real seconds: the loop's input poll.
    void Frame(float dt = 0.1f) { Input::Update(dt); }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    ScriptedInput& script() { return *script_; }

    std::unique_ptr<ScriptedInput> script_;
};

}  // namespace engine::testing
