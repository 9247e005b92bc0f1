// Off-screen pictures of dressed cars: one car of each body style, assembled from its template and the saved
// choices, from the front, side and rear three-quarters, kept in the build folder (car_views/) for a person to
// look at. The check: the car covers a fair part of the picture without spilling out of it. And one car in the
// first generated arena under the sun and the sky on every quality level (car_place_<level>.png): shadows from
// "Medium" up, a sky from "Low" up. And every body style dressed with options other than its factory ones
// (bumpers, spoiler, roof attachment, rims, side bars, cage, exhaust) against the same car undressed, both on a
// sunlit ground with shadows (car_dressed/): each option changes the picture where it sits.
#include <algorithm>
#include <filesystem>

#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Shader.h"
#include "platform/render/RenderTestSupport.h"  // tests/platform/render
#include "platform/render/Screen.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarInfo.h"
#include "vehicle/MeshMergerFrame.h"
#include "vehicle/WheelModel.h"
#include "vehicle/VehicleFixture.h"

using namespace engine;

namespace {

class CarPicturesTest : public vehicle_test::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        if (!rendertest::SharedGpu().device) GTEST_SKIP() << "no off-screen OpenGL: " << rendertest::SharedGpu().error;
        Screen::SetResolution(640, 360, false);
        std::filesystem::create_directories(out_);
    }
    std::filesystem::path out_ = std::filesystem::path(WRK_BUILD_DIR) / "car_views";
};

TEST_F(CarPicturesTest, EveryBodyStyleFromThreeSides) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->backgroundColor = Color(0.55f, 0.66f, 0.8f, 1);
    cam->fieldOfView = 35;
    auto* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vector3(50, 30, 0));
    sun->AddComponent<Light>();
    const Color32 clear = cam->backgroundColor;
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(n));
        ASSERT_TRUE(t);
        GameObject* car = Object::Instantiate(*t, Vector3(0, 0, 0), Quaternion::identity());
        auto* rb = car->GetComponent<Rigidbody>();
        ASSERT_TRUE(rb);
        rb->SetIsKinematic(true);
        CarInfo* info = car->GetComponent<CarInfo>();
        ASSERT_TRUE(info && info->data);
        info->ApplyCarSettings(nullptr, true, true, false);
        Steps(2);
        struct View { const char* name; float yaw; };
        for (View v : {View{"front", 210.0f}, View{"side", 270.0f}, View{"rear", 330.0f}}) {
            const Quaternion q = Quaternion::Euler(12, v.yaw, 0);
            cam->transform()->SetRotation(q);
            cam->transform()->SetPosition(Vector3(0, 0.7f, 0) - (q * Vector3::forward()) * 9.0f);
            Steps(1);
            GraphicsDevice* d = GraphicsDevice::active();
            d->RenderFrame();
            RenderTarget screen = d->screen();
            Image img = d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
            img.SavePng((out_ / ("car" + std::to_string(n) + "_" + v.name + ".png")).string());
            long covered = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const uint8_t* p = img.At(x, y);
                    if (std::abs(p[0] - clear.r) + std::abs(p[1] - clear.g) + std::abs(p[2] - clear.b) > 12) ++covered;
                }
            const double share = double(covered) / (double(img.width) * img.height);
            EXPECT_GT(share, 0.04) << v.name << ": the car shows";
            EXPECT_LT(share, 0.6) << v.name << ": and sits inside the picture";
        }
        Object::DestroyImmediate(car);
    }
}

