// The in-match HUD: mode texts, ranking table, message feeds, markers, radar and the frame-rate overlay.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/GameSettings.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "damage/CarHealth.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerRacing.h"
#include "match/PlayerBase.h"
#include "match/PlayerCameraManager.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "ui/UIHudWorld.h"
#include "ui/UIIngame.h"
#include "ui/UIMessageFeed.h"
#include "ui/UIRanking.h"

using engine::GameObject;
using engine::Ref;
using engine::Time;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

namespace {
// Backs the singleton accessors below. The search runs only while the reference is empty, so a HUD
// object that went away is replaced by the next one found. A failed search is not remembered: as
// long as no such object exists, each call searches again.
template <class T>
T* FindCached(Ref<T>& cache) {
    if (!cache.get()) cache = Ref<T>(engine::Object::FindFirstObjectOfType<T>());
    return cache.get();
}
}  // namespace

// ---- ranking ------------------------------------------------------------------------------------------------------

void UIRankingRank::MarkAsPlayer(bool b) {
    const engine::Color c = b ? GameSettings::I()->localPlayer : engine::Color(1, 1, 1, 1);
    for (auto* t : {txtRank.get(), txtName.get(), txtNameCar.get(), txtStatus.get()})
        if (t) t->color = c;
}

UIRanking* UIRanking::I() {
    static Ref<UIRanking> cache;
    return FindCached(cache);
}

// Rebuilds the table with n rows cloned from the template row. Without a template it returns
// before touching the old rows. Calling it again destroys the earlier clones first, so rows do not
// pile up; n of 0 leaves an empty table.
void UIRanking::Setup(int n) {
    UIRankingRank* tmpl = rankPrefab.get();
    if (!tmpl) return;
    for (auto& r : ranks)
        if (UIRankingRank* row = r.get()) engine::Object::Destroy(row->gameObject());
    ranks.clear();
    Transform* parent = tmpl->transform()->parent();
    for (int k = 0; k < n; ++k) {
        GameObject* go = engine::Object::Instantiate(*tmpl->gameObject(), parent, false);
        go->transform()->SetLocalScale(tmpl->transform()->localScale());
        // Needed because the template is hidden at the end of Setup, so from the second call on
        // the clones are copied from an inactive object.
        go->SetActive(true);
        auto* row = go->GetComponent<UIRankingRank>();
        if (ui::Text* t = row ? row->txtRank.get() : nullptr) t->text = std::to_string(k + 1);
        // Added even when the clone has no UIRankingRank, so that index k keeps standing for place
        // k + 1; SetRow skips such an empty entry.
        ranks.emplace_back(row);
    }
    tmpl->gameObject()->SetActive(false);
}

// Rows count from 0, so k = 0 fills the row numbered 1. An index outside the table is ignored,
// which lets a caller report more cars than there are rows.
void UIRanking::SetRow(int k, const std::string& name, const std::string& car, const std::string& status, bool isPlayer) {
    if (k < 0 || k >= static_cast<int>(ranks.size())) return;
    UIRankingRank* row = ranks[static_cast<size_t>(k)].get();
    if (!row) return;
    if (auto* t = row->txtName.get()) t->text = name;
    if (auto* t = row->txtNameCar.get()) t->text = car;
    if (auto* t = row->txtStatus.get()) t->text = status;
    row->MarkAsPlayer(isPlayer);
}

// ---- message feeds ------------------------------------------------------------------------------------------------

UIMessageFeed* UIMessageFeed::I() {
    static Ref<UIMessageFeed> cache;
    return FindCached(cache);
}

// Hides the template message and keeps its rectangle. Both OnStart and AddMessage come through
// here, because a message can be added before the feed's own OnStart has run; the flag makes the
// work happen once.
void UIMessageFeedBase::EnsureStarted() {
    if (started_) return;
    started_ = true;
    if (GameObject* p = prefabObject.get()) {
        p->SetActive(false);
        prefabMessage = Ref<ui::RectTransform>(p->GetComponent<ui::RectTransform>());
    }
}

void UIMessageFeedBase::OnStart() { EnsureStarted(); }

