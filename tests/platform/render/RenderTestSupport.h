#pragma once
// Off-screen rendering for the tests: one EGL context and graphics device for the whole test binary, a scene
// fixture, and small mesh builders. GL tests skip (with the reason) when no EGL context can be made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/math/Color.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Image.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/EglContext.h"

namespace rendertest {

struct Gpu {
    std::unique_ptr<engine::gl::EglContext> context;
    std::unique_ptr<engine::GraphicsDevice> device;
    std::string error;
};

// Made at first use, kept until the binary ends.
Gpu& SharedGpu();

// Skips the current test when there is no off-screen OpenGL.
#define REQUIRE_GL()                                                                                   \
    do {                                                                                               \
        if (!::rendertest::SharedGpu().device)                                                         \
            GTEST_SKIP() << "no off-screen OpenGL through EGL: " << ::rendertest::SharedGpu().error;   \
    } while (0)

// A runtime with an empty scene, a 64x48 screen; every test builds its objects anew.
class SceneTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    void SetUp() override;
    void TearDown() override;

    // A camera at `position` looking along +z.
    engine::Camera* MakeCamera(const engine::Vector3& position, const engine::Color& clear);
    // A renderer of `mesh` with one material.
    engine::MeshRenderer* MakeRenderer(const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                                       std::shared_ptr<engine::Material> material);
    // Renders a frame into the screen and reads it back.
    engine::Image RenderScreen();
};

// Pixel (x, y) of an image with y counted from the BOTTOM (as screen coordinates run).
engine::Color32 PixelFromBottom(const engine::Image& image, int x, int y);

// A w x h quad in the plane z = `z`, facing -z (towards a camera looking along +z), centred at (cx, cy);
// clockwise as seen from the front, uv (0,0) at the lower left.
std::shared_ptr<engine::Mesh> MakeQuad(float cx, float cy, float w, float h, float z = 0.0f, bool flipped = false);
// A cube of edge `size` centred at the origin, faces outward.
std::shared_ptr<engine::Mesh> MakeCube(float size);

}  // namespace rendertest
