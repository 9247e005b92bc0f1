// The small reusable screen components: counters, cyclers, smooth fills, lists, tabs, touch and hold input,
// the silent slider, proxy panels, the dropdown offset, the paste button, the panel cycler and the scene marker.
#include <algorithm>
#include <cmath>

#include "core/Utility.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Clipboard.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Canvas.h"
#include "ui/UIButtonAxisInput.h"
#include "ui/UIImageSmoothFill.h"
#include "ui/UIList.h"
#include "ui/UIPanels.h"
#include "ui/UISlider.h"
#include "ui/UITabs.h"
#include "ui/UITextCounter.h"
#include "ui/UITextCycler.h"
#include "ui/UITouchInput.h"

using engine::GameObject;
using engine::Ref;
using engine::Time;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

namespace {
// The integer part, as the game's arithmetic truncates.
int IntPart(float v) { return static_cast<int>(v); }
}  // namespace

// ---- UITextCounter ----------------------------------------------------------------------------------------------

void UITextCounter::EnsureInit() {
    // The guard matters because sizeDefault is read from the live scale, which OnUpdate later
    // changes. Reading it again in the middle of a size pulse would make the enlarged scale the
    // new default. SetTarget and OnUpdate both call this, so whichever comes first sets the
    // counter up.
    if (init_) return;
    init_ = true;
    if (!txt.get()) txt = Ref<ui::Text>(GetComponent<ui::Text>());
    sizeDefault = transform()->localScale();
}

// Call this after val and valTarget are set, because both bounds are derived from the distance
// still to count.
void UITextCounter::ApplySpeed(float speed) {
    // With IEEE arithmetic a zero count time gives an infinite bound (the counter jumps) and NaN fails both
    // tests (the asked speed is kept): the scene decides which bound wins when they cross.
    const float d = std::fabs(static_cast<float>(valTarget) - val);
    const float lo = d / countTimeMin;
    const float hi = d / countTimeMax;
    if (speed < lo)
        countSpeed = lo;
    else if (speed > hi)
        countSpeed = hi;
    else
        countSpeed = speed;
    // Restarts the size pulse for the new target, even when the number itself does not change.
    sizeCurveTime = 0.0f;
}

// Counts on from the value reached so far, so a new target in the middle of a count causes no
// jump. The text is left to OnUpdate, and the bool is ignored.
void UITextCounter::SetTarget(int target, float speed, bool) {
    EnsureInit();
    valTarget = target;
    ApplySpeed(speed);
}

void UITextCounter::SetTarget(int startFrom, int target, float speed, bool) {
    EnsureInit();
    valTarget = target;
    // The start value must be stored before ApplySpeed, or the speed would be worked out from the
    // old distance.
    val = static_cast<float>(startFrom);
    ApplySpeed(speed);
    // With start and target equal, val does not move, so OnUpdate sees no change of the whole
    // number and would leave the old text standing. That is why the text is written here.
    if (startFrom == target)
        if (ui::Text* t = txt.get()) t->text = std::to_string(IntPart(val));
}

void UITextCounter::OnUpdate() {
    EnsureInit();
    // Unscaled time keeps the counter independent of the speed of game time.
    const float dt = Time::unscaledDeltaTime();
    const float old = val;
    // MoveTowards does not overshoot, so val ends exactly on the target and the inequality then
    // stops the counting.
    if (val != static_cast<float>(valTarget)) val = engine::Mathf::MoveTowards(val, static_cast<float>(valTarget), dt * countSpeed);
    sizeCurveTime += dt * sizeRevertSpeed;
    // The curve value blends between the two sizes: 0 gives sizeDefault and 1 gives sizeChange.
    // With sizes 1.0 and 1.2, a value of 0.5 gives a scale of 1.1.
    const float c = engine::Mathf::Clamp01(sizeCurve.Evaluate(sizeCurveTime));
    const Vector3 scale = sizeDefault + (sizeChange - sizeDefault) * c;
    if (transform()->localScale() != scale) transform()->SetLocalScale(scale);
    // The text is rebuilt only when the whole number changes: 12.3 to 12.9 leaves it alone, 12.9
    // to 13.1 writes 13.
    if (IntPart(val) != IntPart(old))
        if (ui::Text* t = txt.get()) t->text = txtPre + std::to_string(IntPart(val));
}

// ---- UITextCycler -----------------------------------------------------------------------------------------------