// Clones the template for one message and puts it on top of the stack. The time is how long the
// message stays before it starts to fade, and zoom is the factor it grows to in the first half of
// that time. OnUpdate does the animation and the removal.
void UIMessageFeedBase::AddMessage(const std::string& s, float time, const engine::Color& colour, float zoom) {
    EnsureStarted();
    GameObject* tmpl = prefabObject.get();
    ui::RectTransform* trt = prefabMessage.get();
    if (!tmpl || !trt) return;
    GameObject* go = engine::Object::Instantiate(*tmpl, tmpl->transform()->parent(), false);
    go->SetActive(true);
    Message m;
    m.rT = Ref<ui::RectTransform>(go->GetComponent<ui::RectTransform>());
    m.t = Ref<ui::Text>(go->GetComponentInChildren<ui::Text>(true));
    m.cG = Ref<ui::CanvasGroup>(go->GetComponent<ui::CanvasGroup>());
    // The fade in OnUpdate works on this group's alpha; without a group the message would vanish
    // at once when its time is up.
    if (!m.cG.get()) m.cG = Ref<ui::CanvasGroup>(go->AddComponent<ui::CanvasGroup>());
    if (ui::Text* t = m.t.get()) {
        t->text = s;
        t->color = colour;
    }
    // The layout is copied from the template by hand, so that the clone starts exactly where the
    // template sits; the restacking below uses the same position as its origin.
    if (ui::RectTransform* rt = m.rT.get()) {
        rt->anchorMin = trt->anchorMin;
        rt->anchorMax = trt->anchorMax;
        rt->pivot = trt->pivot;
        rt->sizeDelta = trt->sizeDelta;
        rt->anchoredPosition = trt->anchoredPosition;
        rt->transform()->SetLocalScale(tmpl->transform()->localScale());
    }
    const float now = Time::time();
    m.creationTime = now;
    m.fadeTime = now + time;
    m.zoomFactor = zoom;
    messages.push_back(m);
    // The newest message stays at the template's height and each older one sits 40 units below the
    // next. With three messages and the template at y = 0, the oldest is at -80, the middle one at
    // -40 and the new one at 0. A single message already has the right place.
    if (messages.size() >= 2) {
        const size_t n = messages.size();
        for (size_t k = 0; k < n; ++k)
            if (ui::RectTransform* rt = messages[k].rT.get())
                rt->anchoredPosition = Vector2(rt->anchoredPosition.x,
                                               trt->anchoredPosition.y - static_cast<float>(n - 1 - k) * 40.0f);
    }
}

// Moves each message through its life: grow, shrink back, fade, removal. It uses scaled game time
// throughout, the same clock AddMessage stamps the message with.
void UIMessageFeedBase::OnUpdate() {
    GameObject* tmpl = prefabObject.get();
    const Vector3 base = tmpl ? tmpl->transform()->localScale() : Vector3(1, 1, 1);
    const float now = Time::time(), dt = Time::deltaTime();
    // The loop header has no increment: an erase moves the next message into slot k, so k advances
    // only when a message is kept.
    for (size_t k = 0; k < messages.size();) {
        Message& m = messages[k];
        ui::RectTransform* rt = m.rT.get();
        if (!rt) {
            messages.erase(messages.begin() + static_cast<long>(k));
            continue;
        }
        if (now < m.fadeTime) {
            const float half = m.creationTime + (m.fadeTime - m.creationTime) * 0.5f;
            // First half of the time towards the zoomed size, second half back to the template's.
            // With a time of 4, a base of 1 and a zoom of 1.5, the scale climbs by 1 per second,
            // reaches 1.5 after half a second, holds until second 2 and then returns to 1.
            const float goal = now < half ? base.x * m.zoomFactor : base.x;
            const float s = engine::Mathf::MoveTowards(rt->transform()->localScale().x, goal, dt);
            rt->transform()->SetLocalScale(Vector3(s, s, s));
            ++k;
            continue;
        }
        ui::CanvasGroup* g = m.cG.get();
        // Alpha falls by the frame time, so a fully opaque message takes one second to disappear
        // and is destroyed in the frame it reaches 0. The others are not restacked then; that
        // happens at the next AddMessage.
        if (g && g->alpha > 0.0f) g->alpha = std::max(0.0f, g->alpha - dt);
        if (!g || g->alpha <= 0.0f) {
            engine::Object::Destroy(rt->gameObject());
            messages.erase(messages.begin() + static_cast<long>(k));
            continue;
        }
        ++k;
    }
}

// ---- mode HUDs ----------------------------------------------------------------------------------------------------

