// The in-match HUD fed by the real match: the race texts and the opponents' markers in a race with computer
// drivers on a generated circuit, and the radar's placement of the cars around the player.
#include "core/boot/CoreFixture.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <set>

#include "core/GamePrefabs.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/CompetitorRace.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerRacing.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/render/Texture.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIHudCanvas.h"
#include "ui/UIHudWorld.h"
#include "ui/UIIngame.h"
#include "core/PlayerData.h"
#include "core/Serialization.h"
#include "damage/CarHealth.h"
#include "match/GarageCamera.h"
#include "match/PlayerBase.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarData.h"
#include "platform/input/ScriptedInput.h"
#include "ui/UIGarage.h"
#include "ui/UIPlayer.h"
#include "ui/UITouchControls.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"
#include "audio/CarEffectsComponents.h"
#include "core/GameSettings.h"
#include "core/Save.h"
#include "damage/CarTrailer.h"
#include "platform/physics/Collision.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarOptionKey.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
namespace ui = engine::ui;

// A match scene's manager exists (its creation resets the process-wide state) and has handed the cars over.
bool Playing() {
    return GameManagerBase::Instance() && GameManagerBase::state == GameManagerBase::State::Playing;
}

class HudInRace : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        GameManagerBase::fixedSeed = 11;
        // Part of the opponents' cars is drawn from the global generator before the match seeds it: seed it too,
        // so the race (who starts where, who passes whom) is the same every run.
        engine::Random::InitState(11);
        UITouchControls::ResetTouchSeen();
    }
    void TearDown() override {
        GameManagerBase::fixedSeed.reset();
        GameManagerBase::aiDrivesPlayer = false;
        UITouchControls::ResetTouchSeen();
        CoreFixture::TearDown();
    }
    static void Hold(Transform* car, bool held) {
        if (auto* c = car->gameObject()->GetComponent<Kyvo_CarControllerV3>()) c->canControl = !held;
    }
    // Steps frames until the condition holds (or the time runs out), checking after every frame that the HUD's
    // race texts read what the race manager knows of the player's competitor: lap and clocks exactly, position
    // and progress as they were at some moment of the last half second (they refresh every 0.5 s).
    bool DriveUntil(const GameManagerRacing& rm, const UIIngameRacing& hud, const std::function<bool()>& done,
                    double seconds) {
        for (double t = 0.0; t < seconds; t += kFrame) {
            if (done()) return true;
            Step();
            const CompetitorRace& p = *rm.playerRaceCar;
            const float now = engine::Time::unscaledTime();
            recent_.push_back({now, p.position, p.raceProgress});
            shownPositions_.insert(hud.txtPosition->text);
            while (!recent_.empty() && recent_.front().time < now - 0.55f) recent_.pop_front();
            std::string why;
            if (hud.txtLap->text != std::to_string(std::min(p.lap, rm.lapCount)) + "/" + std::to_string(rm.lapCount))
                why = "lap " + hud.txtLap->text;
            else if (hud.txtTimeTotal->text != Utility::FormatTime(p.totalRaceTime))
                why = "total time " + hud.txtTimeTotal->text + " for " + Utility::FormatTime(p.totalRaceTime);
            else if (hud.txtTimeLap->text != Utility::FormatTime(p.lapTime))
                why = "lap time " + hud.txtTimeLap->text;
            else {
                bool posSeen = false, progSeen = false;
                const std::string& prog = hud.txtProgress->text;
                const int shownProgress = prog.size() > 1 && prog.back() == '%' ? std::stoi(prog) : -1;
                for (const Sample& r : recent_) {
                    posSeen |= hud.txtPosition->text == std::to_string(r.position) + "/" + std::to_string(rm.raceCars.size());
                    progSeen |= shownProgress == static_cast<int>(std::round(std::clamp(r.progress, 0.0f, 100.0f)));
                }
                if (!posSeen) why = "position " + hud.txtPosition->text + " for " + std::to_string(p.position);
                else if (!progSeen) why = "progress " + prog + " for " + std::to_string(p.raceProgress);
            }
            if (!why.empty() && mismatches_++ == 0) ADD_FAILURE() << "the race HUD shows " << why;
        }
        return done();
    }
    struct Sample {
        float time;
        int position;
        float progress;
    };
    std::deque<Sample> recent_;
    std::set<std::string> shownPositions_;
    int mismatches_ = 0;
};