TEST_F(CarPicturesTest, CarInAPlaceOnEveryQualityLevel) {
    auto arena = Resources::Load<Template>("Assets/Prefabs/Tracks_Demo/TrackDemo0");
    ASSERT_TRUE(arena);
    Object::Instantiate(*arena);
    auto* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vector3(42, 60, 0));
    Light* light = sun->AddComponent<Light>();
    light->shadows = LightShadows::Soft;
    light->intensity = 1.1f;
    RenderSettings::ambientLight = Color(0.42f, 0.42f, 0.45f, 1);
    auto sky = std::make_shared<Material>(Shader::Find("Sky/Gradient"));
    RenderSettings::skybox = sky;
    auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car2");
    ASSERT_TRUE(t);
    GameObject* car = Object::Instantiate(*t, Vector3(0, 0.6f, -8), Quaternion::Euler(0, 20, 0));
    car->GetComponent<CarInfo>()->ApplyCarSettings(nullptr, true, true, false);
    Steps(60);  // settles on its wheels
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 1, 0, 1);
    cam->fieldOfView = 40;
    const Vector3 target = car->transform()->position() + Vector3(0, 0.3f, 0);
    cam->transform()->SetPosition(target + Vector3(-5.5f, 2.2f, -5.0f));
    cam->transform()->LookAt(target + Vector3(0, 0.8f, 0));
    Steps(1);

    std::vector<Image> shots;
    for (const std::string level : {"UltraLow", "Low", "Medium", "High"}) {
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf(level));
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget screen = d->screen();
        shots.push_back(d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 3));
        shots.back().SavePng((out_ / ("car_place_" + level + ".png")).string());
    }
    RenderSettings::skybox.reset();
    // The top row shows the sky: the camera's colour on "UltraLow", the sky from "Low" up.
    const uint8_t* ultraTop = shots[0].At(shots[0].width / 2, 0);
    const uint8_t* lowTop = shots[1].At(shots[1].width / 2, 0);
    EXPECT_EQ(ultraTop[1], 255);
    EXPECT_LT(lowTop[1], 250);
    EXPECT_GT(lowTop[2], lowTop[0]) << "a blue sky";
    // Shadows: many pixels below the horizon darker than on "Low" on the two upper levels, none on "Low". The
    // merged car body casts none (as in the game), so the shadows are the wheels' and the arena blocks'.
    const auto darker = [&](const Image& a, const Image& b) {
        long n = 0;
        for (int y = a.height / 3; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (int(b.At(x, y)[0]) - int(a.At(x, y)[0]) > 25) ++n;
        return double(n) / (double(a.width) * a.height);
    };
    EXPECT_GT(darker(shots[2], shots[1]), 0.005) << "Medium draws shadows";
    EXPECT_GT(darker(shots[3], shots[1]), 0.005) << "High draws shadows";
    EXPECT_LT(darker(shots[1], shots[0]), 0.001) << "Low draws none";
    Object::DestroyImmediate(car);
}

// The world box of an object and its active children's meshes; false when it draws nothing.
bool WorldBox(GameObject* go, Vector3& lo, Vector3& hi) {
    bool any = false;
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g || !g->activeSelf()) continue;
        if (auto* f = g->GetComponent<MeshFilter>(); f && f->sharedMesh() && f->sharedMesh()->vertexCount() > 0) {
            const Matrix4x4 m = g->transform()->localToWorldMatrix();
            const Bounds b = f->sharedMesh()->bounds();
            for (int i = 0; i < 8; ++i) {
                const Vector3 p = m.MultiplyPoint3x4(b.center + Vector3((i & 1) ? b.extents.x : -b.extents.x,
                                                                          (i & 2) ? b.extents.y : -b.extents.y,
                                                                          (i & 4) ? b.extents.z : -b.extents.z));
                lo = any ? Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)) : p;
                hi = any ? Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)) : p;
                any = true;
            }
        }
        for (int c = 0; c < g->transform()->childCount(); ++c) stack.push_back(g->transform()->GetChild(c)->gameObject());
    }
    return any;
}

// A screen rectangle in pixels from the lower left (x0, y0, x1, y1).
struct ScreenRect {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    void Add(Camera* cam, const Vector3& lo, const Vector3& hi) {
        for (int i = 0; i < 8; ++i) {
            const Vector3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
            const Vector3 s = cam->WorldToScreenPoint(p);
            x0 = std::min(x0, int(s.x));
            y0 = std::min(y0, int(s.y));
            x1 = std::max(x1, int(s.x) + 1);
            y1 = std::max(y1, int(s.y) + 1);
        }
    }
};

// The parts an option fits, and the view that shows them.
enum Option { kBumperFront, kBumperRear, kSpoiler, kRoof, kRims, kSidebar, kCage, kExhaust, kOptions };
constexpr const char* kOptionNames[kOptions] = {"front bumper", "rear bumper", "spoiler", "roof attachment",
                                                "rims", "side bar", "cage", "exhaust"};
constexpr int kOptionView[kOptions] = {0, 2, 1, 1, 1, 1, 1, 2};