UIIngameBase* UIIngameBase::Instance() {
    static Ref<UIIngameBase> cache;
    return FindCached(cache);
}

void UIIngameBase::OnStart() {
    if (ui::Text* t = txtCountdown.get()) t->text = "";
}

// Asks the current game manager to pause; without a manager the button does nothing.
void UIIngameBase::Pause() {
    if (GameManagerBase* m = GameManagerBase::Instance()) m->PauseGame(true);
}

UIIngameRacing* UIIngameRacing::I() {
    static Ref<UIIngameRacing> cache;
    return FindCached(cache);
}

void UIIngameRacing::OnStart() {
    UIIngameBase::OnStart();
    // The last-lap text starts hidden, and nothing else in this class's methods here shows it.
    if (ui::Text* t = txtTimeLapLast.get()) t->gameObject()->SetActive(false);
}

void UIIngameRacing::OnLateUpdate() {
    // The race manager's report of this frame may come before or after the competitors moved on; after the frame's
    // updates the manager's own figures are this frame's.
    const GameManagerRacing* race = GameManagerRacing::I();
    // While the match waits for its countdown, or when there is no race manager, the last known
    // status is kept and shown instead.
    if (race && GameManagerBase::state != GameManagerBase::State::WaitingForCountdown) status = race->RaceStatus();
    if (!status.hasPlayer) return;
    // Unscaled time lets the half-second refresh below go on when the game's time scale is 0.
    const float now = Time::unscaledTime();
    // Position and progress are rewritten about twice a second to keep them readable; the lap and
    // the times below change every frame.
    if (now > nu) {
        if (ui::Text* t = txtPosition.get())
            t->text = std::to_string(status.position) + "/" + std::to_string(status.activeCars);
        if (ui::Text* t = txtProgress.get())
            t->text = std::to_string(static_cast<int>(engine::Mathf::Round(std::clamp(status.progress, 0.0f, 100.0f)))) + "%";
        nu = now + 0.5f;
    }
    if (ui::Text* t = txtLap.get()) t->text = std::to_string(status.lap) + "/" + std::to_string(status.laps);
    if (ui::Text* t = txtTimeTotal.get()) t->text = Utility::FormatTime(status.totalTime);
    if (ui::Text* t = txtTimeLap.get()) t->text = Utility::FormatTime(status.lapTime);
}

UIIngameDemolition* UIIngameDemolition::I() {
    static Ref<UIIngameDemolition> cache;
    return FindCached(cache);
}

// ---- markers ------------------------------------------------------------------------------------------------------

std::function<std::string(Transform*)>& UIIngamePlayerIconsBase::DriverName() {
    // The default name source: the driver's name if the car has one that is not empty, otherwise
    // the name of the car object, and an empty string for a null car. The function is returned by
    // reference, so other code can replace it, and the same goes for the two hooks below.
    static std::function<std::string(Transform*)> f = [](Transform* car) {
        const auto* driver = car ? car->gameObject()->GetComponent<PlayerBase>() : nullptr;
        if (driver && !driver->playerName.empty()) return driver->playerName;
        return car ? car->gameObject()->name() : std::string();
    };
    return f;
}
std::function<float(Transform*)>& UIIngamePlayerIconsBase::CarHealth() {
    static std::function<float(Transform*)> f = [](Transform* car) {
        const auto* h = car ? car->gameObject()->GetComponent<::CarHealth>() : nullptr;
        // A car without a health component counts as undamaged.
        return h ? h->curHealth : ::CarHealth::maxHealth;
    };
    return f;
}
std::function<Transform*()>& UIIngamePlayerIconsBase::PlayerCar() {
    static std::function<Transform*()> f = [] {
        GameManagerBase* gm = GameManagerBase::Instance();
        return gm ? gm->playerCarTransform() : nullptr;
    };
    return f;
}

UIIngamePlayerIconsBase* UIIngamePlayerIconsBase::I() {
    static Ref<UIIngamePlayerIconsBase> cache;
    return FindCached(cache);
}

void UIIngamePlayerIconsBase::OnStart() {
    indicators.clear();
    if (auto* p = indicatorPrefab.get()) p->gameObject()->SetActive(false);
}