TEST_F(HudInRace, TheRaceTextsAndMarkersFollowTheCarsAsTheyPass) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    UtilityData::raceTrack = 0;
    UtilityData::difficultyRace = 2;
    UtilityData::laps = 2;
    GameManagerBase::aiDrivesPlayer = true;  // every car has a computer driver
    Utility::LoadLevel(Tracks::I()->GetTrack(Tracks::ModeRace, 0)->sceneName, UtilityData::MatchType::Default, false);
    ASSERT_TRUE(StepUntil(Playing, 30.0));
    auto* rm = dynamic_cast<GameManagerRacing*>(GameManagerBase::Instance());
    ASSERT_NE(rm, nullptr);
    ASSERT_TRUE(rm->playerRaceCar);
    ASSERT_GE(rm->raceCars.size(), 3u) << "a race with opponents";
    ASSERT_NE(dynamic_cast<UIHudCanvas*>(&MatchHud::Get()), nullptr) << "the race HUD answers the match";
    UIIngameRacing* hud = UIIngameRacing::I();
    ASSERT_NE(hud, nullptr);
    Transform* player = rm->playerCarTransform();
    const int cars = static_cast<int>(rm->raceCars.size());

    // Held at the start, the player is passed by every opponent.
    Hold(player, true);
    int frames = 0;
    DriveUntil(*rm, *hud, [&] { return ++frames > 30; }, 10.0);
    EXPECT_EQ(hud->txtLap->text, "1/2");
    EXPECT_NE(hud->txtTimeTotal->text, "00:00:00") << "the race clock runs";

    // The markers over the nearby opponents read their real distance to the player.
    auto* markers = UIIngamePlayerIconsBase::I();
    ASSERT_NE(markers, nullptr);
    // (The computer driving the player's car gives it a marker too; the game's local driver does not.)
    int opponentMarkers = 0;
    for (auto& m : markers->indicators) opponentMarkers += m->car.get() != player;
    ASSERT_EQ(opponentMarkers, cars - 1) << "one marker per opponent";
    int measured = 0;
    for (auto& m : markers->indicators) {
        ui::Text* d = m->txtDistance.get();
        ASSERT_NE(d, nullptr);
        if (!d->enabled()) continue;
        const float real = Vector3::Distance(m->car->position(), player->position());
        ASSERT_LT(real, 60.0f) << "a distance shows only within 60 m";
        EXPECT_EQ(d->text, std::to_string(static_cast<int>(std::round(real))) + "m");
        if (real >= 1.0f) ++measured;
    }
    EXPECT_GT(measured, 0) << "some opponent near the grid shows a distance of a few metres";

    ASSERT_TRUE(DriveUntil(*rm, *hud, [&] { return rm->playerRaceCar->position == cars; }, 30.0))
        << "everyone passes the held car";
    frames = 0;
    DriveUntil(*rm, *hud, [&] { return ++frames > 6 * 60; }, 10.0);  // the field drives away

    // Released while the opponents are held, the player drives past them and climbs the order.
    Hold(player, false);
    for (auto& c : rm->raceCars)
        if (c.get() != rm->playerRaceCar.get()) Hold(c->transform(), true);
    ASSERT_TRUE(DriveUntil(*rm, *hud, [&] { return rm->playerRaceCar->position < cars - 1; }, 150.0))
        << "the player overtakes";
    frames = 0;
    DriveUntil(*rm, *hud, [&] { return ++frames > 40; }, 10.0);
    {
        std::string shown;
        for (const auto& t : shownPositions_) shown += " " + t;
        EXPECT_GE(shownPositions_.size(), 3u) << "the position text changed as cars passed; it showed" << shown;
    }
    EXPECT_TRUE(shownPositions_.count(std::to_string(cars) + "/" + std::to_string(cars))) << "it showed last place";
    // On round the circuit the progress text climbs with the car.
    ASSERT_TRUE(DriveUntil(*rm, *hud, [&] { return rm->playerRaceCar->raceProgress >= 3.0f; }, 90.0));
    frames = 0;
    DriveUntil(*rm, *hud, [&] { return ++frames > 40; }, 10.0);
    EXPECT_GE(std::stoi(hud->txtProgress->text), 2);
    EXPECT_EQ(mismatches_, 0) << "frames in which the race HUD disagreed with the race";
}