std::vector<GameObject*> PartsOf(CarInfo* info, Option o) {
    std::vector<GameObject*> parts;
    switch (o) {
        case kBumperFront: parts.push_back(info->bumperFront.get()); break;
        case kBumperRear: parts.push_back(info->bumperRear.get()); break;
        case kSpoiler: parts.push_back(info->spoiler.get()); break;
        case kRoof:
            if (info->prntRoofAttachment) parts.push_back(info->prntRoofAttachment->gameObject());
            break;
        case kRims:
            if (info->wheelFR) parts.push_back(info->wheelFR->gameObject());
            if (info->wheelRR) parts.push_back(info->wheelRR->gameObject());
            break;
        case kSidebar: parts.push_back(info->barRight.get()); break;
        case kCage:
            for (auto& c : info->rollcages) parts.push_back(c.get());
            break;
        case kExhaust:
            if (info->fm) {
                parts.push_back(info->fm->exhaustSingle.get());
                parts.push_back(info->fm->exhaustDual.get());
            }
            break;
        case kOptions: break;
    }
    return parts;
}

// The car's saved choices with every option of the check changed: the wanted option, or the next one where the
// car has that already; the spoiler skips those the car excludes; an engine whose exhaust differs from the
// factory one's where the car offers one (false when it offers none).
bool Dress(CarSettingsVector& v, const CarInfo& info) {
    const CarCustomization* cc = CarCustomization::I();
    const auto pick = [&v](int index, int count, int wanted) {
        wanted = std::clamp(wanted, 0, std::max(0, count - 1));
        if (wanted == v[std::size_t(index)]) wanted = (wanted + 1) % std::max(1, count);
        v[std::size_t(index)] = wanted;
    };
    pick(CarInfo::IndexBumperFront, int(cc->bumpersFront.size()), 3);
    pick(CarInfo::IndexBumperRear, int(cc->bumpersRear.size()), 2);
    int spoiler = 5;
    const auto& excluded = info.excludedSpoilers;
    while (std::find(excluded.begin(), excluded.end(), spoiler) != excluded.end() && spoiler + 1 < int(cc->spoilers.size()))
        ++spoiler;
    v[CarInfo::IndexSpoiler] = spoiler;
    pick(CarInfo::IndexSidebars, int(cc->sidebars.size()), 2);
    pick(CarInfo::IndexRoofAttachment, int(cc->roofAttachments.size()), 1);
    pick(CarInfo::IndexRollcage, int(cc->cages.size()), 3);
    pick(CarInfo::IndexWheel, int(cc->wheels.size()), v[CarInfo::IndexWheel] + 7);
    const ExhaustType factory = cc->engines[std::size_t(info.data->engineOptions[0].engineIndex)].exhaust;
    bool differs = false;
    for (const auto& e : info.data->engineOptions)
        if (cc->engines[std::size_t(e.engineIndex)].exhaust != factory) {
            v[CarInfo::IndexEngine] = e.engineIndex;
            differs = true;
        }
    return differs;
}

// Pixels of a screen rectangle that differ clearly between two pictures (rows from the top), and the pixels in it.
std::pair<long, long> ChangedIn(const Image& a, const Image& b, const ScreenRect& r) {
    long inside = 0, changed = 0;
    for (int y = std::max(0, r.y0); y < std::min(a.height, r.y1); ++y)
        for (int x = std::max(0, r.x0); x < std::min(a.width, r.x1); ++x) {
            const uint8_t* p = a.At(x, a.height - 1 - y);
            const uint8_t* q = b.At(x, b.height - 1 - y);
            ++inside;
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40) ++changed;
        }
    return {changed, inside};
}

class DressedCarPicturesTest : public CarPicturesTest {
protected:
    static constexpr int kViews = 3;
    struct View {
        const char* name;
        float yaw;
    };
    static constexpr View kViewList[kViews] = {{"front", 210.0f}, {"side", 270.0f}, {"rear", 330.0f}};