// Creates the marker for one car from the hidden template. At the UltraLow graphics quality no
// markers are made at all, so the list stays empty and the late update has nothing to do.
void UIIngamePlayerIconsBase::AddCar(Transform* t, const Vector3& offset) {
    if (Utility* u = Utility::I(); u && u->graphicsQuality == Utility::GraphicsQuality::UltraLow) return;
    UIIngamePlayerIconsElement* tmpl = indicatorPrefab.get();
    if (!tmpl || !t) return;
    GameObject* go = engine::Object::Instantiate(*tmpl->gameObject(), tmpl->transform()->parent(), false);
    go->transform()->SetLocalScale(tmpl->transform()->localScale());
    go->SetActive(true);
    auto* e = go->GetComponent<UIIngamePlayerIconsElement>();
    if (!e) return;
    if (ui::Text* n = e->txtName.get())
        n->text = DriverName() ? DriverName()(t) : t->gameObject()->name();
    e->car = Ref<Transform>(t);
    e->offset = offset;
    if (!e->rT.get()) e->rT = Ref<ui::RectTransform>(go->GetComponent<ui::RectTransform>());
    const bool derby = UtilityData::sceneMode == UtilityData::SceneMode::Demolition;
    const bool race = UtilityData::sceneMode == UtilityData::SceneMode::Racing;
    // The scene mode picks what a marker carries besides the name: the health icon in Demolition,
    // the distance text in Racing.
    if (ui::Image* img = e->img.get()) img->SetEnabled(derby);
    if (ui::Text* d = e->txtDistance.get()) d->SetEnabled(race);
    indicators.emplace_back(e);
}

void UIIngamePlayerIconsBase::RemoveCar(Transform* t) {
    for (size_t k = 0; k < indicators.size(); ++k) {
        UIIngamePlayerIconsElement* e = indicators[k].get();
        // The marker is hidden and taken off the list, and the return directly after the erase
        // keeps the loop from running on with shifted indices. A car without a marker is simply
        // not found.
        if (e && e->car.get() == t) {
            e->gameObject()->SetActive(false);
            indicators.erase(indicators.begin() + static_cast<long>(k));
            return;
        }
    }
}

void UIIngamePlayerIconsBase::OnLateUpdate() {
    // Runs from the end so that erasing an entry does not make the loop skip the one after it.
    // Markers whose object has gone are dropped here, before UpdateIndicator could touch them.
    for (int k = static_cast<int>(indicators.size()) - 1; k >= 0; --k) {
        if (!indicators[static_cast<size_t>(k)].get()) {
            indicators.erase(indicators.begin() + k);
            continue;
        }
        UpdateIndicator(k);
    }
}

// Moves a marker to its car's place on screen and stores the distance to the player's car. It
// returns false when the car, the camera or the marker's rectangle is missing or the car is behind
// the camera; the callers then hide the marker. The distance is a field shared by all markers, so
// it has to be read straight after a successful call, before the next marker overwrites it.
bool UIIngamePlayerIconsBase::Place(UIIngamePlayerIconsElement& e) {
    Transform* car = e.car.get();
    PlayerCameraManager* cams = PlayerCameraManager::I();
    engine::Camera* cam = cams && cams->ActiveCam() ? cams->ActiveCam() : engine::Camera::main();
    ui::RectTransform* rt = e.rT.get();
    if (!car || !cam || !rt) return false;
    const Vector3 v = cam->WorldToViewportPoint(car->position() + e.offset);
    // Points behind the camera still project to viewport coordinates, so without this test their
    // markers would appear on screen.
    if (v.z <= 0.0f) return false;
    const Vector3 cur(rt->anchorMin.x, rt->anchorMin.y, 0);
    // Viewport coordinates serve directly as anchors, so no canvas size is needed. The marker
    // closes part of the gap per frame to smooth its motion: at 60 frames per second the factor is
    // 30 / 60 = 0.5.
    const Vector3 next = Vector3::Slerp(cur, Vector3(v.x, v.y, 0), 30.0f * Time::deltaTime());
    rt->SetAnchors(Vector2(next.x, next.y));
    Transform* player = PlayerCar() ? PlayerCar()() : nullptr;
    // Without a player car the distance counts as 0, which puts the marker within any positive
    // display limit.
    distance = player ? Vector3::Distance(car->position(), player->position()) : 0.0f;
    return true;
}