// The radar: every frame each car's icon sits, relative to the centre icon, at (how far ahead, how far to the
// left) of the player's car in metres, pulled onto the rim and shrunk beyond the radius and hidden beyond 1.1
// radii; the centre icon turns by minus the player's heading, so its arrow (drawn pointing along +x) points at a
// car straight ahead whatever the heading.
TEST_F(HudInRace, TheRadarPlacesEachCarByItsOffsetFromThePlayer) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    GameObject* canvas = engine::Object::Instantiate(GamePrefabs::I()->uiCanvasRacing);
    ASSERT_NE(canvas, nullptr);
    StepFrames(1);
    UIMinimap* radar = UIMinimap::I();
    ASSERT_NE(radar, nullptr);
    const float size = radar->size;
    ASSERT_GT(size, 10.0f) << "the radius is half the radar's width";
    EXPECT_FLOAT_EQ(radar->hideDistance, 1.1f * size);

    struct Case {
        const char* what;
        float yaw;             // the player's heading (degrees)
        float ahead, right;    // the car's offset in the player's frame (m)
        bool shown;
        float iconX, iconY;    // expected local position of the icon (UI units)
        float scale;
    };
    const float s = size, h = 1.1f * size;
    const float mid = 0.5f * (s + h);
    const Case cases[] = {
        {"straight ahead", 0, 40, 0, true, 40, 0, 1},
        {"to the right", 0, 0, 25, true, 0, -25, 1},
        {"behind and left, heading east", 90, -30, -20, true, -30, 20, 1},
        {"ahead, heading south-west", 225, 55, 0, true, 55, 0, 1},
        {"exactly at the radius", 30, s, 0, true, s, 0, 1},
        {"between the radius and the hiding distance", 0, 0, -mid, true, 0, s, 0.55f},
        {"beyond the hiding distance", 0, h + 5, 0, false, 0, 0, 0},
    };
    GameObject* p = GameObject::Create("Player car");
    const Vector3 at(120, 3, -40);
    radar->SetPlayerTransform(p->transform());
    std::vector<Transform*> carNodes;
    for (const Case& c : cases) {
        GameObject* car = GameObject::Create(c.what);
        radar->AddCar(car->transform());
        carNodes.push_back(car->transform());
    }
    ASSERT_EQ(radar->cars.size(), std::size(cases));
    EXPECT_EQ(radar->updatePerFrame, static_cast<int>(std::size(cases))) << "every icon is refreshed each frame";
    for (float yaw : {0.0f, 90.0f, 225.0f, 30.0f}) {
        const engine::Quaternion heading = engine::Quaternion::Euler(0, yaw, 0);
        p->transform()->SetPositionAndRotation(at, heading);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            if (c.yaw != yaw) continue;
            const Vector3 offset = heading * Vector3(c.right, 0, c.ahead);
            carNodes[k]->SetPositionAndRotation(at + offset + Vector3(0, 7, 0), engine::Quaternion::Euler(0, yaw + 40, 0));
        }
        StepFrames(1);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            if (c.yaw != yaw) continue;
            ui::RectTransform* icon = radar->cars[k].i.get();
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->gameObject()->activeSelf(), c.shown) << c.what;
            if (!c.shown) continue;
            const Vector3 local = icon->transform()->localPosition();
            EXPECT_NEAR(local.x, c.iconX, 0.01f) << c.what;
            EXPECT_NEAR(local.y, c.iconY, 0.01f) << c.what;
            EXPECT_NEAR(icon->transform()->localScale().x, c.scale, 0.01f) << c.what;
            // The centre icon's turn applied to its arrow (+x) and to a car ahead gives one screen direction.
            const engine::Quaternion turn = radar->player->transform()->rotation();
            const float rad = -yaw * 3.14159265f / 180.0f;
            const Vector3 arrow = turn * Vector3(1, 0, 0);
            EXPECT_NEAR(arrow.x, std::cos(rad), 1e-4f) << c.what;
            EXPECT_NEAR(arrow.y, std::sin(rad), 1e-4f) << c.what;
            if (c.right == 0 && c.ahead > 0) {
                const Vector3 dir = (turn * local).normalized();
                EXPECT_GT(Vector3::Dot(arrow, dir), 0.999f) << c.what << ": the arrow points at the car ahead";
            }
        }
    }
}