void UITextCycler::OnStart() {
    if (!txt.get()) txt = Ref<ui::Text>(GetComponent<ui::Text>());
    // The scene's text is kept as the fixed front part, and OnUpdate appends one entry of add to
    // it.
    if (ui::Text* t = txt.get()) txtOriginal = t->text;
    timeNext = Time::unscaledTime() + delay;
}

void UITextCycler::OnUpdate() {
    const float now = Time::unscaledTime();
    // The empty test also protects the index below, since wrapping to 0 needs at least one entry.
    if (now <= timeNext || add.empty()) return;
    // Moves on before showing, so with three entries the index runs 0, 1, 2 and back to 0.
    cur += 1;
    if (cur >= static_cast<int>(add.size())) cur = 0;
    timeNext = now + delay;
    if (ui::Text* t = txt.get()) t->text = txtOriginal + add[static_cast<size_t>(cur)];
}

// Replaces the fixed front part and shows it bare for one full delay. The cycle then goes on with
// the entry after the last one shown, since cur is not reset.
void UITextCycler::SetDefaultText(const std::string& s) {
    txtOriginal = s;
    if (ui::Text* t = txt.get()) t->text = s;
    timeNext = Time::unscaledTime() + delay;
}

// ---- UIImageSmoothFill ------------------------------------------------------------------------------------------

void UIImageSmoothFill::SetTarget(float t) { target = engine::Mathf::Clamp01(t); }

// Each frame closes a share of the remaining gap, so the bar moves fast at first and slows near
// the target. With changeSpeed 5 at 60 frames a second the share is about 0.083: a bar going from
// 0 to 1 shows 0.083, then 0.160.
void UIImageSmoothFill::OnUpdate() {
    ui::Image* i = img.get();
    if (!i || i->fillAmount == target) return;
    i->SetFillAmount(engine::Mathf::Lerp(i->fillAmount, target, Time::deltaTime() * changeSpeed));
}

// ---- UIList -------------------------------------------------------------------------------------------------------

void UIHighlightComponent::UpdateStates(const std::vector<Ref<UIHighlightComponent>>& e, bool s) {
    for (const auto& h : e)
        if (UIHighlightComponent* c = h.get()) c->UpdateState(s);
}

void UIList::OnStart() {
    if (UIListElement* t = prefabRanking.get()) t->gameObject()->SetActive(false);
}

// Destroys the rows recorded by SetupRanking. References whose object is already gone are skipped,
// and the list is emptied so that no stale entry stays behind.
void UIList::ClearRanking() {
    for (auto& r : rankingElements)
        if (GameObject* go = r.get()) engine::Object::Destroy(go);
    rankingElements.clear();
}

// Rebuilds the whole list instead of updating rows. A record for which SpawnElement returns null
// gets no entry, so an index into rankingElements matches an index into elements only when all
// rows were made.
void UIList::SetupRanking(const std::vector<ListElement>& elements, bool scrollToTop) {
    ClearRanking();
    for (const ListElement& e : elements)
        if (GameObject* row = SpawnElement(e)) rankingElements.emplace_back(row);
    if (scrollToTop) {
        // The new rows change the content's height, so the layout is brought up to date before the
        // scroll position is set. Position 1 is the top.
        ui::Canvas::ForceUpdateCanvases();
        if (ui::ScrollRect* s = scrollRect.get()) s->SetVerticalNormalizedPosition(1.0f);
    }
}

// Makes and fills one row but does not record it. The caller must add it to rankingElements, or
// ClearRanking will not remove it. A copy without a UIListElement is still returned, just
// unfilled.
GameObject* UIList::SpawnElement(const ListElement& e) {
    UIListElement* tmpl = prefabRanking.get();
    if (!tmpl) return nullptr;
    GameObject* row = Utility::InstantiateUIPrefab(*tmpl->gameObject(), true);
    if (!row) return nullptr;
    if (auto* el = row->GetComponent<UIListElement>()) el->Setup(e);
    return row;
}

void UIListElement::Setup(const UIList::ListElement& e) {
    Setup(e.texts, e.txtColor);
    Setup(e.sprites);
    Setup(e.imgColors);
    // Highlights come last, so a reaction that changes a colour is not overwritten by the record's
    // own colours.
    UIHighlightComponent::UpdateStates(highlights, e.highlighted);
}

void UIListElement::Setup(const std::vector<std::string>& t, const engine::Color& colour) {
    const size_t n = std::min(t.size(), texts.size());
    for (size_t k = 0; k < n; ++k)
        if (ui::Text* tx = texts[k].get()) {
            tx->text = t[k];
            if (colour.a != 0.0f) tx->color = colour;
        }
}