    // A sunlit ground with shadows on "Medium", and the camera.
    void SetUp() override {
        CarPicturesTest::SetUp();
        if (IsSkipped()) return;
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf("Medium"));
        auto ground = std::make_shared<Mesh>();
        ground->SetVertices({{-30, 0, -30}, {-30, 0, 30}, {30, 0, 30}, {30, 0, -30}});
        ground->SetTriangles({0, 1, 2, 0, 2, 3});
        ground->RecalculateNormals();
        ground->RecalculateBounds();
        auto groundMat = std::make_shared<Material>(Shader::Find("Standard"));
        groundMat->SetColor("_Color", Color(0.55f, 0.55f, 0.52f, 1));
        GameObject* g = GameObject::Create("Ground");
        g->AddComponent<MeshFilter>()->SetSharedMesh(ground);
        g->AddComponent<MeshRenderer>()->SetSharedMaterial(groundMat);
        auto* sun = GameObject::Create("Sun");
        sun->transform()->SetEulerAngles(Vector3(55, 40, 0));
        sun->AddComponent<Light>()->shadows = LightShadows::Hard;
        RenderSettings::ambientLight = Color(0.4f, 0.4f, 0.42f, 1);
        cam_ = GameObject::Create("Camera")->AddComponent<Camera>();
        cam_->backgroundColor = Color(0.55f, 0.66f, 0.8f, 1);
        cam_->fieldOfView = 40;
    }

    void PlaceCamera(int view) {
        const Quaternion q = Quaternion::Euler(14, kViewList[view].yaw, 0);
        cam_->transform()->SetRotation(q);
        cam_->transform()->SetPosition(Vector3(0, 0.8f, 0) - (q * Vector3::forward()) * 7.0f);
    }
    Image Shoot() {
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget screen = d->screen();
        return d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 3);
    }

    // One car dressed (or not) from the three sides, the pictures kept; the screen boxes of the options' parts are
    // added to `rects`. Returns whether the dress changed the exhaust.
    bool ShootCar(int n, bool dressed, Image (&shots)[kViews], ScreenRect (&rects)[kOptions][kViews]) {
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(n));
        EXPECT_TRUE(t);
        if (!t) return false;
        GameObject* car = Object::Instantiate(*t, Vector3(0, 0, 0), Quaternion::identity());
        car->GetComponent<Rigidbody>()->SetIsKinematic(true);
        CarInfo* info = car->GetComponent<CarInfo>();
        CarSettingsVector v = CarInfo::GetLocalCarSettings(*info->data);
        const bool exhaust = dressed && Dress(v, *info);
        info->ApplyCarSettings(&v, true, true, false);
        Steps(2);
        const std::filesystem::path out = std::filesystem::path(WRK_BUILD_DIR) / "car_dressed";
        for (int view = 0; view < kViews; ++view) {
            PlaceCamera(view);
            for (int o = 0; o < kOptions; ++o)
                for (GameObject* part : PartsOf(info, Option(o))) {
                    Vector3 lo, hi;
                    if (part && WorldBox(part, lo, hi)) rects[o][view].Add(cam_, lo, hi);
                }
            shots[view] = Shoot();
            const std::string name = "car" + std::to_string(n) + "_" + kViewList[view].name + (dressed ? "_dressed" : "");
            shots[view].SavePng((out / (name + ".png")).string());
        }
        Object::DestroyImmediate(car);
        return exhaust;
    }

    Camera* cam_ = nullptr;
};

// Each option's share of changed pixels in the picture where it shows, from the part's screen box in the dressed
// and the undressed car.
TEST_F(DressedCarPicturesTest, EveryOptionChangesThePictureWhereItSits) {
    std::filesystem::create_directories(std::filesystem::path(WRK_BUILD_DIR) / "car_dressed");
    ASSERT_TRUE(CarCustomization::I());
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        Image plain[kViews], dressed[kViews];
        ScreenRect rects[kOptions][kViews];
        ShootCar(n, false, plain, rects);
        const bool exhaustDiffers = ShootCar(n, true, dressed, rects);
        for (int o = 0; o < kOptions; ++o) {
            if (o == kExhaust && !exhaustDiffers) continue;  // every engine of this car has the same pipes
            const int view = kOptionView[o];
            const auto [changed, inside] = ChangedIn(plain[view], dressed[view], rects[o][view]);
            // Thin parts (a cage behind the glass, the tubes of a bar) change a small share of their box.
            ASSERT_GT(inside, 20) << kOptionNames[o] << " shows in the " << kViewList[view].name << " view";
            EXPECT_GT(changed, 100) << kOptionNames[o];
            EXPECT_GT(double(changed) / double(inside), 0.03)
                << kOptionNames[o] << ": " << changed << " of " << inside << " pixels changed in the "
                << kViewList[view].name << " view";
        }
    }
}

}  // namespace