// The player's dashboard and damage panel in a demolition match, read from the real car: the local driver binds
// the car when it starts; W and S drive the gauges; a hit wheel and a body blow recolour their icons.
TEST_F(HudInRace, TheDashboardAndDamagePanelReadThePlayersCar) {
    engine::ScriptedInput script;
    Serialization::NitroUnlock(PlayerData::SelectedCar());
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    UtilityData::demoTrack = 0;
    UtilityData::difficultyDemo = 0;
    Utility::LoadLevel(Tracks::I()->GetTrack(Tracks::ModeDemolition, 0)->sceneName, UtilityData::MatchType::Default, false);
    ASSERT_TRUE(StepUntil(Playing, 30.0));
    GameManagerBase* gm = GameManagerBase::Instance();
    Transform* player = gm->playerCarTransform();
    auto* car = player->gameObject()->GetComponent<Kyvo_CarControllerV3>();
    ASSERT_NE(car, nullptr);
    for (auto& other : gm->activeCars)  // the opponents wait, so that only the test damages the player's car
        if (other.get() != player) Hold(other.get(), true);
    UIPlayer* hud = UIPlayer::I();
    ASSERT_NE(hud, nullptr);
    UIMobileControls* dash = hud->uiControls.get();
    UICarStatus* status = hud->uiStatus.get();
    ASSERT_NE(dash, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(dash->car.get(), car) << "the local driver bound its car";
    EXPECT_TRUE(dash->imgNitro->gameObject()->activeSelf()) << "boost is unlocked for this car";
    EXPECT_EQ(dash->txtSpeedUnit->text, "km/h");
    EXPECT_TRUE(status->pnlParent->activeInHierarchy()) << "a demolition match shows the damage panel";

    script.PressKey(engine::KeyCode::W);
    StepFrames(120);
    EXPECT_GT(car->speed, 5.0f) << "the car drives";
    EXPECT_EQ(dash->imgGas->fillAmount, car->gasInput);
    EXPECT_GT(dash->imgGas->fillAmount, 0.5f);
    EXPECT_EQ(dash->imgBrake->fillAmount, 0.0f);
    StepUntil([&] { return dash->txtSpeed->text == car->Speed(); }, 0.5);
    EXPECT_EQ(dash->txtSpeed->text, car->Speed()) << "the speed refreshes within 0.15 s";
    EXPECT_EQ(dash->txtGear->text, car->changingGear ? std::string("N") : car->Gear());
    const float rpm = car->engineRPM / static_cast<float>(car->engine.rpmMax);
    EXPECT_GT(dash->imgRPM->fillAmount, 0.05f);
    EXPECT_NEAR(dash->imgRPM->fillAmount, rpm, 0.15f) << "the rpm gauge follows the engine";
    script.ReleaseKey(engine::KeyCode::W);
    script.PressKey(engine::KeyCode::S);
    StepFrames(10);
    EXPECT_EQ(dash->imgBrake->fillAmount, car->brakeInput);
    EXPECT_GT(dash->imgBrake->fillAmount, 0.5f);
    script.ReleaseKey(engine::KeyCode::S);

    // The lamps: the driver is taken off so that nothing else writes the aids; an aid that acts lights its lamp on
    // the same frame, and the lamp stays lit until the next 0.15 s refresh after the aid stopped.
    engine::Object::DestroyImmediate(player->gameObject()->GetComponent<PlayerBase>());
    StepFrames(12);
    ASSERT_FALSE(dash->txtABS->enabled());
    const float last = dash->nextUpdate;
    ASSERT_TRUE(StepUntil([&] { return dash->nextUpdate != last; }, 1.0)) << "the slow texts refresh";
    const float next = dash->nextUpdate;  // a refresh ran this frame; the next one is 0.15 s away
    car->ABSAct = true;
    StepFrames(1);
    EXPECT_TRUE(dash->txtABS->enabled()) << "lit at once";
    EXPECT_FALSE(dash->txtTCS->enabled());
    car->ABSAct = false;
    StepFrames(2);
    ASSERT_LT(engine::Time::time(), next);
    EXPECT_TRUE(dash->txtABS->enabled()) << "held until the refresh";
    ASSERT_TRUE(StepUntil([&] { return dash->nextUpdate != next; }, 1.0));
    EXPECT_FALSE(dash->txtABS->enabled()) << "out at the refresh";
    car->boostCur = 50.0f;
    StepFrames(1);
    EXPECT_FLOAT_EQ(dash->imgNitro->fillAmount, 0.5f) << "boost charge 50 of 100 reads halfway between 0.1 and 0.9";

    // Damage: the front-left wheel loses 60 % of its health: its icon flashes yellow, then eases to the colour of
    // 40 % health (red to white); a wrecked part's icon goes black. The other icons stay white.
    Kyvo_WheelCollider* fl = car->FrontLeftWheelCollider.get();
    ASSERT_NE(fl, nullptr);
    ASSERT_EQ(fl->part, CarPart::Part::Wheel_FL);
    fl->Hit(0.6f * fl->maxHealth, true);
    ui::Image* flIcon = status->carWheelFL->img.get();
    EXPECT_EQ(flIcon->color, engine::Color::yellow()) << "the hit flashes";
    StepFrames(180);
    const engine::Color expected = engine::Color::Lerp(engine::Color(1, 0, 0, 1), engine::Color(1, 1, 1, 1), 0.4f);
    EXPECT_NEAR(flIcon->color.r, expected.r, 0.02f);
    EXPECT_NEAR(flIcon->color.g, expected.g, 0.02f);
    EXPECT_NEAR(flIcon->color.b, expected.b, 0.02f);
    EXPECT_EQ(status->carWheelRR->img->color, engine::Color(1, 1, 1, 1));
    fl->Hit(fl->maxHealth, true);
    StepFrames(240);
    EXPECT_NEAR(flIcon->color.r + flIcon->color.g + flIcon->color.b, 0.0f, 0.05f) << "a wrecked wheel is black";
    auto* health = player->gameObject()->GetComponent<CarHealth>();
    ASSERT_NE(health, nullptr);
    health->ChangeHealth(-3.0f, false);
    EXPECT_EQ(status->carBody->img->color, engine::Color::yellow()) << "a body blow flashes the body icon";
}

// In a race the damage panel stays hidden and a car whose boost is locked shows no boost gauge. The touch pads
// stay hidden behind the key hints through mouse clicks; the first finger shows them, and the gas pad drives.
TEST_F(HudInRace, ARaceHidesTheDamagePanelAndALockedBoostItsGaugeAndTouchShowsThePads) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    UtilityData::raceTrack = 0;
    UtilityData::difficultyRace = 0;
    UtilityData::laps = 1;
    Utility::LoadLevel(Tracks::I()->GetTrack(Tracks::ModeRace, 0)->sceneName, UtilityData::MatchType::Default, false);
    ASSERT_TRUE(StepUntil(Playing, 30.0));
    UIPlayer* hud = UIPlayer::I();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->uiControls->car.get(), nullptr);
    EXPECT_FALSE(hud->uiStatus->pnlParent->activeInHierarchy());
    EXPECT_FALSE(hud->uiControls->imgNitro->gameObject()->activeSelf()) << "boost is locked until bought";

    auto* touch = engine::Object::FindFirstObjectOfType<UITouchControls>();
    ASSERT_NE(touch, nullptr);
    ASSERT_NE(touch->pads.get(), nullptr);
    ASSERT_NE(touch->keyHints.get(), nullptr);
    EXPECT_FALSE(touch->pads->activeSelf()) << "no touch seen yet";
    EXPECT_TRUE(touch->keyHints->activeSelf());
    engine::ScriptedInput script;
    script.MoveMouse({640, 360});
    script.PressMouse(0);
    StepFrames(2);
    script.ReleaseMouse(0);
    StepFrames(2);
    EXPECT_FALSE(touch->pads->activeSelf()) << "the mouse is not a touch";

    Transform* gasPad = touch->pads->transform()->Find("Wheel/Gas");
    ASSERT_NE(gasPad, nullptr) << "the wheel set is the default steering";
    ui::Canvas::ForceUpdateCanvases();
    const engine::Vector2 at = gasPad->gameObject()->GetComponent<ui::RectTransform>()->WorldRect().center();
    script.BeginTouch(5, at);
    StepFrames(2);
    EXPECT_TRUE(touch->pads->activeSelf()) << "a finger shows the pads";
    EXPECT_FALSE(touch->keyHints->activeSelf());
    EXPECT_TRUE(gasPad->gameObject()->activeInHierarchy());
    StepFrames(30);
    auto* car = GameManagerBase::Instance()->playerCarTransform()->gameObject()->GetComponent<Kyvo_CarControllerV3>();
    EXPECT_GT(car->gasInput, 0.5f) << "the gas pad under the finger drives the car";
    script.EndTouch(5, at);
    StepFrames(5);
    EXPECT_EQ(car->gasInput, 0.0f);
}

