// The screen templates of the game, laid out for 1280 x 720 (canvases scale to other windows): the main menu
// (Prefabs/UI/MainMenu), the pause overlay (Prefabs/UI/Paused), the result screen (Prefabs/UI/GameOver) and the
// HUD canvases of the three match modes (Prefabs/UI/CanvasDemolition, CanvasRacing, CanvasFreedrive).
#include <string>
#include <vector>

#include "ScreenBuilder.h"

using namespace screens;
namespace fs = std::filesystem;
using content::json;

namespace {

// Appending one by one keeps a single call an array of one, the shape that every onClick and
// onBack here is given.
ordered Calls(std::initializer_list<ordered> c) {
    ordered a = ordered::array();
    for (const auto& x : c) a.push_back(x);
    return a;
}
ordered Comp(const char* type) {
    ordered c;
    c["type"] = type;
    return c;
}
// Sets no childForceExpandHeight, which Row does set. The children put into a column in these
// screens each bring a preferred height, so a new row needs a Prefer or another ui.LayoutElement
// with a height as well.
ordered Column(double spacing) {
    ordered g = Comp("ui.VerticalLayoutGroup");
    g["spacing"] = spacing;
    g["childControlWidth"] = true;
    g["childControlHeight"] = true;
    g["childForceExpandWidth"] = true;
    return g;
}
ordered Row(double spacing) {
    ordered g = Comp("ui.HorizontalLayoutGroup");
    g["spacing"] = spacing;
    g["childControlWidth"] = true;
    g["childControlHeight"] = true;
    g["childForceExpandWidth"] = true;
    g["childForceExpandHeight"] = true;
    return g;
}
// A negative size means "no wish" and leaves the field out: Prefer(-1, 48) fixes only the height
// of a row, Prefer(80, -1) only the width of a cell.
ordered Prefer(double w, double h) {
    ordered e = Comp("ui.LayoutElement");
    if (w >= 0) e["preferredWidth"] = w;
    if (h >= 0) e["preferredHeight"] = h;
    return e;
}
// Images let the pointer through unless `hit` is set. Pass true for whatever has to catch presses,
// such as a button's background or the dimmer behind a dialog; otherwise the press goes to what
// lies below.
ordered Img(ordered color, const std::string& sprite = "", bool sliced = false, bool hit = false) {
    ordered i = Comp("ui.Image");
    i["color"] = color;
    if (!sprite.empty()) i["sprite"] = sprite;
    if (sliced) i["imageType"] = "Sliced";
    if (!hit) i["raycastTarget"] = false;
    return i;
}
// Only builds the component; the caller adds it to the node that holds the text. `text` is the id
// of a text component made before. Fields that show a running amount, such as txtMoney, are then
// given the counter's id and not the text's.
ordered Counter(const std::string& pre, int text) {
    ordered c = Comp("UITextCounter");
    c["txt"] = Ref(text);
    c["txtPre"] = pre;
    c["countTimeMin"] = 3.0;
    c["countTimeMax"] = 0.4;
    c["sizeCurve"] = ordered::array({ordered::array({0, 1}), ordered::array({0.2, 0})});
    c["sizeChange"] = ordered::array({1.1, 1.1, 1});
    c["sizeRevertSpeed"] = 1.0;
    return c;
}
// A text in a node of its own at a rectangle. Returns the text's id.
int TextAt(Node& parent, const std::string& name, const std::string& text, int size, ordered aMin, ordered aMax,
           ordered pos, ordered sz, const std::string& align = "MiddleLeft", ordered color = style::Text(),
           const std::string& font = "Sans", bool shadow = false, int* node = nullptr) {
    // Two ids are on offer: the returned one is the text component, for fields that change the
    // words, while `node` receives the id of the whole node, for fields that refer to the object
    // itself, such as priceToUnlock and keyHints.
    Node& n = parent.Child(name).Rect(aMin, aMax, pos, sz);
    if (node) *node = n.id();
    ordered t = Comp("ui.Text");
    t["text"] = text;
    t["fontSize"] = size;
    t["alignment"] = align;
    t["color"] = color;
    if (font != "Sans") t["font"] = font;
    if (shadow) t["shadow"] = true;
    t["raycastTarget"] = false;
    return n.Add(t);
}
// A text row in a layout column.
int TextRow(Node& col, const std::string& name, const std::string& text, int size, double height,
            ordered color = style::Text(), const std::string& align = "MiddleLeft", const std::string& font = "Sans") {
    Node& n = col.Child(name);
    n.Add(Prefer(-1, height));
    return Label(n, text, size, align, color, font);
}
// A dimmed full-screen layer with a panel box in the middle (hidden until opened), a modal Panel whose back
// key closes it. Returns the layer; `box` receives the box node.
Node& Dialog(Node& parent, const std::string& name, double w, double h, int utilId, Node*& box) {
    Node& d = parent.Child(name).Fill().Active(false);
    // The dimmer takes the pointer over its whole area, so the controls under an open dialog can't
    // be pressed.
    d.Add(Img(style::C(0, 0, 0, 0.62), "", false, true));
    Node& b = d.Child("Box").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(w, h));
    PanelBg(b);
    box = &b;
    ordered p = Comp("ui.Panel");
    // Closes the layer and not just the box, so that the dimmer goes with it. `utilId` has to be
    // the id of a UtilityUI component in the same document.
    p["onBack"] = Calls({Call(utilId, "MenuDisable", Ref(d.id()))});
    d.Add(p);
    return d;
}

// For screens that bring their own canvas: the main menu uses order 0 and the HUDs 10. Paused and
// GameOver call doc.Root directly and have no canvas component, so they need one above them to be
// drawn.
Node& Screen(Doc& doc, const std::string& name, int sortingOrder) {
    Node& root = doc.Root(name);
    ordered c = Comp("ui.Canvas");
    c["sortingOrder"] = sortingOrder;
    root.Add(c);
    return root;
}

// ---- main menu ------------------------------------------------------------------------------------------------

struct MapInfo {
    std::string name;
    // Above 0 it is the price shown on the map's button and 0 shows none. FreedrivePanel uses -1
    // for its own entry that leads back to the garage, so a negative cost must not come from the
    // recipe.
    int cost = 0;
};