void UIListElement::Setup(const std::vector<std::string>& s) {
    const size_t n = std::min(s.size(), imgsSprites.size());
    for (size_t k = 0; k < n; ++k)
        if (ui::Image* i = imgsSprites[k].get()) i->sprite = s[k];
}

// Image colours have no value that means "keep", unlike the text colour: an entry with alpha 0 is
// applied and makes the image transparent.
void UIListElement::Setup(const std::vector<engine::Color>& c) {
    const size_t n = std::min(c.size(), imgsColors.size());
    for (size_t k = 0; k < n; ++k)
        if (ui::Image* i = imgsColors[k].get()) i->color = c[k];
}

// ---- UITabs -------------------------------------------------------------------------------------------------------

void UITabs::OnStart() {
    // A starting index outside the list matches no tab, so all of them start hidden. With three
    // tabs and currentTab 3, nothing shows and the index then becomes 2.
    for (size_t k = 0; k < tabs.size(); ++k)
        if (GameObject* t = tabs[k].get()) t->SetActive(static_cast<int>(k) == currentTab);
    // Kept inside the list (an index equal to the count would point past its end).
    currentTab = tabs.empty() ? 0 : std::clamp(currentTab, 0, static_cast<int>(tabs.size()) - 1);
}

void UITabs::SetTab(int t, bool toggleIfAlreadyActive) {
    if (t < 0 || t >= static_cast<int>(tabs.size())) return;
    if (toggleIfAlreadyActive && t == currentTab) {
        // The tab stays the current one while hidden, so the next toggling call with the same
        // index shows it again.
        if (GameObject* g = tabs[static_cast<size_t>(t)].get()) g->SetActive(!g->activeSelf());
        return;
    }
    // The old tab is switched off before the new one is switched on. When both are the same tab,
    // this order leaves it visible, while the reverse would hide it.
    if (currentTab >= 0 && currentTab < static_cast<int>(tabs.size()))
        if (GameObject* g = tabs[static_cast<size_t>(currentTab)].get()) g->SetActive(false);
    currentTab = t;
    if (GameObject* g = tabs[static_cast<size_t>(t)].get()) g->SetActive(true);
}

// ---- UITouchInput -------------------------------------------------------------------------------------------------

bool UITouchInput::IsValidTouch(const engine::Touch& touch) const {
    ui::RectTransform* r = rectInput.get();
    if (!r || !r->ContainsScreenPoint(touch.position)) return false;
    // A blocking rectangle counts only while it is active in the hierarchy, so a closed panel does
    // not swallow touches.
    for (const auto& b : rectsInputBlock)
        if (ui::RectTransform* br = b.get(); br && br->gameObject()->activeInHierarchy() && br->ContainsScreenPoint(touch.position))
            return false;
    return true;
}

// Returns the swipe in x and y and the pinch in z, each multiplied by the frame time. Movement is
// measured against the position or distance stored by the previous call, so call it once a frame:
// a second call in the same frame would find no movement.
Vector3 UITouchInput::GetTouchInput() {
    const auto& all = engine::Input::touches();
    if (all.empty()) return Vector3(0, 0, 0);
    std::vector<engine::Touch> valid;
    for (const engine::Touch& t : all)
        if (IsValidTouch(t)) valid.push_back(t);
    const int n = static_cast<int>(valid.size());
    // When the number of valid fingers changes, valid[0] may be a different finger, and measuring
    // it against the old position would give a jump. This call and the next therefore return zero:
    // this one marks the reset, the next stores a new starting point.
    if (n == 0 || n != oldCount) {
        resetS = resetZ = true;
        oldCount = n;
        return Vector3(0, 0, 0);
    }
    const float dt = Time::unscaledDeltaTime();
    if (n == 2) {
        const float d = Vector2::Distance(valid[0].position, valid[1].position);
        const bool moving = valid[0].phase != engine::TouchPhase::Began && valid[1].phase != engine::TouchPhase::Began;
        if (moving && !resetZ) {
            const float l = lastDistance;
            lastDistance = d;
            oldCount = 2;
            // Fingers moving together give a positive z, apart a negative one. A distance
            // shrinking from 200 to 180 in a frame of 0.02 s gives 0.4, provided 20 is above
            // minPinchDist.
            return Vector3(0, 0, std::fabs(l - d) > minPinchDist ? (l - d) * dt : 0.0f);
        }
        resetZ = false;
        lastDistance = d;
        oldCount = 2;
        return Vector3(0, 0, 0);
    }
    // One finger swipes, and so do three or more, with the first valid touch leading.
    const engine::Touch& t = valid[0];
    const Vector2 p = t.position;
    if (t.phase != engine::TouchPhase::Began && !resetS) {
        const Vector2 q = lastPosition;
        // The position is stored even when the movement stays under the threshold, so small steps
        // do not add up. With a threshold of 2, a finger moving 1 pixel per call gives zero
        // throughout.
        lastPosition = p;
        oldCount = n;
        float x = std::fabs(p.x - q.x) > minSwipeDistX ? (p.x - q.x) * dt : 0.0f;
        float y = std::fabs(p.y - q.y) > minSwipeDistY ? (p.y - q.y) * dt : 0.0f;
        return Vector3(x, y, 0);
    }
    resetS = false;
    lastPosition = p;
    oldCount = n;
    return Vector3(0, 0, 0);
}