// The main menu stands in the garage: the selected car on the floor, held still, with the garage camera on it.
TEST_F(HudInRace, TheMenuShowsTheSelectedCarInTheGarage) {
    engine::SceneManager::LoadScene("MainMenu");
    StepFrames(10);
    GarageShowroom* garage = GarageShowroom::I();
    ASSERT_NE(garage, nullptr) << "the main-menu scene has the garage";
    GameObject* car = garage->car.get();
    ASSERT_NE(car, nullptr);
    CarInfo* info = car->GetComponent<CarInfo>();
    ASSERT_TRUE(info && info->data);
    EXPECT_EQ(info->data->saveID, PlayerData::SelectedCar()) << "the selected car is on show";
    // In the player's saved body colour, as in the matches (not the paint its template comes with).
    auto paintOf = [](GameObject& c) {
        for (engine::Renderer* r : c.GetComponentsInChildren<engine::Renderer>())
            for (const auto& m : r->sharedMaterials())
                if (m && m->HasProperty("_Color0")) return m->GetColor("_Color0");
        return engine::Color(-1, -1, -1, -1);
    };
    const CarCustomization* cc = CarCustomization::I();
    ASSERT_TRUE(cc && !cc->colors.empty());
    const engine::Color saved =
        cc->colors[static_cast<std::size_t>(CarCustomization::GetBodyColorIndex(*info->data))].color;
    const engine::Color shown = paintOf(*car);
    EXPECT_NEAR(shown.r, saved.r, 1e-3f);
    EXPECT_NEAR(shown.g, saved.g, 1e-3f);
    EXPECT_NEAR(shown.b, saved.b, 1e-3f);
    auto* rb = car->GetComponent<engine::Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->isKinematic()) << "the car stands still";
    float lowest = 1e9f;
    for (engine::Renderer* r : car->GetComponentsInChildren<engine::Renderer>())
        if (r->enabled()) lowest = std::min(lowest, r->bounds().min().y);
    EXPECT_NEAR(lowest, garage->transform()->position().y, 0.01f) << "the tyres rest on the floor";
    GarageCamera* cam = garage->cam.get();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->target.get(), car->transform());
    StepFrames(60);
    const Vector3 toCar = car->transform()->position() - cam->transform()->position();
    EXPECT_GT(Vector3::Dot(cam->transform()->forward(), toCar.normalized()), 0.99f) << "the camera looks at the car";
    EXPECT_NEAR(Vector3(toCar.x, 0, toCar.z).magnitude(), cam->distance, 0.5f);

    // Another car of the catalogue replaces the one on show; an unknown id shows nothing and says so.
    const int other = PlayerData::SelectedCar() == 0 ? 1 : 0;
    ASSERT_TRUE(garage->Show(other));
    StepFrames(2);
    EXPECT_EQ(garage->car->GetComponent<CarInfo>()->data->saveID, other);
    EXPECT_EQ(engine::Object::FindObjectsOfType<CarInfo>().size(), 1u) << "the old car went away";
}