// The settings column and the track list of the demolition or race panel.
void SetupPanel(Node& panel, bool race, int utilId, std::vector<int>& blockers) {
    PanelBg(panel);
    // Added empty and early, because the buttons and the slider below call it by id. Its
    // references to the texts are filled in further down, once those exist.
    const int panelId = panel.Add(Comp(race ? "UIGameModeRace" : "UIGameModeDemo"));
    // With the pivot in the middle a position names the centre, so 30 + 210 is the left margin
    // plus half the width of 420: the heading runs from x = 30 to 450. Sums of this kind in the
    // rectangles below read the same way.
    TextAt(panel, "Heading", race ? "Race" : "Demolition", style::kTitle, V(0, 1), V(0, 1), V(30 + 210, -42),
           V(420, 50), "MiddleLeft", style::Text(), "Bold");
    const int mode = TextAt(panel, "Mode", "", style::kHeading, V(0, 1), V(0, 1), V(30 + 210, -84), V(420, 34),
                            "MiddleLeft", style::Accent(), "Bold");
    // Here the pivot is the top left corner, so the position is that corner itself. The eight race
    // rows take 306 units and their seven gaps 70, together 376 of the 470; the demolition panel
    // lacks two of the rows and takes 278.
    Node& col = panel.Child("Settings").Rect(V(0, 1), V(0, 1), V(30, -112), V(380, 470), V(0, 1));
    col.Add(Column(10));
    ButtonIds sw = MakeButton(col, "Change mode", race ? "Circuit / trailer race" : "Last man standing / trailer",
                              Calls({Call(panelId, "SwitchMode")}), false, style::kSmall + 2);
    sw.n->Add(Prefer(-1, 48));
    TextRow(col, "Difficulty label", "Difficulty", style::kBody, 26, style::Muted());
    // Whole steps from 0 to 2 give three difficulties. The dynamic call carries no argument in the
    // document, unlike ChangeLaps below with its fixed -1 and 1.
    SliderIds sl = MakeSlider(col, "Difficulty", 0, 2, true, Calls({DynamicCall(panelId, "OnDifficultySliderChanged")}));
    // An empty row that only makes space: its 2 units and the column spacing of 10 on both sides
    // put 22 between the slider and the next text.
    col.Child("gap").Add(Prefer(-1, 2));
    const int opponents = TextRow(col, "Opponents", "", style::kBody, 30);
    // Stay 0 in the demolition panel, where the rows aren't made. Ids start at 1, so 0 refers to
    // nothing and must not be written; the second `if (race)` sees to that.
    int laps = 0, length = 0;
    if (race) {
        Node& row = col.Child("Laps");
        row.Add(Prefer(-1, 48));
        row.Add(Row(10));
        Node& l = row.Child("Label");
        l.Add(Prefer(80, -1));
        Label(l, "Laps", style::kBody, "MiddleLeft", style::Muted());
        MakeButton(row, "Fewer laps", "<", Calls({Call(panelId, "ChangeLaps", -1)}), false, style::kHeading);
        Node& v = row.Child("Value");
        v.Add(Prefer(70, -1));
        laps = Label(v, "1", style::kHeading, "MiddleCenter", style::Text(), "Bold");
        MakeButton(row, "More laps", ">", Calls({Call(panelId, "ChangeLaps", 1)}), false, style::kHeading);
        length = TextRow(col, "Length", "", style::kBody, 30);
    }
    const int rewards = TextRow(col, "Rewards", "", style::kBody, 104, style::Muted(), "UpperLeft");
    // This reference is used up before the panel gets its next component (UITrackSelection,
    // below), since that Add may move the stored components.
    ordered& m = panel.Component(panelId);
    m["txtOpponents"] = Ref(opponents);
    m["txtRewards"] = Ref(rewards);
    m["txtGameMode"] = Ref(mode);
    m["sldrDifficulty"] = Ref(sl.slider);
    if (race) {
        m["txtLaps"] = Ref(laps);
        m["txtRaceLength"] = Ref(length);
    }
    const int modeComp = panelId;

    // The track list: a scroll view of elements made from the template row.
    Node& view = panel.Child("Tracks").Rect(V(1, 0), V(1, 1), V(-30 - 200, 48), V(400, -136));
    // The rectangle above works out to insets of 116 from the panel's bottom, which leaves room
    // for the Play row, and 20 from its top: the height is 136 less than the panel's and the
    // centre sits 48 above the middle. The background takes the pointer, so that the gaps between
    // the rows belong to the list too.
    view.Add(Img(style::Well(), "UI/Sprites/PanelSmall", true, true));
    view.Add(Comp("ui.RectMask"));
    // Full width, no height of its own, and hung from the top edge by its pivot. The size fitter
    // below gives it the height of its rows, so the list grows downwards and starts at the first
    // track.
    Node& content = view.Child("Content").Rect(V(0, 1), V(1, 1), V(0, 0), V(0, 0), V(0.5, 1));
    ordered c = Column(8);
    c["padding"] = ordered{{"left", 8}, {"right", 8}, {"top", 8}, {"bottom", 8}};
    content.Add(c);
    content.Add(ordered{{"type", "ui.ContentSizeFitter"}, {"verticalFit", "PreferredSize"}});
    ordered sr = Comp("ui.ScrollRect");
    sr["content"] = Ref(content.id());
    const int srId = view.Add(sr);

    Node& el = content.Child("Track");
    el.Add(Prefer(-1, 80));
    // The button's graphic and the row's only pointer target; the pictures and texts made on top
    // of it let presses through to it.
    const int bg = el.Add(Img(style::PanelLight(), "UI/Sprites/Button", true, true));
    Node& pic = el.Child("Picture").Rect(V(0, 0.5), V(0, 0.5), V(10 + 48, 0), V(96, 60));
    ordered pimg = Img(style::C(1, 1, 1, 1));
    pimg["preserveAspect"] = true;
    const int picId = pic.Add(pimg);
    // The offset of 60 and the width of -150 leave 135 free on the left, past the picture that
    // ends at 106, and 15 on the right. In the row of 384 units (400 less the padding) the name
    // thus runs from 135 to 369.
    const int nameId = TextAt(el, "Name", "", style::kBody + 2, V(0, 0.5), V(1, 0.5), V(60, 12), V(-150, 30),
                              "MiddleLeft", style::Text(), "Bold");
    // Holds the lock picture and the price together, so that the element's single `locked`
    // reference covers both. It has the name's horizontal span and lies 16 below the row's middle.
    Node& lock = el.Child("Locked").Rect(V(0, 0.5), V(1, 0.5), V(60, -16), V(-150, 28));
    Node& lockIcon = lock.Child("Lock").Rect(V(0, 0.5), V(0, 0.5), V(12, 0), V(24, 24));
    Icon(lockIcon, "UI/Sprites/Lock", style::Warning());
    // Stretched over the lock row but starting 32 in, clear of the 24 units of the icon.
    const int cost = TextAt(lock, "Cost", "", style::kBody, V(0, 0), V(1, 1), V(16, 0), V(-32, 0), "MiddleLeft", style::Warning());
    // Negative insets: the frame reaches 2 units past the row on each side. It comes after the
    // row's content in the child order and so draws over it.
    Node& border = el.Child("Selected").Fill(-2, -2, -2, -2);
    border.Add(Img(style::Accent(), "UI/Sprites/Focus", true));
    Node& ribbon = el.Child("New").Rect(V(1, 1), V(1, 1), V(-40, -14), V(72, 26));
    ribbon.Add(Img(style::Accent(), "UI/Sprites/Ribbon"));
    TextAt(ribbon, "Label", "NEW", style::kSmall - 2, V(0, 0), V(1, 1), V(-4, 0), V(-8, 0), "MiddleCenter", style::Dark(), "Bold");
    // Has no onClick yet: the UITrackSelection it must call is made last, because that in turn
    // needs this element's id. The call is put in once both exist.
    ordered btn = Comp("ui.Button");
    btn["targetGraphic"] = Ref(bg);
    const int btnId = el.Add(btn);
    ordered elc = Comp("UITrackSelectionElement");
    elc["locked"] = Ref(lock.id());
    elc["costUnlock"] = Ref(cost);
    elc["trackName"] = Ref(nameId);
    elc["image"] = Ref(picId);
    elc["borderSelected"] = Ref(border.id());
    elc["ribbonNew"] = Ref(ribbon.id());
    elc["button"] = Ref(btnId);
    const int elId = el.Add(elc);

    // The element's click selects it or offers to unlock it; Play starts the match on the stored track.
    Node* box = nullptr;
    Node& dlg = Dialog(panel, "Unlock track", 600, 320, utilId, box);
    // Collected for the main menu, which passes the list on as quitBlockers once all the panels
    // have been built.
    blockers.push_back(dlg.id());
    Node& dimg = box->Child("Picture").Rect(V(0.5, 1), V(0.5, 1), V(0, -90), V(200, 120));
    ordered di = Img(style::C(1, 1, 1, 1));
    di["preserveAspect"] = true;
    const int dimgId = dimg.Add(di);
    const int dtext = TextAt(*box, "Question", "", style::kHeading, V(0, 0.5), V(1, 0.5), V(0, -20), V(-40, 40),
                             "MiddleCenter", style::Text(), "Bold");
    Node& buttons = box->Child("Buttons").Rect(V(0, 0), V(1, 0), V(0, 50), V(-60, 56));
    buttons.Add(Row(20));

    // Made after the element, the dialog and the scroll view, since it refers to all three. Only
    // the race panel links back to its mode component through `ui`.
    ordered sel = Comp("UITrackSelection");
    sel["trackType"] = race ? "Race" : "Demo";
    sel["trackPrefab"] = Ref(elId);
    sel["trackUnlockPanel"] = Ref(dlg.id());
    sel["trackUnlockPanelImage"] = Ref(dimgId);
    sel["trackUnlockPanelText"] = Ref(dtext);
    if (race) sel["ui"] = Ref(modeComp);
    sel["scrl"] = Ref(srId);
    const int selId = panel.Add(sel);
    // Closes the circle between the two: the selection knows the element as its template, and the
    // element's button calls the selection with the element itself as the argument.
    el.Component(btnId)["onClick"] = Calls({Call(selId, "SelectOrUnlockTrack", Ref(elId))});
    MakeButton(buttons, "Unlock", "Unlock", Calls({Call(selId, "UnlockTrack")}), true);
    (void)elId;
    MakeButton(buttons, "Cancel", "Cancel", Calls({Call(utilId, "MenuDisable", Ref(dlg.id()))}), false);
    Node& playRow = panel.Child("Play row").Rect(V(1, 0), V(1, 0), V(-30 - 200, 30), V(400, 56));
    playRow.Add(Row(0));
    MakeButton(playRow, "Play", "Play", Calls({Call(selId, "LoadGame")}), true, style::kHeading);
}