// ---- hold buttons -------------------------------------------------------------------------------------------------

void UIButtonIsPressed::OnCreate() {
    button = Ref<ui::Button>(GetComponent<ui::Button>());
    ui::Button* b = button.get();
    if (!b) return;
    b->onPointerDown.Add(this, [this] {
        if (ui::Button* bb = button.get(); bb && bb->IsInteractable()) pressed = true;
    });
    b->onPointerUp.Add(this, [this] { pressed = false; });
    // Sliding off the button counts as letting go, and sliding back needs a new press.
    b->onPointerExit.Add(this, [this] { pressed = false; });
}

void UIButtonAxisInput::SetEnabled(bool enabled) { gameObject()->SetActive(enabled); }

void UIButtonAxisInput::OnUpdate() {
    UIButtonIsPressed* n = btnNegative.get();
    UIButtonIsPressed* p = btnPositive.get();
    // The negative button wins when both are held.
    input = n && n->pressed ? -1.0f : (p && p->pressed ? 1.0f : 0.0f);
}

// ---- panels -------------------------------------------------------------------------------------------------------

void UIProxyPanel::OnCreate() {
    GameObject* tmpl = pnl.get();
    // pnl starts as the template and is replaced below by the copy. made_ keeps a second call from
    // copying the copy.
    if (!tmpl || made_) return;
    GameObject* copy = engine::Object::Instantiate(*tmpl, transform(), false);
    if (!copy) return;
    made_ = true;
    copy->transform()->SetLocalScale(Vector3(1, 1, 1));
    if (auto* rt = copy->GetComponent<ui::RectTransform>()) {
        rt->anchoredPosition = Vector2(0, 0);
        rt->sizeDelta = Vector2(0, 0);
    }
    pnl = Ref<GameObject>(copy);
}

void UIProxyPanel::OnEnable() {
    // Before the copy exists pnl still points at the template, so the made_ test keeps the
    // template's own state untouched.
    if (GameObject* p = pnl.get(); p && made_) p->SetActive(true);
}

void UIProxyPanel::OnDisable() {
    if (GameObject* p = pnl.get(); p && made_) p->SetActive(false);
}

void UIDropdownTemplate::OnStart() {
    ui::RectTransform* c = content.get();
    auto* own = GetComponent<ui::RectTransform>();
    if (!c || !own) return;
    // yOffset is a multiple of this object's height: a height of 40 and an offset of -1 put the
    // content at y = -40. The x position is kept.
    c->anchoredPosition = Vector2(c->anchoredPosition.x, own->rect().height * yOffset);
}

void UIButtonPasteFromClipboard::OnUpdate() {
    // Asked every frame, because the clipboard can change outside the game.
    if (ui::Button* b = btn.get()) b->interactable = !engine::Clipboard::Get().empty();
}

void UIButtonPasteFromClipboard::PasteFromClipboard() {
    if (ui::InputField* f = inPasteInto.get()) f->SetTextWithoutNotify(engine::Clipboard::Get());
}

void SwitchPanels::OnCreate() {
    if (auto* t = GetComponent<ui::Toggle>()) t->valueChanged.Add(this, [this](bool on) { OnToggleClick(on); });
}

// Each change of the toggle, on or off, moves one panel further. Three panels starting from 0 show
// 1, 2, then 0.
void SwitchPanels::OnToggleClick(bool) {
    if (Panels.empty()) return;
    activePanel = (activePanel + 1) % static_cast<int>(Panels.size());
    for (size_t k = 0; k < Panels.size(); ++k)
        if (GameObject* p = Panels[k].get()) p->SetActive(static_cast<int>(k) == activePanel);
}

Ref<UIElements> UIElements::instance_;