// The track map under the radar scrolls with the player's car so that the car's world point sits at the map's
// anchor, and the generated picture shows the road under a car that drives on it. A track whose picture cannot be
// loaded shows no map.
TEST_F(HudInRace, TheTrackMapScrollsWithTheCarAndShowsTheRoadUnderIt) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    UtilityData::raceTrack = 1;
    UtilityData::difficultyRace = 0;
    UtilityData::laps = 1;
    GameManagerBase::aiDrivesPlayer = true;
    const Tracks::TrackContainer* track = Tracks::I()->GetTrack(Tracks::ModeRace, 1);
    ASSERT_NE(track, nullptr);
    Utility::LoadLevel(track->sceneName, UtilityData::MatchType::Default, false);
    ASSERT_TRUE(StepUntil(Playing, 30.0));
    auto* tm = engine::Object::FindFirstObjectOfType<UIMinimapTrack>();
    ASSERT_NE(tm, nullptr);
    ASSERT_TRUE(tm->map->enabled()) << "the circuit has its map";
    EXPECT_EQ(tm->map->sprite, track->minimap);
    EXPECT_EQ(tm->t->sizeDelta, engine::Vector2(200, 200)) << "a square picture: 200 units a side";
    const float s = static_cast<float>(track->minimapScale) / 100.0f;
    EXPECT_FLOAT_EQ(tm->t->transform()->localScale().x, s);
    auto picture = engine::Resources::Load<engine::Texture2D>(track->minimap);
    ASSERT_TRUE(picture);
    Transform* car = GameManagerBase::Instance()->playerCarTransform();
    int onRoad = 0, samples = 0;
    for (int k = 0; k < 6; ++k) {
        StepFrames(90);
        const Vector3 p = car->position();
        const engine::Vector2 at = tm->t->anchoredPosition;
        EXPECT_NEAR(at.x, track->minimapOffset.x - p.z, 1e-3f);
        EXPECT_NEAR(at.y, p.x - track->minimapOffset.y, 1e-3f);
        // The picture point at the radar's centre (the anchor) in canvas units from the picture's centre, and
        // its pixel (y from the bottom).
        const float u = -at.x / s, v = -at.y / s;
        const int px = static_cast<int>((u + 100.0f) / 200.0f * static_cast<float>(picture->width()));
        const int py = static_cast<int>((v + 100.0f) / 200.0f * static_cast<float>(picture->height()));
        ASSERT_TRUE(px >= 0 && py >= 0 && px < picture->width() && py < picture->height()) << "the car is on the map";
        const engine::Color c = picture->GetPixel(px, py);
        ++samples;
        if (c.a > 0.5f && c.r > 0.7f) ++onRoad;
    }
    EXPECT_GE(onRoad, samples - 1) << "under the car the map shows the road";

    // A picture that cannot be loaded: no map.
    const std::string picturePath = Tracks::I()->tracksRace[1].minimap;
    Tracks::I()->tracksRace[1].minimap = "Assets/Sprites/Minimaps/Missing";
    const GameManagerBase* before = GameManagerBase::Instance();
    Utility::LoadLevel(track->sceneName, UtilityData::MatchType::Default, false);
    const bool reloaded = StepUntil([&] { return Playing() && GameManagerBase::Instance() != before; }, 30.0);
    Tracks::I()->tracksRace[1].minimap = picturePath;
    ASSERT_TRUE(reloaded);
    StepFrames(2);
    tm = engine::Object::FindFirstObjectOfType<UIMinimapTrack>();
    ASSERT_NE(tm, nullptr);
    EXPECT_FALSE(tm->map->enabled());
}