// The free-drive panel: the maps as buttons with their border and price, Drive, and the unlock dialog.
int FreedrivePanel(Node& panel, const std::vector<MapInfo>& maps, int utilId, bool inMatch, std::vector<int>& blockers) {
    // In a match the caller has already given this node a background. A second one would lie over
    // it and, being slightly see-through, darken it.
    if (!inMatch) PanelBg(panel);
    TextAt(panel, "Heading", "Free drive", style::kTitle, V(0, 1), V(0, 1), V(30 + 210, -42), V(420, 50), "MiddleLeft",
           style::Text(), "Bold");
    TextAt(panel, "Hint", "Drive around freely, collect coins.", style::kBody, V(0, 1), V(0, 1), V(30 + 210, -84),
           V(420, 30), "MiddleLeft", style::Muted());
    // The buttons are 60 high with gaps of 12, so the height of 300 holds four of them (276); a
    // fifth would need 348 and run out of the column.
    Node& col = panel.Child("Maps").Rect(V(0, 1), V(0, 1), V(30, -120), V(420, 300), V(0, 1));
    col.Add(Column(12));
    // The two component types get the same fields at the end of this function. They differ here in
    // the method that Drive calls and, in a match, in the fields that Hud adds afterwards.
    const int selfId = panel.Add(Comp(inMatch ? "UIIngameFreedrive" : "UIFreedrive"));
    std::vector<MapInfo> all = maps;
    // Appended to a copy, after the real maps, so that their positions in the list stay those of
    // the recipe.
    if (inMatch) all.push_back({"Back to the garage", -1});
    ordered mapList = ordered::array();
    for (size_t i = 0; i < all.size(); ++i) {
        ButtonIds b = MakeButton(col, "Map " + std::to_string(i), all[i].name,
                                 Calls({Call(selfId, "SelectMap", static_cast<int>(i))}), false, style::kBody + 2);
        b.n->Add(Prefer(-1, 60));
        // The first map's frame is the one showing at the start; the others begin hidden.
        Node& border = b.n->Child("Selected").Fill(-2, -2, -2, -2).Active(i == 0);
        border.Add(Img(style::Accent(), "UI/Sprites/Focus", true));
        ordered m;
        m["selectedBorder"] = Ref(border.id());
        // Free maps and the garage entry get no price text and no priceToUnlock field at all.
        if (all[i].cost > 0) {
            int priceNode = 0;
            TextAt(*b.n, "Price", std::to_string(all[i].cost), style::kBody, V(1, 0.5), V(1, 0.5), V(-70, 0), V(120, 30),
                   "MiddleRight", style::Warning(), "Bold", false, &priceNode);
            m["priceToUnlock"] = Ref(priceNode);
        }
        // SelectMap is given the place in the list, while this is the map's own index, or -1 for
        // the garage. With two maps in a match the buttons pass 0, 1 and 2, and the entries hold
        // 0, 1 and -1.
        m["globalMapIndex"] = all[i].cost < 0 ? -1 : static_cast<int>(i);
        mapList.push_back(m);
    }
    Node* box = nullptr;
    Node& dlg = Dialog(panel, "Unlock map", 600, 280, utilId, box);
    blockers.push_back(dlg.id());
    const int title = TextAt(*box, "Title", "", style::kHeading, V(0, 1), V(1, 1), V(0, -60), V(-40, 40), "MiddleCenter",
                             style::Text(), "Bold");
    const int price = TextAt(*box, "Price", "", style::kHeading, V(0, 0.5), V(1, 0.5), V(0, 0), V(-40, 40),
                             "MiddleCenter", style::Accent(), "Bold");
    Node& buttons = box->Child("Buttons").Rect(V(0, 0), V(1, 0), V(0, 50), V(-60, 56));
    buttons.Add(Row(20));
    ButtonIds unlock = MakeButton(buttons, "Unlock", "Unlock", Calls({Call(selfId, "UnlockFreedriveMapCoins")}), true);
    MakeButton(buttons, "Cancel", "Cancel", Calls({Call(utilId, "MenuDisable", Ref(dlg.id()))}), false);
    // Bottom margin 30 plus half the height of 56, so the row lies between 30 and 86 above the
    // panel's lower edge, in line with the heading and the maps at x = 30.
    Node& playRow = panel.Child("Drive row").Rect(V(0, 0), V(0, 0), V(30 + 210, 30 + 28), V(420, 56));
    playRow.Add(Row(0));
    MakeButton(playRow, "Drive", "Drive", Calls({Call(selfId, inMatch ? "IngameLoadFreedrive" : "MainMenuLoadFreedrive")}),
               true, style::kHeading);
    // Fetched only now, with the last component of the panel in place. Callers get the id and not
    // this reference, because they may add components to the same node.
    ordered& f = panel.Component(selfId);
    f["pnlUnlock"] = Ref(dlg.id());
    f["txtUnlockPnlTitle"] = Ref(title);
    f["txtUnlockPanelPrice"] = Ref(price);
    f["maps"] = mapList;
    f["btnUnlockMap"] = Ref(unlock.button);
    return selfId;
}

const char* kHints = "Arrows / d-pad: move    Enter / A: choose    Esc / B: back";

void MainMenu(Doc& doc, const std::vector<MapInfo>& maps) {
    Node& root = Screen(doc, "MainMenuUI", 0);
    // Comes first, since the dialogs and the page switches below all call it to show and hide
    // nodes.
    const int util = root.Add(Comp("UtilityUI"));
    std::vector<int> blockers;

    // Header: the title, the player's level with its bar, and the money.
    Node& header = root.Child("Header").Rect(V(0, 1), V(1, 1), V(0, -36), V(0, 72));
    // Anchored to the top edge with its centre 36 below it, the strip covers the upper 72 units
    // over the full width. It takes the pointer, so presses between its texts don't reach the
    // scene behind.
    header.Add(Img(style::C(0.06, 0.07, 0.09, 0.92), "", false, true));
    TextAt(header, "Title", "WRECKLUND", 32, V(0, 0.5), V(0, 0.5), V(30 + 160, 0), V(320, 50), "MiddleLeft",
           style::Accent(), "Bold");
    TextAt(header, "Level label", "LEVEL", style::kSmall, V(0.5, 0.5), V(0.5, 0.5), V(-60, 12), V(120, 22), "MiddleLeft",
           style::Muted(), "Bold");
    const int level = TextAt(header, "Level", "1", style::kHeading, V(0.5, 0.5), V(0.5, 0.5), V(20, 12), V(60, 30),
                             "MiddleLeft", style::Text(), "Bold");
    Node& xpBack = header.Child("XP").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, -16), V(240, 10));
    xpBack.Add(Img(style::Well(), "UI/Sprites/PanelSmall", true));
    Node& xp = xpBack.Child("Fill").Fill();
    ordered xpi = Img(style::Accent());
    // A filled image shows the share given by fillAmount, so the bar starts empty. UIMain gets
    // this image as imgXPBar.
    xpi["imageType"] = "Filled";
    xpi["fillAmount"] = 0;
    const int xpId = xp.Add(xpi);
    Node& coin = header.Child("Coin").Rect(V(1, 0.5), V(1, 0.5), V(-250, 0), V(34, 34));
    Icon(coin, "UI/Sprites/Coin", style::Accent());
    // The pivot on the right edge keeps that edge in place when the counter scales the node:
    // right-aligned digits grow to the left instead of wandering.
    Node& moneyNode = header.Child("Money").Rect(V(1, 0.5), V(1, 0.5), V(-30 - 100, 0), V(200, 44), V(1, 0.5));
    const int moneyText = Label(moneyNode, "0", 30, "MiddleRight", style::Text(), "Bold");
    // The counter lives on the money text's node (it scales that node for its pulse).
    const int counter = moneyNode.Add(Counter("", moneyText));
    ordered mainc = Comp("UIMain");
    // The counter's id and not the text's, so that a new amount goes through the counting.
    mainc["txtMoney"] = Ref(counter);
    mainc["txtPlayerLevel"] = Ref(level);
    mainc["imgXPBar"] = Ref(xpId);
    const int mainId = header.Add(mainc);

    // The mode buttons on the left.
    Node& content = root.Child("Content").Fill(380, 40, 40, 100);
    Node& home = content.Child("Home").Fill();
    Node& derby = content.Child("Demolition").Fill().Active(false);
    Node& race = content.Child("Race").Fill().Active(false);
    Node& free = content.Child("Free drive").Fill().Active(false);
    // One click sets the state of all four pages, so it doesn't matter which one was open. For the
    // race page the list is: disable Home, disable Demolition, enable Race, disable Free drive. A
    // new page has to join this list, or it would stay open under the others.
    auto show = [&](int id) {
        ordered calls = ordered::array();
        for (int p : {home.id(), derby.id(), race.id(), free.id()})
            calls.push_back(Call(util, p == id ? "MenuEnable" : "MenuDisable", Ref(p)));
        return calls;
    };
    // Tall enough for four buttons of 64 and three gaps of 14, 298 in all: the three modes and
    // Quit, which is added further down and so comes last in the column.
    Node& modes = root.Child("Modes").Rect(V(0, 1), V(0, 1), V(40, -100), V(300, 4 * 64 + 3 * 14), V(0, 1));
    modes.Add(Column(14));
    for (auto [label, id] : {std::pair{"Demolition", derby.id()}, {"Race", race.id()}, {"Free drive", free.id()}}) {
        ButtonIds b = MakeButton(modes, label, label, show(id), true, style::kHeading);
        b.n->Add(Prefer(-1, 64));
    }
    Node* qbox = nullptr;
    Node& quit = Dialog(root, "Quit dialog", 520, 260, util, qbox);
    // Needed now for the Quit button's call; its fields follow once the blockers are known.
    const int qdId = root.Add(Comp("UIQuitDialog"));
    ButtonIds qb = MakeButton(modes, "Quit", "Quit", Calls({Call(qdId, "QuitDialog")}), false, style::kHeading);
    qb.n->Add(Prefer(-1, 64));

    // Home: what to do, on a card at the bottom, so that the car in the garage shows above it; and the keys.
    Node& card = home.Child("Card").Rect(V(0, 0), V(1, 0), V(0, 100), V(0, 200));
    PanelBg(card);
    TextAt(card, "Welcome", "Pick a match on the left", style::kTitle, V(0, 0.5), V(1, 0.5), V(0, 50), V(-60, 50),
           "MiddleCenter", style::Text(), "Bold");
    TextAt(card, "About", "Demolition: the last car still running wins.\nRace: circuits against computer drivers.\n"
                          "Free drive: open maps to roam.",
           style::kBody, V(0, 0.5), V(1, 0.5), V(0, -30), V(-60, 100), "MiddleCenter", style::Muted());
    TextAt(root, "Keys", kHints, style::kSmall, V(0, 0), V(1, 0), V(0, 18), V(0, 28), "MiddleCenter",
           style::C(0.95, 0.96, 0.97, 0.85), "Sans", true);

    SetupPanel(derby, false, util, blockers);
    SetupPanel(race, true, util, blockers);
    FreedrivePanel(free, maps, util, false, blockers);
    // Back from a set-up panel goes home.
    for (Node* p : {&derby, &race, &free}) {
        ordered panel = Comp("ui.Panel");
        // Not modal, so the header and the mode buttons on the left stay usable while a set-up
        // page is open. The unlock dialogs leave this field out.
        panel["modal"] = false;
        panel["onBack"] = show(home.id());
        p->Add(panel);
    }
    // The fields are matched to pages by hand: goTournament gets the home page and goDerby the
    // Demolition page.
    ordered pm = Comp("UIPlayModeSelection");
    pm["goTournament"] = Ref(home.id());
    pm["goDerby"] = Ref(derby.id());
    pm["goRace"] = Ref(race.id());
    root.Add(pm);

    TextAt(*qbox, "Question", "Quit the game?", style::kHeading, V(0, 1), V(1, 1), V(0, -70), V(-40, 40),
           "MiddleCenter", style::Text(), "Bold");
    Node& qbuttons = qbox->Child("Buttons").Rect(V(0, 0), V(1, 0), V(0, 56), V(-60, 56));
    qbuttons.Add(Row(20));
    MakeButton(qbuttons, "Yes", "Quit", Calls({Call(qdId, "Exit")}), true);
    MakeButton(qbuttons, "No", "Stay", Calls({Call(util, "MenuDisable", Ref(quit.id()))}), false);
    ordered& qd = root.Component(qdId);
    // Can only be put together after the three panels have been built, as they fill `blockers`.
    // The result has six references: the unlock dialogs of demolition, race and free drive, then
    // those three pages themselves.
    ordered bl = ordered::array();
    for (int b : blockers) bl.push_back(Ref(b));
    for (Node* p : {&derby, &race, &free}) bl.push_back(Ref(p->id()));
    qd["quitBlockers"] = bl;
    qd["quitDialog"] = Ref(quit.id());

    // The save-error panel: open when the menu is made after a save failed (it hides itself otherwise), with the
    // reason and a retry.
    Node* sbox = nullptr;
    // Made after the other children of the root, so it draws over all of them, the quit dialog
    // included.
    Node& saveError = Dialog(root, "Save error", 640, 300, util, sbox);
    saveError.Active(true);
    const int seId = root.Add(Comp("UIPanelSaveFileError"));
    TextAt(*sbox, "Title", "Save error", style::kHeading, V(0, 1), V(1, 1), V(0, -50), V(-40, 40), "MiddleCenter",
           style::Text(), "Bold");
    const int seText = TextAt(*sbox, "Error", "", style::kBody, V(0, 0.5), V(1, 0.5), V(0, 10), V(-60, 90),
                              "MiddleCenter", style::Text());
    Node& sbuttons = sbox->Child("Buttons").Rect(V(0, 0), V(1, 0), V(0, 56), V(-60, 56));
    sbuttons.Add(Row(20));
    ButtonIds retry = MakeButton(sbuttons, "Try again", "Try again", Calls({Call(seId, "TryAgain")}), true);
    MakeButton(sbuttons, "Close", "Close", Calls({Call(seId, "Close")}), false);
    ordered& se = root.Component(seId);
    se["pnl"] = Ref(saveError.id());
    se["txtError"] = Ref(seText);
    // The button component, so that the retry can be controlled apart from the panel around it.
    se["btnTrySaveAgain"] = Ref(retry.button);
    (void)mainId;
}

