#pragma once
// The HUD elements that follow the world: markers over the opponents' cars (name, and the health icon in a
// derby or the distance in a race), the rotating radar and the scrolling track map, and the frame-rate overlay.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

class UIIngamePlayerIconsElement : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> car;
    engine::Vector3 offset;
    engine::Ref<engine::ui::RectTransform> rT;
    engine::Ref<engine::ui::Image> img;  // health icon
    engine::Ref<engine::ui::Text> txtName, txtDistance;
};

class UIIngamePlayerIconsBase : public engine::Behaviour {
public:
    static constexpr float nameDisableDistance = 30.0f;
    static constexpr float iconDisableDistance = 60.0f;

    engine::Ref<engine::ui::RectTransform> canvasRT;
    engine::Ref<UIIngamePlayerIconsElement> indicatorPrefab;
    std::vector<engine::Ref<UIIngamePlayerIconsElement>> indicators;
    float distance = 0.0f;

    static UIIngamePlayerIconsBase* I();
    void AddCar(engine::Transform* t, const engine::Vector3& offset);
    void RemoveCar(engine::Transform* t);
    virtual void UpdateIndicator(int& /*index*/) {}

    // What the markers read about a car: its driver's name (PlayerBase::playerName, else the car's name), its
    // health (CarHealth, 0..30; full without one) and the player's car (the match manager's). Tests may replace
    // them.
    static std::function<std::string(engine::Transform*)>& DriverName();
    static std::function<float(engine::Transform*)>& CarHealth();
    static std::function<engine::Transform*()>& PlayerCar();

    void OnStart() override;
    void OnLateUpdate() override;

protected:
    // Projects the marker; false when the car is behind the camera. Sets `distance`.
    bool Place(UIIngamePlayerIconsElement& e);
    bool isDemolition_ = false;
};

class UIIngamePlayerIconsDemolition : public UIIngamePlayerIconsBase {
public:
    void UpdateIndicator(int& index) override;
};
class UIIngamePlayerIconsRacing : public UIIngamePlayerIconsBase {
public:
    void UpdateIndicator(int& index) override;
};

class UIMinimap : public engine::Behaviour {
public:
    struct MinimapCar {
        engine::Ref<engine::Transform> t;
        engine::Ref<engine::ui::RectTransform> i;
    };
    engine::Ref<engine::ui::RectTransform> player;  // the centre icon; car icons are its children
    engine::Ref<engine::Transform> playerTransform;
    engine::Ref<engine::ui::RectTransform> carIconPrefab;
    engine::Ref<engine::GameObject> map;
    std::vector<MinimapCar> cars;
    float size = 0.0f, hideDistance = 0.0f;
    engine::Ref<engine::Transform> dummy;
    int updatePerFrame = 1;
    int i = 0;

    static UIMinimap* I();
    void AddCar(engine::Transform* t);
    void SetPlayerTransform(engine::Transform* t) { playerTransform = engine::Ref<engine::Transform>(t); }
    void Toggle(bool shown);
    void SetIconColor(engine::Transform* root, const engine::Color& c);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;
};

// The scrolling track map under the radar: the current track's map picture, moved so that the player's car sits
// at the map's anchor (the picture's window and scale come with the track's catalogue entry).
class UIMinimapTrack : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> map;
    engine::Ref<engine::ui::RectTransform> t;
    engine::Vector2 mapOffset{-210.0f, -210.0f};
    engine::Vector2 carPos, diff;
    float factor = 1.0f;  // not read

    void OnStart() override;
    void OnUpdate() override;

private:
    bool shown_ = false;
};

class HUDFPS : public engine::Behaviour {
public:
    engine::Rect startRect{10, 10, 75, 50};
    bool updateColor = true;
    bool allowDrag = true;
    float frequency = 0.5f;
    int nbDecimal = 1;
    float accum = 0.0f;
    int frames = 0;
    engine::Color color{1, 1, 1, 1};
    std::string sFPS;
    engine::Ref<engine::ui::Image> window;  // the window's background (tinted with `color`)
    engine::Ref<engine::ui::Text> label;

    // green at 30 and above, red between 10 and 30, yellow at 10 and below.
    static engine::Color ColorFor(float fps);
    static std::string Format(float fps, int decimals);

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Task Measure();
    bool dragging_ = false;
    engine::Vector2 grab_;
};