void UIIngamePlayerIconsDemolition::UpdateIndicator(int& index) {
    UIIngamePlayerIconsElement* e = indicators[static_cast<size_t>(index)].get();
    if (!e) return;
    ui::Text* name = e->txtName.get();
    ui::Image* icon = e->img.get();
    if (!Place(*e)) {
        if (name) name->SetEnabled(false);
        if (icon) icon->SetEnabled(false);
        return;
    }
    if (name) name->SetEnabled(distance < nameDisableDistance);
    if (icon) {
        icon->SetEnabled(distance < iconDisableDistance);
        // The colour takes 30 as full health: 30 gives green, 15 the midpoint between red and
        // green, and 0 red. Without a hook the icon is green.
        const float h = CarHealth() ? CarHealth()(e->car.get()) : 30.0f;
        icon->color = engine::Color::Lerp(engine::Color(1, 0, 0, 1), engine::Color(0, 1, 0, 1), h / 30.0f);
    }
}

void UIIngamePlayerIconsRacing::UpdateIndicator(int& index) {
    UIIngamePlayerIconsElement* e = indicators[static_cast<size_t>(index)].get();
    if (!e) return;
    ui::Text* name = e->txtName.get();
    ui::Text* dist = e->txtDistance.get();
    if (!Place(*e)) {
        if (name) name->SetEnabled(false);
        if (dist) dist->SetEnabled(false);
        return;
    }
    // The rounded distance is used for the limits as well as the text, so the number shown and the
    // moment of hiding agree: 49.6 counts as 50 and is already outside a limit of 50.
    const float d = engine::Mathf::Round(distance);
    if (name) name->SetEnabled(d < nameDisableDistance);
    if (dist) {
        dist->SetEnabled(d < iconDisableDistance);
        if (d < iconDisableDistance) dist->text = std::to_string(static_cast<int>(d)) + "m";
    }
}

// ---- radar --------------------------------------------------------------------------------------------------------

UIMinimap* UIMinimap::I() {
    static Ref<UIMinimap> cache;
    return FindCached(cache);
}

// Derives the radar's reach from its width: a rectangle 200 wide gives a radius of 100 and a
// hiding distance of 110. The dummy is an object that follows the player's position and heading,
// and OnUpdate uses it to turn world positions into player-relative ones.
void UIMinimap::OnCreate() {
    if (auto* rt = GetComponent<ui::RectTransform>()) size = rt->rect().width * 0.5f;
    hideDistance = 1.1f * size;
    GameObject* d = GameObject::Create("MinimapPlayerDummy");
    dummy = Ref<Transform>(d->transform());
}

// The dummy was created by this component as a separate object, so it is removed along with it.
void UIMinimap::OnDestroyed() {
    if (Transform* d = dummy.get()) engine::Object::Destroy(d->gameObject());
}

void UIMinimap::OnStart() {
    if (ui::RectTransform* p = carIconPrefab.get()) p->gameObject()->SetActive(false);
}

void UIMinimap::AddCar(Transform* t) {
    ui::RectTransform* tmpl = carIconPrefab.get();
    ui::RectTransform* centre = player.get();
    if (!tmpl || !centre || !t) return;
    // The icon becomes a child of the player icon, so it turns with it; OnUpdate counts on this
    // when it places the icons.
    GameObject* go = engine::Object::Instantiate(*tmpl->gameObject(), centre->transform(), false);
    go->transform()->SetLocalScale(Vector3(1, 1, 1));
    go->SetActive(true);
    cars.push_back({Ref<Transform>(t), Ref<ui::RectTransform>(go->GetComponent<ui::RectTransform>())});
    // The update budget follows the list length, so one OnUpdate goes round all cars once.
    updatePerFrame = static_cast<int>(cars.size());
}

void UIMinimap::Toggle(bool shown) {
    // With a map object set, only that object is switched and this component's own object is left
    // alone; otherwise the whole radar object is switched.
    if (GameObject* m = map.get()) m->SetActive(shown);
    else gameObject()->SetActive(shown);
}

void UIMinimap::SetIconColor(Transform* root, const engine::Color& c) {
    for (auto& mc : cars) {
        Transform* t = mc.t.get();
        ui::RectTransform* icon = mc.i.get();
        // Compares root objects, so a car registered through one of its child transforms is still
        // found.
        if (!t || !icon || t->root() != root) continue;
        if (auto* img = icon->GetComponent<ui::Image>()) img->color = c;
    }
}