// ---- pause overlay ---------------------------------------------------------------------------------------------

void Paused(Doc& doc) {
    // Stretched over whatever it is placed under, with a dimmer that takes the pointer and so
    // shields the HUD below from presses.
    Node& root = doc.Root("Paused").Fill();
    root.Add(Img(style::C(0, 0, 0, 0.55), "", false, true));
    const int pauseId = root.Add(Comp("UIPause"));
    Node& box = root.Child("Box").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(440, 420));
    PanelBg(box);
    TextAt(box, "Title", "Paused", style::kTitle, V(0, 1), V(1, 1), V(0, -50), V(-40, 50), "MiddleCenter", style::Text(), "Bold");
    // Four buttons of 58 with three gaps of 12 make 268. Hung from its top edge 100 below the
    // box's, the column ends at 368 of the box's 420 units.
    Node& col = box.Child("Buttons").Rect(V(0, 1), V(1, 1), V(0, -100), V(-80, 4 * 58 + 3 * 12), V(0.5, 1));
    col.Add(Column(12));
    ButtonIds resume = MakeButton(col, "Resume", "Resume", Calls({Call(pauseId, "Resume")}), true);
    ButtonIds restart = MakeButton(col, "Restart", "Restart", Calls({Call(pauseId, "Restart")}), false);
    ButtonIds garage = MakeButton(col, "Garage", "Garage", Calls({Call(pauseId, "Garage")}), false);
    ButtonIds photo = MakeButton(col, "Photo mode", "Photo mode", Calls({Call(pauseId, "EnterPhotoMode")}), false);
    for (ButtonIds* b : {&resume, &restart, &garage, &photo}) b->n->Add(Prefer(-1, 58));
    ordered& p = root.Component(pauseId);
    // These two fields take the button's node, whereas btnReplay and btnRestart of the result
    // screen take its button component. Keep the kinds apart when copying.
    p["btnRestart"] = Ref(restart.node);
    p["btnPhotoMode"] = Ref(photo.node);
    ordered panel = Comp("ui.Panel");
    // Gives keys and gamepad a starting point; without a selected button they would have nothing
    // to move from.
    panel["firstSelected"] = Ref(resume.button);
    root.Add(panel);
}

// ---- result screen ---------------------------------------------------------------------------------------------