UIElements* UIElements::instance() {
    if (!instance_.get()) instance_ = Ref<UIElements>(engine::Object::FindFirstObjectOfType<UIElements>());
    return instance_.get();
}
void UIElements::OnCreate() { instance_ = Ref<UIElements>(this); }
void UIElements::OnDestroyed() {
    // Cleared only if it still points here, so an old marker destroyed after a newer one was
    // created does not erase the newer one.
    if (instance_.get() == this) instance_ = Ref<UIElements>();
}

// ---- registration -------------------------------------------------------------------------------------------------

WRK_TYPE(UITextCounter) {
    t.Field("txt", &UITextCounter::txt)
        .Field("countSpeed", &UITextCounter::countSpeed)
        .Field("val", &UITextCounter::val)
        .Field("valTarget", &UITextCounter::valTarget)
        .Field("sizeCurve", &UITextCounter::sizeCurve)
        .Field("sizeChange", &UITextCounter::sizeChange)
        .Field("sizeRevertSpeed", &UITextCounter::sizeRevertSpeed)
        .Field("countTimeMin", &UITextCounter::countTimeMin)
        .Field("countTimeMax", &UITextCounter::countTimeMax)
        .Field("txtPre", &UITextCounter::txtPre);
}
WRK_TYPE(UITextCycler) {
    t.Field("txt", &UITextCycler::txt).Field("add", &UITextCycler::add).Field("delay", &UITextCycler::delay);
}
WRK_TYPE(UIImageSmoothFill) {
    t.Field("img", &UIImageSmoothFill::img)
        .Field("changeSpeed", &UIImageSmoothFill::changeSpeed)
        .Field("target", &UIImageSmoothFill::target);
}
WRK_TYPE(UIList::ListElement) {
    using E = UIList::ListElement;
    t.Field("highlighted", &E::highlighted)
        .Field("txtColor", &E::txtColor)
        .Field("texts", &E::texts)
        .Field("sprites", &E::sprites)
        .Field("imgColors", &E::imgColors);
}
WRK_TYPE(UIList) { t.Field("prefabRanking", &UIList::prefabRanking).Field("scrollRect", &UIList::scrollRect); }
WRK_TYPE(UIListElement) {
    t.Field("texts", &UIListElement::texts)
        .Field("imgsSprites", &UIListElement::imgsSprites)
        .Field("imgsColors", &UIListElement::imgsColors)
        .Field("highlights", &UIListElement::highlights);
}
WRK_TYPE(UITabs) {
    t.Field("currentTab", &UITabs::currentTab).Field("tabs", &UITabs::tabs);
    // SetTab is overloaded, so the cast picks the version with one argument.
    t.Handler("SetTab", static_cast<void (UITabs::*)(int)>(&UITabs::SetTab));
}
WRK_TYPE(UITouchInput) {
    t.Field("rectInput", &UITouchInput::rectInput)
        .Field("rectsInputBlock", &UITouchInput::rectsInputBlock)
        .Field("minSwipeDistX", &UITouchInput::minSwipeDistX)
        .Field("minSwipeDistY", &UITouchInput::minSwipeDistY)
        .Field("minPinchDist", &UITouchInput::minPinchDist);
}
// pressed is left out of the registration because the pointer events set it at run time.
WRK_TYPE(UIButtonIsPressed) {}
WRK_TYPE(UIButtonAxisInput) {
    t.Field("btnNegative", &UIButtonAxisInput::btnNegative).Field("btnPositive", &UIButtonAxisInput::btnPositive);
}
WRK_TYPE_BASE(UISlider, engine::ui::Slider) {}
WRK_TYPE(UIProxyPanel) { t.Field("pnl", &UIProxyPanel::pnl); }
WRK_TYPE(UIDropdownTemplate) {
    t.Field("content", &UIDropdownTemplate::content).Field("yOffset", &UIDropdownTemplate::yOffset);
}
WRK_TYPE(UIButtonPasteFromClipboard) {
    t.Field("btn", &UIButtonPasteFromClipboard::btn).Field("inPasteInto", &UIButtonPasteFromClipboard::inPasteInto);
    t.Handler("PasteFromClipboard", &UIButtonPasteFromClipboard::PasteFromClipboard);
}
WRK_TYPE(SwitchPanels) {
    t.Field("Panels", &SwitchPanels::Panels).Field("activePanel", &SwitchPanels::activePanel);
    t.Handler("OnToggleClick", &SwitchPanels::OnToggleClick);
}
WRK_TYPE(UIElements) {}