void UIMinimap::OnUpdate() {
    Transform* d = dummy.get();
    Transform* p = playerTransform.get();
    if (p && d) {
        Vector3 pos = p->position();
        // Heights are dropped here and for the other cars, so the radar measures distance on the
        // ground plane: a car on a bridge directly above shows at the centre.
        pos.y = 0;
        const float yaw = p->eulerAngles().y;
        d->SetPositionAndRotation(pos, engine::Quaternion::Euler(0, yaw, 0));
        // The heading turns clockwise seen from above, while a positive screen rotation runs
        // anticlockwise, hence the minus sign.
        if (ui::RectTransform* c = player.get()) c->transform()->SetRotation(engine::Quaternion::Euler(0, 0, -yaw));
    }
    if (cars.empty() || updatePerFrame <= 0 || !d) return;
    for (int n = 0; n < updatePerFrame; ++n) {
        // The index carries on from the last frame, and the modulo keeps it inside the list.
        i = (i + 1) % static_cast<int>(cars.size());
        MinimapCar& mc = cars[static_cast<size_t>(i)];
        Transform* t = mc.t.get();
        ui::RectTransform* icon = mc.i.get();
        if (!t || !icon) continue;
        Vector3 wp = t->position();
        wp.y = 0;
        const Vector3 local = d->InverseTransformPoint(wp);
        // Player-forward points to the right in the centre icon's own frame. As that icon is
        // itself turned by minus the player's heading, the two rotations cancel out and the radar
        // keeps a fixed orientation: world +z is right and world +x is down, whichever way the
        // player faces. One world unit equals one radar unit.
        Vector2 v(local.z, -local.x);
        const float mag = v.magnitude();
        const bool active = mag < hideDistance;
        // The state is compared first, so SetActive is called only when the icon really changes
        // between shown and hidden.
        if (icon->gameObject()->activeSelf() != active) icon->gameObject()->SetActive(active);
        float scale = 1.0f;
        // Cars just out of range are held on the rim and shrink until they are hidden. With a
        // radius of 100 and a hiding distance of 110, a car at 105 is drawn at 100 with scale
        // 0.55.
        if (mag > size) {
            scale = engine::Mathf::Lerp(1.0f, 0.1f, (mag - size) / (hideDistance - size));
            v = v.normalized() * size;
        }
        icon->transform()->SetLocalScale(Vector3(scale, scale, scale));
        icon->SetLocalPosition2D(v);
        // This sets the rotation in world space, so the icon shows the car's own heading
        // regardless of the turned parent.
        icon->transform()->SetRotation(engine::Quaternion::Euler(0, 0, -t->eulerAngles().y));
    }
}

// ---- track map ----------------------------------------------------------------------------------------------------

void UIMinimapTrack::OnStart() {
    ui::Image* img = map.get();
    if (!img) return;
    // The rectangle may be assigned in the scene; if it is not, the image's own is used.
    if (!t) t = Ref<ui::RectTransform>(img->GetComponent<ui::RectTransform>());
    const bool race = UtilityData::sceneMode == UtilityData::SceneMode::Racing;
    const Tracks::TrackContainer* track =
        Tracks::I()->GetTrack(race ? Tracks::ModeRace : Tracks::ModeDemolition, race ? UtilityData::raceTrack : UtilityData::demoTrack);
    std::shared_ptr<engine::Texture2D> picture;
    if (track && !track->minimap.empty()) picture = engine::Resources::Load<engine::Texture2D>(track->minimap);
    // Without a usable picture the image is switched off and shown_ stays false, which makes
    // OnUpdate return at once. The size check also protects the divisions below from a zero width
    // or height.
    if (!picture || picture->width() <= 0 || picture->height() <= 0 || !t) {
        img->SetEnabled(false);
        return;
    }
    img->sprite = track->minimap;
    mapOffset = track->minimapOffset;
    const float w = static_cast<float>(picture->width()), h = static_cast<float>(picture->height());
    // The longer side becomes 200 and the other keeps the picture's proportions: 1024 by 512 gives
    // 200 by 100, and 512 by 1024 gives 100 by 200.
    t->sizeDelta = w >= h ? Vector2(200.0f, 200.0f * h / w) : Vector2(200.0f * w / h, 200.0f);
    // The catalogue's scale is a percentage, so 150 enlarges the map to 1.5.
    const float scale = static_cast<float>(track->minimapScale) / 100.0f;
    t->transform()->SetLocalScale(Vector3(scale, scale, 1.0f));
    shown_ = true;
}