void GameOver(Doc& doc) {
    Node& root = doc.Root("GameOver").Fill();
    root.Add(Img(style::C(0, 0, 0, 0.6), "", false, true));
    root.Add(Comp("ui.CanvasGroup"));
    const int goId = root.Add(Comp("UIGameOver"));
    Node& box = root.Child("Box").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 10), V(1000, 600));
    PanelBg(box);
    const int modeTrack = TextAt(box, "Mode and track", "", style::kHeading, V(0, 1), V(0, 1), V(40 + 220, -62), V(440, 80),
                                 "MiddleLeft", style::Text(), "Bold");
    Node& trophy = box.Child("Trophy").Rect(V(0, 1), V(0, 1), V(40 + 60, -190), V(120, 120));
    // The first trophy is just a starting picture; the sprites to choose from are listed in
    // `trophies` below.
    ordered ti = Img(style::C(1, 1, 1, 1), "UI/Sprites/Trophy1");
    ti["preserveAspect"] = true;
    const int trophyId = trophy.Add(ti);
    const int place = TextAt(box, "Place", "", 64, V(0, 1), V(0, 1), V(190 + 80, -170), V(160, 80), "MiddleLeft",
                             style::Accent(), "Bold");
    const int rank = TextAt(box, "Rank", "", style::kHeading, V(0, 1), V(0, 1), V(190 + 100, -225), V(200, 34), "MiddleLeft");
    const int time = TextAt(box, "Time", "", style::kBody, V(0, 1), V(0, 1), V(40 + 220, -270), V(440, 30), "MiddleLeft",
                            style::Muted());
    // Rewards.
    Node& rewards = box.Child("Rewards").Rect(V(0, 1), V(0, 1), V(40, -300), V(440, 190), V(0, 1));
    // The rows need 34 + 34 + 44 + 40 and three gaps of 6, so 170 of the 190 units are used.
    rewards.Add(Column(6));
    auto rewardRow = [&](const std::string& name, const std::string& label, int* value, Node** node) {
        // A row is split at 60 percent: of its 440 units the label gets 264 and the value 176,
        // aligned to the outer edges. The value's text id comes back through `value`; `node` is
        // for rows that must be referred to as a whole and may be null.
        Node& r = rewards.Child(name);
        r.Add(Prefer(-1, 34));
        if (node) *node = &r;
        TextAt(r, "Label", label, style::kBody, V(0, 0), V(0.6, 1), V(0, 0), V(0, 0), "MiddleLeft", style::Muted());
        *value = TextAt(r, "Value", "0", style::kBody, V(0.6, 0), V(1, 1), V(0, 0), V(0, 0), "MiddleRight", style::Text(), "Bold");
    };
    int rewardRank = 0, rewardDmg = 0, dummy = 0;
    Node* dmgRow = nullptr;
    rewardRow("Place reward", "Place reward", &rewardRank, nullptr);
    // The factor 15 is plain text here, so a change of the damage rate needs this label changed
    // too. The row's node is kept because goRewardDmg refers to the row and not to its number.
    rewardRow("Damage reward", "Damage dealt x 15", &rewardDmg, &dmgRow);
    Node& earned = rewards.Child("Earned");
    earned.Add(Prefer(-1, 44));
    TextAt(earned, "Label", "Earned", style::kHeading, V(0, 0), V(0.6, 1), V(0, 0), V(0, 0), "MiddleLeft", style::Text(), "Bold");
    // The value has its own node with the pivot on the right edge, because the counter scales the
    // node it sits on; the label beside it then keeps its size.
    Node& earnedValue = earned.Child("Value").Rect(V(0.6, 0), V(1, 1), V(0, 0), V(0, 0), V(1, 0.5));
    const int earnedText = Label(earnedValue, "0", style::kHeading, "MiddleRight", style::Accent(), "Bold");
    const int earnedCounter = earnedValue.Add(Counter("+", earnedText));
    Node& total = rewards.Child("Total");
    total.Add(Prefer(-1, 40));
    TextAt(total, "Label", "Money", style::kBody, V(0, 0), V(0.6, 1), V(0, 0), V(0, 0), "MiddleLeft", style::Muted());
    Node& totalValue = total.Child("Value").Rect(V(0.6, 0), V(1, 1), V(0, 0), V(0, 0), V(1, 0.5));
    const int totalText = Label(totalValue, "0", style::kBody + 2, "MiddleRight", style::Text(), "Bold");
    const int totalCounter = totalValue.Add(Counter("", totalText));
    (void)dummy;
    // Ranking.
    Node& table = box.Child("Ranking").Rect(V(1, 1), V(1, 1), V(-40 - 230, -40 - 210), V(460, 420));
    // The rectangle above puts the table's right and top edges 40 inside the box. It ends 460
    // down, above the buttons, which begin about 520 down.
    table.Add(Img(style::Well(), "UI/Sprites/PanelSmall", true));
    Node& rows = table.Child("Rows").Fill(8, 8, 8, 8);
    rows.Add(Column(4));
    // The template for the ranking's entries. Inside the margin of 8 the column is 404 high; at 40
    // a row and gaps of 4 that is room for nine rows (392).
    Node& rowT = rows.Child("Row");
    rowT.Add(Prefer(-1, 40));
    rowT.Add(Img(style::PanelLight(), "UI/Sprites/PanelSmall", true));
    const int rRank = TextAt(rowT, "Rank", "1", style::kBody, V(0, 0), V(0, 1), V(24, 0), V(40, 0), "MiddleCenter", style::Text(), "Bold");
    // Name and car model take the row up to the status column: a driver's first and last name on one line.
    const int rName = TextAt(rowT, "Name", "", style::kBody, V(0, 0.5), V(0, 0.5), V(50 + 120, 8), V(240, 22), "MiddleLeft", style::Text(), "Bold");
    const int rCar = TextAt(rowT, "Car", "", style::kSmall, V(0, 0.5), V(0, 0.5), V(50 + 120, -10), V(240, 18), "MiddleLeft", style::Muted());
    // The row is 444 wide. Name and car span 50 to 290 and this column 294 to 434, so there are
    // only 4 units between them: widening one means narrowing the other.
    const int rStatus = TextAt(rowT, "Status", "", style::kBody, V(1, 0.5), V(1, 0.5), V(-10 - 70, 0), V(140, 30), "MiddleRight");
    ordered rr = Comp("UIRankingRank");
    rr["txtRank"] = Ref(rRank);
    rr["txtName"] = Ref(rName);
    rr["txtNameCar"] = Ref(rCar);
    rr["txtStatus"] = Ref(rStatus);
    const int rrId = rowT.Add(rr);
    // Sits on the table and refers to the row's UIRankingRank component, not to the row node.
    ordered rk = Comp("UIRanking");
    rk["rankPrefab"] = Ref(rrId);
    const int rankingId = table.Add(rk);
    // Buttons.
    Node& buttons = box.Child("Buttons").Rect(V(0, 0), V(1, 0), V(0, 50), V(-80, 58));
    buttons.Add(Row(20));
    ButtonIds replay = MakeButton(buttons, "Replay", "Replay", Calls({Call(goId, "Replay")}), false);
    ButtonIds restart = MakeButton(buttons, "Restart", "Restart", Calls({Call(goId, "LoadCurrentLevel")}), false);
    ButtonIds menu = MakeButton(buttons, "Main menu", "Main menu", Calls({Call(goId, "LoadMainMenu")}), true);
    ordered& g = root.Component(goId);
    g["txtGameModeTrack"] = Ref(modeTrack);
    g["txtPlace"] = Ref(place);
    g["txtTime"] = Ref(time);
    g["txtRank"] = Ref(rank);
    g["txtRewardRank"] = Ref(rewardRank);
    g["txtRewardDmg"] = Ref(rewardDmg);
    g["goRewardDmg"] = Ref(dmgRow->id());
    // Mind the names: txtMoney is the amount earned in this match, shown with a plus sign, and
    // txtMoneyTotal the balance. Both refer to counters.
    g["txtMoney"] = Ref(earnedCounter);
    g["txtMoneyTotal"] = Ref(totalCounter);
    g["btnReplay"] = Ref(replay.button);
    g["btnRestart"] = Ref(restart.button);
    g["imgTrophy"] = Ref(trophyId);
    g["trophies"] = ordered::array({"UI/Sprites/Trophy1", "UI/Sprites/Trophy2", "UI/Sprites/Trophy3"});
    g["ranking"] = Ref(rankingId);
    ordered panel = Comp("ui.Panel");
    // The default choice is Main menu, so a quick confirm at the end of a match leaves it and
    // doesn't start another.
    panel["firstSelected"] = Ref(menu.button);
    root.Add(panel);
}

// ---- HUD canvases ----------------------------------------------------------------------------------------------

enum class Mode { Demolition, Racing, FreeDrive };

// The frame-rate overlay: a small window that HUDFPS places (it may be dragged), tints by the rate and fills.
void FpsOverlay(Node& root) {
    Node& win = root.Child("FPS").Rect(V(0, 1), V(0, 1), V(0, 0), V(75, 50), V(0, 1));
    // The window's colour shows as its frame; the label sits on a dark inside, legible in every colour.
    const int bg = win.Add(Img(style::C(1, 1, 1, 1), "UI/Sprites/PanelSmall", true, true));
    // An inset of 3 on every side leaves a frame of that width visible from the image behind it.
    Node& inside = win.Child("Inside").Fill(3, 3, 3, 3);
    inside.Add(Img(style::C(0.06, 0.07, 0.09, 0.88), "UI/Sprites/PanelSmall", true));
    Node& label = inside.Child("Label").Fill(2, 1, 2, 1);
    ordered t = Comp("ui.Text");
    t["text"] = "";
    t["fontSize"] = 14;
    t["bestFit"] = true;  // one line, shrunk until it fits
    t["minSize"] = 8;
    t["horizontalOverflow"] = "Overflow";
    t["alignment"] = "MiddleCenter";
    t["color"] = style::Text();
    t["font"] = "Bold";
    t["shadow"] = true;
    t["raycastTarget"] = false;
    const int text = label.Add(t);
    ordered f = Comp("HUDFPS");
    // The image component and not the window's node, since the image is what carries the colour.
    f["window"] = Ref(bg);
    f["label"] = Ref(text);
    win.Add(f);
}