// The police button goes with the police roofs (light bar 2 and antenna 5): shown for them only, bound to the
// siren on the car's roof, switching it by click and by its key. The speed unit changes at once mid-match when
// the setting does.
TEST_F(HudInRace, ThePoliceButtonSwitchesTheRoofSirenAndTheSpeedUnitFollowsTheSetting) {
    const int carId = PlayerData::SelectedCar();
    struct Case {
        int roof;
        bool police;
    };
    for (const Case& k : {Case{0, false}, Case{2, true}, Case{1, false}, Case{5, true}}) {
        SCOPED_TRACE("roof " + std::to_string(k.roof));
        CarOptionKey::Write(carId, CarOption::Roof, k.roof);
        UtilityData::sceneMode = UtilityData::SceneMode::Racing;
        UtilityData::raceTrack = 0;
        UtilityData::laps = 1;
        const GameManagerBase* before = GameManagerBase::Instance();
        Utility::LoadLevel(Tracks::I()->GetTrack(Tracks::ModeRace, 0)->sceneName, UtilityData::MatchType::Default, false);
        ASSERT_TRUE(StepUntil([&] { return Playing() && GameManagerBase::Instance() != before; }, 30.0));
        GameObject* player = GameManagerBase::Instance()->playerCarTransform()->gameObject();
        auto* car = player->GetComponent<Kyvo_CarControllerV3>();
        ASSERT_EQ(CarCustomization::GetRoofAttachmentIndex(*player->GetComponent<CarInfo>()->data), k.roof)
            << "the car may carry this roof";
        CarInfo* info = player->GetComponent<CarInfo>();
        if (info->prntRoofAttachment && info->prntRoofAttachment->childCount() == 0) {
            // The match left the car in its template's parts: fit the player's saved ones, as the garage does,
            // and bind the HUD to the dressed car.
            info->ApplyCarSettings(nullptr, true, false, false);
            UIPlayer::I()->Setup(car);
        }
        UIMobileControls* dash = UIPlayer::I()->uiControls.get();
        ASSERT_NE(dash->policeUI.get(), nullptr);
        EXPECT_EQ(dash->policeUI->activeInHierarchy(), k.police);
        if (!k.police) continue;
        Transform* mount = info->prntRoofAttachment.get();
        ASSERT_TRUE(mount && mount->childCount() > 0);
        auto* siren = mount->GetChild(0)->gameObject()->GetComponent<PoliceSiren>();
        ASSERT_NE(siren, nullptr);
        auto* button = dash->policeUI->GetComponentInChildren<UISirenToggle>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->siren.get(), siren);
        ASSERT_FALSE(siren->sirenGo->activeSelf()) << "the siren starts off";
        ui::Canvas::ForceUpdateCanvases();
        engine::ScriptedInput script;
        script.MoveMouse(dash->policeUI->GetComponent<ui::RectTransform>()->WorldRect().center());
        script.PressMouse(0);
        StepFrames(1);
        script.ReleaseMouse(0);
        StepFrames(2);
        EXPECT_TRUE(siren->sirenGo->activeSelf()) << "a click switches it on";
        script.PressKey(engine::KeyCode::L);
        StepFrames(1);
        script.ReleaseKey(engine::KeyCode::L);
        StepFrames(1);
        EXPECT_FALSE(siren->sirenGo->activeSelf()) << "its key switches it off";

        // The speed unit, changed while driving.
        script.PressKey(engine::KeyCode::W);
        StepFrames(90);
        ASSERT_GT(car->speed, 5.0f);
        EXPECT_EQ(dash->txtSpeedUnit->text, "km/h");
        Save::Write("SpeedUnit", 1);
        GameSettings::UpdateSpeedUnit();
        EXPECT_EQ(dash->txtSpeedUnit->text, "mp/h") << "at once, not at the next match";
        EXPECT_EQ(dash->txtSpeed->text, car->Speed()) << "the speed is written in miles at once";
        const float kmh = car->speed;
        EXPECT_NEAR(std::stof(dash->txtSpeed->text), kmh / 1.609344f, 1.5f);
        Save::Write("SpeedUnit", 0);
        GameSettings::UpdateSpeedUnit();
        EXPECT_EQ(dash->txtSpeedUnit->text, "km/h");
        script.ReleaseKey(engine::KeyCode::W);
    }
    CarOptionKey::Write(carId, CarOption::Roof, 0);
}