// Slides the map instead of a car icon, so the player's spot on the display stays put while the
// track moves beneath it.
void UIMinimapTrack::OnUpdate() {
    if (!shown_) return;
    GameManagerBase* gm = GameManagerBase::Instance();
    Transform* car = gm ? gm->playerCarTransform() : nullptr;
    if (!car || !t) return;
    const Vector3 p = car->position();
    carPos = Vector2(p.x, p.z);
    // Here carPos.y holds the world z. Driving towards +z moves the map left and driving towards
    // +x moves it up, the same orientation as the radar. With offset (10, 20) and the car at x =
    // 5, z = 30, the map lands at (-20, -15).
    t->anchoredPosition = Vector2(mapOffset.x - carPos.y, carPos.x - mapOffset.y);
}

// ---- frame-rate overlay -------------------------------------------------------------------------------------------

engine::Color HUDFPS::ColorFor(float fps) {
    if (fps >= 30.0f) return engine::Color(0, 1, 0, 1);
    if (fps > 10.0f) return engine::Color(1, 0, 0, 1);
    return engine::Color::yellow();
}

std::string HUDFPS::Format(float fps, int decimals) {
    // The number of decimals is held between 0 and 10, since a negative precision would make the
    // formatter throw. With 1 decimal, 59.94 becomes 59.9.
    return fmt::format("{:.{}f}", fps, std::clamp(decimals, 0, 10));
}

void HUDFPS::OnStart() {
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // Centres the window across the screen and puts its middle a fifth of the way down: on 1920 by
    // 1080, a window 200 wide starts at x = 860.
    startRect.x = w / 2 - startRect.width / 2;
    startRect.y = 0.2f * h - startRect.height / 2;
    StartCoroutine(Measure());
}

void HUDFPS::OnUpdate() {
    // Real frame time: paused matches (time scale 0) still show a rate instead of NaN.
    const float dt = Time::unscaledDeltaTime();
    if (dt > 0.0f) {
        // Sums the rate of each frame, and Measure divides by the frame count. This averages
        // rates, not times: frames of 10 and 20 milliseconds give (100 + 50) / 2 = 75.
        accum += 1.0f / dt;
        ++frames;
    }
    auto* rt = window.get() ? window->GetComponent<ui::RectTransform>() : nullptr;
    if (!rt) return;
    ui::Canvas* canvas = rt->rootCanvas();
    const float s = canvas ? canvas->ComputeScaleFactor() : 1.0f;
    const float screenH = static_cast<float>(engine::Screen::height());
    if (allowDrag) {
        const Vector2 m = engine::Input::mousePosition();
        // The mouse counts y from the bottom and the window from the top, so the window's upper
        // edge is converted to mouse coordinates before the two are compared.
        const Vector2 topLeftUp(startRect.x, screenH - startRect.y);
        if (engine::Input::GetMouseButtonDown(0) && m.x >= startRect.x && m.x <= startRect.x + startRect.width &&
            m.y <= topLeftUp.y && m.y >= topLeftUp.y - startRect.height) {
            dragging_ = true;
            // Remembers where inside the window it was gripped; without this offset the corner
            // would jump to the pointer when a drag begins.
            grab_ = m - topLeftUp;
        }
        if (!engine::Input::GetMouseButton(0)) dragging_ = false;
        if (dragging_) {
            startRect.x = m.x - grab_.x;
            startRect.y = screenH - (m.y - grab_.y);
        }
    }
    // The rectangle is in screen pixels from the upper left, as the overlay window keeps it.
    rt->anchorMin = rt->anchorMax = Vector2(0, 1);
    rt->pivot = Vector2(0, 1);
    // Pixels are divided by the canvas scale to get canvas units, and y is negated because it runs
    // upwards from the top anchor. At scale 2, a window at (860, 160) is placed at (430, -80).
    rt->anchoredPosition = Vector2(startRect.x / s, -startRect.y / s);
    rt->sizeDelta = Vector2(startRect.width / s, startRect.height / s);
    window->color = updateColor ? color : engine::Color(1, 1, 1, 1);
    if (ui::Text* l = label.get()) l->text = sFPS + " FPS";
}