void Hud(Doc& doc, Mode mode, const std::vector<MapInfo>& maps) {
    // Indexed by the value of Mode, so the order must follow the enum's. The names are also the
    // file names that WriteScreens gives these canvases.
    const char* names[] = {"CanvasDemolition", "CanvasRacing", "CanvasFreedrive"};
    Node& root = Screen(doc, names[static_cast<int>(mode)], 10);
    const int util = root.Add(Comp("UtilityUI"));
    // Starts empty. Every mode later gets `ingame`, and free drive gets `freedrive` as well.
    const int hudId = root.Add(Comp("UIHudCanvas"));
    std::vector<int> blockers;

    // Markers (below everything else of the HUD).
    if (mode != Mode::FreeDrive) {
        Node& layer = root.Child("Markers").Fill();
        // The template for one car's marker. Its pivot is the middle of the lower edge, so the
        // point where it is placed is its foot and the name stands above it.
        Node& marker = layer.Child("Marker").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(160, 56), V(0.5, 0));
        const int name = TextAt(marker, "Name", "", style::kSmall + 2, V(0, 1), V(1, 1), V(0, -12), V(0, 24),
                                "MiddleCenter", style::Text(), "Bold", true);
        Node& icon = marker.Child("Health").Rect(V(0.5, 0), V(0.5, 0), V(0, 14), V(18, 18));
        ordered hi = Img(style::Good(), "UI/Sprites/Dot");
        const int iconId = icon.Add(hi);
        // Lies on the same spot as the health dot, its centre 14 above the foot. Both exist in
        // both modes, so with both visible the number would cover the dot.
        const int dist = TextAt(marker, "Distance", "", style::kSmall, V(0, 0), V(1, 0), V(0, 14), V(0, 22), "MiddleCenter",
                                style::Text(), "Sans", true);
        ordered e = Comp("UIIngamePlayerIconsElement");
        e["rT"] = Ref(marker.id());
        e["img"] = Ref(iconId);
        e["txtName"] = Ref(name);
        e["txtDistance"] = Ref(dist);
        const int eId = marker.Add(e);
        ordered m = Comp(mode == Mode::Demolition ? "UIIngamePlayerIconsDemolition" : "UIIngamePlayerIconsRacing");
        m["indicatorPrefab"] = Ref(eId);
        m["canvasRT"] = Ref(root.id());
        layer.Add(m);
    }

    // The mode HUD.
    Node& modeHud = root.Child("Mode HUD").Fill();
    // Free drive falls back to the base type. The fields set through `mh` below are common to the
    // three types; the demolition and racing ones follow in their own blocks.
    const char* modeType = mode == Mode::Demolition ? "UIIngameDemolition" : mode == Mode::Racing ? "UIIngameRacing" : "UIIngameBase";
    const int modeId = modeHud.Add(Comp(modeType));
    Node& fade = modeHud.Child("Fade").Fill();
    // Fully transparent to begin with and spread over the whole HUD, so it must not be a pointer
    // target, or it could swallow presses meant for what it covers.
    const int fadeId = fade.Add(Img(style::C(0, 0, 0, 0)));
    const int countdown = TextAt(modeHud, "Countdown", "", 110, V(0.5, 0.5), V(0.5, 0.5), V(0, 60), V(600, 140),
                                 "MiddleCenter", style::Text(), "Bold", true);
    Node& pauseBtn = modeHud.Child("Pause").Rect(V(1, 1), V(1, 1), V(-46, -46), V(60, 60));
    const int pbg = pauseBtn.Add(Img(style::C(0.06, 0.07, 0.09, 0.7), "UI/Sprites/Button", true, true));
    ordered pb = Comp("ui.Button");
    pb["targetGraphic"] = Ref(pbg);
    // Keeps the button out of key and gamepad selection, so that the keys used for driving can't
    // land on it; it still works by pointer.
    pb["navigable"] = false;
    pb["onClick"] = Calls({Call(modeId, "Pause")});
    const int pauseId = pauseBtn.Add(pb);
    Node& picon = pauseBtn.Child("Icon").Fill(12, 12, 12, 12);
    Icon(picon, "UI/Sprites/Pause");
    // The in-match menu lies over everything else of the HUD (raised at the end).
    Node& menu = root.Child("Menu").Fill().Active(false);
    ordered& mh = modeHud.Component(modeId);
    mh["txtCountdown"] = Ref(countdown);
    mh["imgFadeIn"] = Ref(fadeId);
    mh["btnPause"] = Ref(pauseId);
    // Refers to a hidden node that is still empty here. Only free drive puts a panel into it,
    // further down.
    mh["menuIngame"] = Ref(menu.id());
    if (mode == Mode::Demolition) {
        Node& bar = modeHud.Child("Cars left").Rect(V(0.5, 1), V(0.5, 1), V(0, -36), V(260, 52));
        bar.Add(Img(style::C(0.06, 0.07, 0.09, 0.72), "UI/Sprites/Button", true));
        const int cars = TextAt(bar, "Text", "Cars: 0", style::kHeading, V(0, 0), V(1, 1), V(0, 0), V(0, 0), "MiddleCenter",
                                style::Text(), "Bold");
        modeHud.Component(modeId)["txtCarsLeft"] = Ref(cars);
    }
    if (mode == Mode::Racing) {
        Node& panel = modeHud.Child("Race").Rect(V(0, 1), V(0, 1), V(20 + 140, -20 - 90), V(280, 180));
        panel.Add(Img(style::C(0.06, 0.07, 0.09, 0.72), "UI/Sprites/Panel", true));
        // The lines have their centres 32, 78, 110, 136 and 162 below the top, and the last one
        // ends at 175 of the panel's 180 units. Progress shares the lap's line, right-aligned, so
        // the lap text has to stay short.
        const int pos = TextAt(panel, "Position", "-/-", 44, V(0, 1), V(1, 1), V(0, -32), V(-30, 56), "MiddleLeft", style::Accent(), "Bold");
        const int lap = TextAt(panel, "Lap", "-/-", style::kHeading, V(0, 1), V(1, 1), V(0, -78), V(-30, 32), "MiddleLeft", style::Text(), "Bold");
        const int total = TextAt(panel, "Total", "00:00:00", style::kBody, V(0, 1), V(1, 1), V(0, -110), V(-30, 26), "MiddleLeft", style::Text(), "Mono");
        const int lapT = TextAt(panel, "Lap time", "00:00:00", style::kBody, V(0, 1), V(1, 1), V(0, -136), V(-30, 26), "MiddleLeft", style::Muted(), "Mono");
        const int prog = TextAt(panel, "Progress", "0%", style::kBody, V(1, 1), V(1, 1), V(-60, -78), V(100, 32), "MiddleRight", style::Muted());
        const int last = TextAt(panel, "Last lap", "", style::kBody, V(0, 1), V(1, 1), V(0, -162), V(-30, 26), "MiddleLeft", style::Good(), "Mono");
        ordered& r = modeHud.Component(modeId);
        r["txtPosition"] = Ref(pos);
        r["txtLap"] = Ref(lap);
        r["txtTimeTotal"] = Ref(total);
        r["txtTimeLap"] = Ref(lapT);
        r["txtTimeLapLast"] = Ref(last);
        r["txtProgress"] = Ref(prog);
    }

    // Message feed above the countdown, below the frame-rate window (which sits a fifth of the height down).
    Node& feed = root.Child("Feed").Fill();
    // Spans 178 to 222 from the top. On a height of 720 the countdown's rectangle begins at 230,
    // so a taller message or a lower position would run into it.
    Node& msg = feed.Child("Message").Rect(V(0.5, 1), V(0.5, 1), V(0, -200), V(700, 44));
    msg.Add(Comp("ui.CanvasGroup"));
    ordered mt = Comp("ui.Text");
    mt["text"] = "";
    mt["fontSize"] = 30;
    mt["font"] = "Bold";
    mt["alignment"] = "MiddleCenter";
    mt["color"] = style::Text();
    mt["shadow"] = true;
    mt["raycastTarget"] = false;
    msg.Add(mt);
    ordered f = Comp("UIMessageFeed");
    // The message node is the template and is passed as a whole, since it carries the canvas group
    // as well as the text.
    f["prefabObject"] = Ref(msg.id());
    feed.Add(f);

    // Radar.
    if (mode != Mode::FreeDrive) {
        // Right edge 30 and top edge 96 inside the screen, which leaves 20 units below the pause
        // button, whose lower edge is 76 down.
        Node& radar = root.Child("Radar").Rect(V(1, 1), V(1, 1), V(-30 - 100, -96 - 100), V(200, 200));
        radar.Add(Img(style::C(0.06, 0.07, 0.09, 0.78), "UI/Sprites/Panel", true));
        // Cuts the children to the radar's rectangle; without it the moving track map would spill
        // over the HUD.
        radar.Add(Comp("ui.RectMask"));
        // The track map scrolls under the radar's rings, clipped to the radar.
        Node& trackMap = radar.Child("Track map").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(200, 200));
        // Has no sprite in the template. The node's 200 x 200 units are those in which
        // WriteMinimaps lays out its pictures, so another size here would put the map out of scale
        // with what was painted.
        const int mapImg = trackMap.Add(Img(style::C(0.85, 0.9, 1.0, 0.8)));
        ordered tm = Comp("UIMinimapTrack");
        tm["map"] = Ref(mapImg);
        tm["t"] = Ref(trackMap.id());
        radar.Add(tm);
        Node& rings = radar.Child("Rings").Fill();
        rings.Add(Img(style::C(1, 1, 1, 0.22), "UI/Sprites/RadarDisc"));
        // Comes after the map and the rings, so the arrow draws on top of both. The car icon
        // template below it is its child, which makes an offset of (0, 0) the player's own spot.
        Node& centre = radar.Child("Player").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(22, 22));
        centre.Add(Img(style::Accent(), "UI/Sprites/Arrow"));
        Node& carIcon = centre.Child("Car").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(14, 14));
        carIcon.Add(Img(style::Warning(), "UI/Sprites/Dot"));
        ordered mm = Comp("UIMinimap");
        mm["player"] = Ref(centre.id());
        mm["carIconPrefab"] = Ref(carIcon.id());
        // The radar's node, unlike the `map` of UIMinimapTrack above, which is an image component.
        mm["map"] = Ref(radar.id());
        radar.Add(mm);
    }

    // Free drive: money and the menu with the map list.
    int freedriveId = 0;
    if (mode == Mode::FreeDrive) {
        Node& money = root.Child("Money").Rect(V(1, 1), V(1, 1), V(-100 - 130, -46), V(200, 44), V(1, 0.5));
        const int mtxt = Label(money, "0", 30, "MiddleRight", style::Text(), "Bold");
        const int counter = money.Add(Counter("", mtxt));
        Node& panel = menu.Child("Panel").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(900, 520));
        PanelBg(panel);
        freedriveId = FreedrivePanel(panel, maps, util, true, blockers);
        // Shares the free-drive panel's bottom line with Drive. In the panel of 900 units Drive
        // spans 30 to 450 and this row 570 to 870.
        Node& cont = panel.Child("Continue row").Rect(V(1, 0), V(1, 0), V(-30 - 150, 30 + 28), V(300, 56));
        cont.Add(Row(0));
        MakeButton(cont, "Continue", "Continue",
                   Calls({Call(freedriveId, "Continue"), Call(util, "MenuDisable", Ref(menu.id()))}), false, style::kHeading);
        // Fetched again by the id that FreedrivePanel returned. These two fields are for the
        // in-match type only; the main menu shows its money in the header.
        ordered& fr = panel.Component(freedriveId);
        fr["pnlMenu"] = Ref(menu.id());
        fr["txtMoney"] = Ref(counter);
        // Has no onBack call of its own, unlike the panels of the main menu and the dialogs.
        ordered mp = Comp("ui.Panel");
        menu.Add(mp);
        root.Component(hudId)["freedrive"] = Ref(freedriveId);
    }
    root.Component(hudId)["ingame"] = Ref(modeId);

    // The player's HUD in the bottom right corner, clear of the player's car in the chase view: the dashboard, left
    // of it the damage panel with the police button above it and the trailer icon beside it.
    Node& playerHud = root.Child("Player").Fill();
    // Status and controls are added empty so that UIPlayer can refer to them; the blocks below
    // build the gauges and fill the fields in. The blocks fetch the components by id and add
    // nothing more to this node, so their references hold.
    const int statusId = playerHud.Add(Comp("UICarStatus"));
    const int controlsId = playerHud.Add(Comp("UIMobileControls"));
    ordered up = Comp("UIPlayer");
    up["canvas"] = Ref(root.id());
    up["uiStatus"] = Ref(statusId);
    up["uiControls"] = Ref(controlsId);
    const int playerId = playerHud.Add(up);
    {
        // Centre 160 from the right and 150 up with a size of 220: the dial keeps 50 units to the
        // right edge of the screen and 40 to the lower one.
        Node& dash = playerHud.Child("Dashboard").Rect(V(1, 0), V(1, 0), V(-160, 40 + 110), V(220, 220));
        Node& dial = dash.Child("Dial").Fill();
        dial.Add(Img(style::C(0.06, 0.07, 0.09, 0.72), "UI/Sprites/RadarDisc"));
        Node& ring = dash.Child("Ring").Fill(6, 6, 6, 6);
        ring.Add(Img(style::C(1, 1, 1, 0.14), "UI/Sprites/GaugeRing"));
        // Has the same insets and sprite as the faint ring before it, so the coloured arc grows
        // exactly over that ring. Changing one means changing the other.
        Node& rpm = dash.Child("RPM").Fill(6, 6, 6, 6);
        ordered ri = Img(style::Accent(), "UI/Sprites/GaugeRing");
        ri["imageType"] = "Filled";
        ri["fillMethod"] = "Radial360";
        ri["fillOrigin"] = 0;
        ri["fillAmount"] = 0.0;
        const int rpmId = rpm.Add(ri);
        const int speed = TextAt(dash, "Speed", "0", 64, V(0.5, 0.5), V(0.5, 0.5), V(0, 6), V(180, 72), "MiddleCenter",
                                 style::Text(), "Bold");
        const int unit = TextAt(dash, "Unit", "km/h", style::kSmall, V(0.5, 0.5), V(0.5, 0.5), V(0, -36), V(120, 22),
                                "MiddleCenter", style::Muted());
        const int gear = TextAt(dash, "Gear", "N", 34, V(0.5, 0.5), V(0.5, 0.5), V(0, 62), V(60, 40), "MiddleCenter",
                                style::Accent(), "Bold");
        // The boost gauge under the speed; hidden for cars whose boost is locked.
        Node& boost = dash.Child("Boost").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, -66), V(96, 10));
        // Asked for without slicing, because the next line sets imageType to Filled and both use
        // the same field.
        ordered bi = Img(style::C(0.35, 0.7, 1.0, 1), "UI/Sprites/PanelSmall", false);
        bi["imageType"] = "Filled";
        bi["fillMethod"] = "Horizontal";
        bi["fillAmount"] = 0.1;
        const int boostId = boost.Add(bi);
        // Gas and brake: thin bars right and left of the dial, filling upwards.
        auto pedal = [&](const char* name, double x, ordered colour) {
            // The dial's radius is 110. A bar centred at 124 and 10 wide covers 119 to 129, so 9
            // units stay free between the two; the brake uses -124 for the mirrored place.
            Node& bg = dash.Child(std::string(name) + " bar").Rect(V(0.5, 0.5), V(0.5, 0.5), V(x, 0), V(10, 150));
            bg.Add(Img(style::C(0.06, 0.07, 0.09, 0.72), "UI/Sprites/PanelSmall", true));
            Node& fill = bg.Child(name).Fill(2, 2, 2, 2);
            ordered fi = Img(colour, "UI/Sprites/PanelSmall");
            fi["imageType"] = "Filled";
            fi["fillMethod"] = "Vertical";
            fi["fillAmount"] = 0.0;
            // Returns the inner image, the part whose fill changes; the dark bar behind it stays
            // whole.
            return fill.Add(fi);
        };
        const int gas = pedal("Gas", 124, style::Good());
        const int brake = pedal("Brake", -124, style::Warning());
        // The driving-aid lamps over the dial, lit while the aid acts.
        Node& lamps = dash.Child("Lamps").Rect(V(0.5, 1), V(0.5, 1), V(0, 18), V(180, 26));
        lamps.Add(Row(6));
        auto lamp = [&](const char* name) {
            Node& n = lamps.Child(name);
            ordered t = Comp("ui.Text");
            t["text"] = name;
            t["fontSize"] = style::kSmall;
            t["font"] = "Bold";
            t["alignment"] = "MiddleCenter";
            t["color"] = style::Accent();
            t["shadow"] = true;
            t["raycastTarget"] = false;
            // The text is switched off, not its node, so the lamp keeps its place in the row and
            // the others don't shift when it lights up.
            t["enabled"] = false;
            return n.Add(t);
        };
        const int abs = lamp("ABS"), tcs = lamp("TCS"), esp = lamp("ESP");
        ordered& mc = playerHud.Component(controlsId);
        mc["txtSpeed"] = Ref(speed);
        mc["txtSpeedUnit"] = Ref(unit);
        mc["txtGear"] = Ref(gear);
        mc["imgNitro"] = Ref(boostId);
        mc["imgRPM"] = Ref(rpmId);
        mc["imgGas"] = Ref(gas);
        mc["imgBrake"] = Ref(brake);
        mc["txtABS"] = Ref(abs);
        mc["txtTCS"] = Ref(tcs);
        mc["txtESP"] = Ref(esp);
    }
    {
        // The police button above the damage panel, shown for police roofs only.
        Node& police = playerHud.Child("Police").Rect(V(1, 0), V(1, 0), V(-345, 40 + 150 + 12 + 45), V(90, 90)).Active(false);
        // The height above adds up from the screen's edge: 40 margin, 150 damage panel, 12 gap and
        // 45 for half the button. It stands 300 to 390 from the right, as the damage panel does,
        // just clear of the brake bar, which ends at 289.
        const int bg = police.Add(Img(style::C(0.06, 0.07, 0.09, 0.72), "UI/Sprites/Button", true, true));
        // Added before the button, whose click needs its id.
        const int toggle = police.Add(Comp("UISirenToggle"));
        ordered b = Comp("ui.Button");
        b["targetGraphic"] = Ref(bg);
        b["navigable"] = false;
        b["onClick"] = Calls({Call(toggle, "ToggleSiren")});
        police.Add(b);
        // The larger inset at the bottom leaves 22 units for the key letter, and the icon keeps a
        // square of 62 x 62 above it.
        Node& icon = police.Child("Icon").Fill(14, 22, 14, 6);
        Icon(icon, "UI/Sprites/Siren");
        TextAt(police, "Key", "L", style::kSmall, V(0, 0), V(1, 0), V(0, 12), V(0, 20), "MiddleCenter", style::Muted(), "Bold");
        playerHud.Component(controlsId)["policeUI"] = Ref(police.id());
    }
    {
        Node& panel = playerHud.Child("Damage").Rect(V(1, 0), V(1, 0), V(-345, 40 + 75), V(90, 150));
        panel.Add(Img(style::C(0.06, 0.07, 0.09, 0.72), "UI/Sprites/Panel", true));
        // Returns the id of the UICarPart and not of the image, because the status component
        // refers to parts.
        auto part = [&](const char* name, const std::string& sprite, ordered pos, ordered size) {
            Node& n = panel.Child(name).Rect(V(0.5, 0.5), V(0.5, 0.5), pos, size);
            const int img = n.Add(Img(style::C(1, 1, 1, 1), sprite));
            ordered cp = Comp("UICarPart");
            cp["img"] = Ref(img);
            return n.Add(cp);
        };
        // The order of these calls is the drawing order: the body at the bottom, the engine over
        // it in the same rectangle, and the wheels on top.
        const int body = part("Body", "UI/Sprites/CarTop", V(0, 0), V(72, 120));
        const int engine = part("Engine", "UI/Sprites/EngineFront", V(0, 0), V(72, 120));
        const int fl = part("Wheel FL", "UI/Sprites/WheelTop", V(-30, 34), V(12, 26));
        const int fr = part("Wheel FR", "UI/Sprites/WheelTop", V(30, 34), V(12, 26));
        const int rl = part("Wheel RL", "UI/Sprites/WheelTop", V(-30, -36), V(12, 26));
        const int rr = part("Wheel RR", "UI/Sprites/WheelTop", V(30, -36), V(12, 26));
        ordered& st = playerHud.Component(statusId);
        st["pnlParent"] = Ref(panel.id());
        st["carBody"] = Ref(body);
        st["carEngine"] = Ref(engine);
        st["carWheelFL"] = Ref(fl);
        st["carWheelFR"] = Ref(fr);
        st["carWheelRL"] = Ref(rl);
        st["carWheelRR"] = Ref(rr);
        // Ordered front, middle, rear. The engine image itself starts with the front one.
        st["engineImgs"] = ordered::array({"UI/Sprites/EngineFront", "UI/Sprites/EngineMid", "UI/Sprites/EngineRear"});
    }
    if (mode == Mode::Demolition) {
        // The trailer icon left of the damage panel (trailer mode only).
        Node& trailer = playerHud.Child("Trailer").Rect(V(1, 0), V(1, 0), V(-345 - 45 - 12 - 32, 40 + 75), V(64, 150));
        // Its right edge is 402 from the screen's, 12 units left of the damage panel, and both
        // have the same height and base line.
        trailer.Add(Img(style::C(0.06, 0.07, 0.09, 0.72), "UI/Sprites/Panel", true));
        Node& icon = trailer.Child("Icon").Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(48, 100));
        const int img = icon.Add(Img(style::C(1, 1, 1, 1), "UI/Sprites/TrailerTop"));
        ordered cp = Comp("UICarPart");
        cp["img"] = Ref(img);
        const int part = icon.Add(cp);
        ordered ts = Comp("UITrailerStatus");
        ts["t"] = Ref(part);
        // The Add goes to the trailer's node and not to playerHud, so it can't disturb the
        // component being written to. In the other modes uiStatusTrailer is missing from the
        // document.
        playerHud.Component(playerId)["uiStatusTrailer"] = Ref(trailer.Add(ts));
    }

    int keysNode = 0;
    TextAt(root, "Keys", "W/S: drive    A/D: steer    Space: handbrake    Shift: boost    C: camera    Esc: pause",
           style::kSmall, V(0, 0), V(1, 0), V(0, 16), V(0, 24), "MiddleCenter", style::C(0.95, 0.96, 0.97, 0.7), "Sans",
           true, &keysNode);

    // The touch pads: one set per steering kind (buttons, tilt, wheel), the set of the "Steering" setting shown
    // once a finger has touched the screen; the key hints until then.
    Node& touch = root.Child("Touch").Fill();
    const int mobileId = touch.Add(Comp("MobileControls"));
    Node& pads = touch.Child("Pads").Fill();
    // Sits on the root and holds the pads and the key hints by node id, so it can switch between
    // them without being hidden with either.
    ordered tc = Comp("UITouchControls");
    tc["pads"] = Ref(pads.id());
    tc["keyHints"] = Ref(keysNode);
    root.Add(tc);
    auto pad = [&](Node& parent, const char* name, const char* label, ordered aMin, ordered pos, double size,
                   ordered colour) {
        // One corner serves as both anchors, so the pad keeps its size and its distance to that
        // corner in every window. Gas at (-110, 120) with a size of 150 stays 35 from the right
        // edge and 45 from the lower one.
        Node& n = parent.Child(name).Rect(aMin, aMin, pos, V(size, size));
        n.Add(Img(colour, "UI/Sprites/Dot"));
        // Pads above 120 units get the larger font: Gas (150) and the arrows (140) do, Brake (110)
        // and Boost (100) don't.
        TextAt(n, "Label", label, size > 120 ? style::kHeading : style::kBody, V(0, 0), V(1, 1), V(0, 0), V(0, 0),
               "MiddleCenter", style::Text(), "Bold", true);
        n.Add(Comp("UITouchRect"));
        // Of the pad's components this is the one that `accel`, `brake` and the other fields of a
        // set refer to.
        return n.Add(Comp("TouchButton"));
    };
    const ordered padColour = style::C(0.06, 0.07, 0.09, 0.55), gasColour = style::C(0.3, 0.85, 0.42, 0.45);
    const ordered brakeColour = style::C(0.9, 0.28, 0.3, 0.45), boostColour = style::C(0.35, 0.7, 1.0, 0.45);
    ordered sets = ordered::array();
    const char* setNames[3] = {"Buttons", "Tilt", "Wheel"};
    for (int k = 0; k < 3; ++k) {
        // The wheel set is the one left active in the template; the other two start hidden.
        Node& set = pads.Child(setNames[k]).Fill().Active(k == 2);
        ordered e;
        e["pnl"] = Ref(set.id());
        e["accel"] = Ref(pad(set, "Gas", "GAS", V(1, 0), V(-110, 120), 150, gasColour));
        e["brake"] = Ref(pad(set, "Brake", "BRAKE", V(1, 0), V(-270, 90), 110, brakeColour));
        e["boost"] = Ref(pad(set, "Boost", "BOOST", V(1, 0), V(-120, 290), 100, boostColour));
        // Only the set with buttons has `left` and `right`, and only the last has `wheel`. Tilt
        // has neither, and its entry simply lacks the fields.
        if (k == 0) {
            e["left"] = Ref(pad(set, "Left", "<", V(0, 0), V(110, 120), 140, padColour));
            e["right"] = Ref(pad(set, "Right", ">", V(0, 0), V(270, 120), 140, padColour));
        }
        if (k == 2) {
            Node& w = set.Child("Steering wheel").Rect(V(0, 0), V(0, 0), V(170, 170), V(260, 260));
            Node& rim = w.Child("Rim").Fill();
            rim.Add(Img(style::C(0.95, 0.96, 0.97, 0.5), "UI/Sprites/GaugeRing"));
            Node& mark = rim.Child("Top").Rect(V(0.5, 1), V(0.5, 1), V(0, -10), V(14, 22));
            mark.Add(Img(style::Accent(), "UI/Sprites/PanelSmall"));
            w.Add(Comp("UITouchRect"));
            ordered sw = Comp("SteeringWheel");
            // The rim turns and not the node that holds it, so the touch area of 260 x 260 stays
            // still under the finger. The mark is a child of the rim and turns with it, which
            // shows the steering angle.
            sw["wheel"] = Ref(rim.id());
            e["wheel"] = Ref(w.Add(sw));
        }
        sets.push_back(e);
    }
    // Entries are in the order of setNames: buttons, tilt, wheel. Since an entry has no name of
    // its own, its position is what tells the kinds apart.
    touch.Component(mobileId)["steeringControls"] = sets;

    // Has to follow the creation of every child that the menu should cover. The frame-rate window
    // is added after it on purpose of order: it ends up last and stays visible over the open menu.
    root.Raise(menu);
    FpsOverlay(root);
}

}  // namespace