// Trailer mode in a demolition match: every car tows a trailer; the player's trailer icon shows, and a hit on the
// player's trailer turns it towards red by the health left, flashing yellow only for a loss above 1.
TEST_F(HudInRace, InTrailerModeEveryDemolitionCarTowsATrailerAndTheIconShowsThePlayersTrailer) {
    GameSettings::I()->trailerMode = true;
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    UtilityData::demoTrack = 0;
    UtilityData::difficultyDemo = 0;
    Utility::LoadLevel(Tracks::I()->GetTrack(Tracks::ModeDemolition, 0)->sceneName, UtilityData::MatchType::Default, false);
    const bool playing = StepUntil(Playing, 30.0);
    GameSettings::I()->trailerMode = false;
    ASSERT_TRUE(playing);
    GameManagerBase* gm = GameManagerBase::Instance();
    ASSERT_GE(gm->activeCars.size(), 2u);
    for (auto& ref : gm->activeCars) {
        auto* cc = ref->gameObject()->GetComponent<CarComponents>();
        ASSERT_NE(cc, nullptr);
        ASSERT_NE(cc->trailer.get(), nullptr) << ref->gameObject()->name() << " tows a trailer";
        EXPECT_TRUE(cc->trailer->joint) << "hitched";
        EXPECT_FALSE(cc->trailer->invincible);
    }
    for (auto& other : gm->activeCars)
        if (other.get() != gm->playerCarTransform()) Hold(other.get(), true);
    UIPlayer* hud = UIPlayer::I();
    ASSERT_NE(hud->uiStatusTrailer.get(), nullptr);
    EXPECT_TRUE(hud->uiStatusTrailer->gameObject()->activeInHierarchy()) << "trailer mode in a demolition";
    UICarPart* icon = hud->uiStatusTrailer->t.get();
    ASSERT_NE(icon, nullptr);
    CarTrailer* t = gm->playerCarTransform()->gameObject()->GetComponent<CarComponents>()->trailer.get();
    StepFrames(5);
    auto hit = [&](float speed) {
        engine::Collision c;
        c.contacts.push_back({t->transform()->TransformPoint({0, 0.8f, 0}), {1, 0, 0}, 0.0f});
        c.relativeVelocity = {speed, 0, 0};
        t->OnContactBegin(c);
    };
    const engine::Color white(1, 1, 1, 1);
    icon->img->color = white;
    hit(15.0f);  // squared 225: 0.9 health, no flash
    const float after = t->healthCur;
    EXPECT_NEAR(after, t->healthMax - 0.9f, 1e-3f);
    const engine::Color target = engine::Color::Lerp(engine::Color(1, 0, 0, 1), white, after / t->healthMax);
    EXPECT_EQ(icon->color, target);
    EXPECT_EQ(icon->img->color, white) << "no flash for a loss of 1 or less";
    hit(20.0f);  // squared 400: 1.6 health, a flash
    EXPECT_EQ(icon->img->color, engine::Color::yellow());
    StepFrames(60);
    const engine::Color eased = icon->img->color;
    EXPECT_LT(std::abs(eased.b - icon->color.b), 0.3f) << "the flash eases back towards the health colour";
}

}  // namespace