// Publishes the average since the last pass and then resets the sums that OnUpdate fills. With no
// frames counted yet it shows 0 rather than dividing by zero. The wait is in real time, so the
// figure keeps refreshing while the game is paused.
engine::Task HUDFPS::Measure() {
    for (;;) {
        const float fps = frames > 0 ? accum / static_cast<float>(frames) : 0.0f;
        sFPS = Format(fps, nbDecimal);
        color = ColorFor(fps);
        accum = 0.0f;
        frames = 0;
        co_await engine::WaitForSecondsRealtime{frequency};
    }
}

// ---- registration -------------------------------------------------------------------------------------------------

WRK_TYPE(UIRankingRank) {
    // The strings are separate from the C++ member names: renaming a member leaves its registered
    // name as it was, and both have to be changed together if they are to match.
    t.Field("txtRank", &UIRankingRank::txtRank)
        .Field("txtName", &UIRankingRank::txtName)
        .Field("txtNameCar", &UIRankingRank::txtNameCar)
        .Field("txtStatus", &UIRankingRank::txtStatus);
}
WRK_TYPE(UIRanking) { t.Field("rankPrefab", &UIRanking::rankPrefab); }
WRK_TYPE(UIMessageFeedBase) { t.Field("prefabObject", &UIMessageFeedBase::prefabObject); }
// The feed types add no fields of their own; prefabObject is registered on the base named here.
WRK_TYPE_BASE(UIMessageFeed, UIMessageFeedBase) {}
WRK_TYPE_BASE(UIMessageFeedLocal, UIMessageFeedBase) {}
WRK_TYPE(UIIngameBase) {
    t.Field("txtCountdown", &UIIngameBase::txtCountdown)
        .Field("imgFadeIn", &UIIngameBase::imgFadeIn)
        .Field("btnPause", &UIIngameBase::btnPause)
        .Field("menuIngame", &UIIngameBase::menuIngame);
    t.Handler("Pause", &UIIngameBase::Pause);
}
WRK_TYPE_BASE(UIIngameRacing, UIIngameBase) {
    t.Field("txtPosition", &UIIngameRacing::txtPosition)
        .Field("txtLap", &UIIngameRacing::txtLap)
        .Field("txtTimeTotal", &UIIngameRacing::txtTimeTotal)
        .Field("txtTimeLap", &UIIngameRacing::txtTimeLap)
        .Field("txtTimeLapLast", &UIIngameRacing::txtTimeLapLast)
        .Field("txtProgress", &UIIngameRacing::txtProgress);
}
WRK_TYPE_BASE(UIIngameDemolition, UIIngameBase) { t.Field("txtCarsLeft", &UIIngameDemolition::txtCarsLeft); }
WRK_TYPE(UIIngamePlayerIconsElement) {
    t.Field("rT", &UIIngamePlayerIconsElement::rT)
        .Field("img", &UIIngamePlayerIconsElement::img)
        .Field("txtName", &UIIngamePlayerIconsElement::txtName)
        .Field("txtDistance", &UIIngamePlayerIconsElement::txtDistance);
}
WRK_TYPE(UIIngamePlayerIconsBase) {
    t.Field("canvasRT", &UIIngamePlayerIconsBase::canvasRT).Field("indicatorPrefab", &UIIngamePlayerIconsBase::indicatorPrefab);
}
WRK_TYPE_BASE(UIIngamePlayerIconsDemolition, UIIngamePlayerIconsBase) {}
WRK_TYPE_BASE(UIIngamePlayerIconsRacing, UIIngamePlayerIconsBase) {}
WRK_TYPE(UIMinimap) {
    t.Field("player", &UIMinimap::player).Field("carIconPrefab", &UIMinimap::carIconPrefab).Field("map", &UIMinimap::map);
}
// Leaving the rectangle unset is allowed, because OnStart falls back to the one on the map image.
WRK_TYPE(UIMinimapTrack) { t.Field("map", &UIMinimapTrack::map).Field("t", &UIMinimapTrack::t); }
WRK_TYPE(HUDFPS) {
    t.Field("updateColor", &HUDFPS::updateColor)
        .Field("allowDrag", &HUDFPS::allowDrag)
        .Field("frequency", &HUDFPS::frequency)
        .Field("nbDecimal", &HUDFPS::nbDecimal)
        .Field("window", &HUDFPS::window)
        .Field("label", &HUDFPS::label);
}