// Writes the six screens under `out` and returns how many were built, whether or not their content
// differs from what was there. A recipe without free-drive maps is allowed and gives an empty map
// list; a map without a name makes this throw, and one without a price counts as free.
int WriteScreens(const fs::path& out, const json& tracksRecipe) {
    std::vector<MapInfo> maps;
    if (tracksRecipe.contains("mapsFreedrive"))
        for (const auto& m : tracksRecipe.at("mapsFreedrive")) maps.push_back({m.at("name").get<std::string>(), m.value("costUnlock", 0)});
    int n = 0;
    auto write = [&](const std::string& path, auto build) {
        // A new document for each screen, so ids start again at 1 in every file and refer only
        // within it. The nodes live in `doc`, so nothing that `build` takes from them may outlast
        // this call.
        Doc doc;
        build(doc);
        content::WriteIfChanged(out / (path + ".json"), doc.Json());
        ++n;
    };
    write("Prefabs/UI/MainMenu", [&](Doc& d) { MainMenu(d, maps); });
    write("Prefabs/UI/Paused", [&](Doc& d) { Paused(d); });
    write("Prefabs/UI/GameOver", [&](Doc& d) { GameOver(d); });
    write("Prefabs/UI/CanvasDemolition", [&](Doc& d) { Hud(d, Mode::Demolition, maps); });
    write("Prefabs/UI/CanvasRacing", [&](Doc& d) { Hud(d, Mode::Racing, maps); });
    write("Prefabs/UI/CanvasFreedrive", [&](Doc& d) { Hud(d, Mode::FreeDrive, maps); });
    return n;
}
