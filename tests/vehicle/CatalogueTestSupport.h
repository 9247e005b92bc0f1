/*
 * Isolates a test from real user data and gives it numbers that can be worked out by hand. A
 * FreshStore has to exist before anything is saved or loaded, because it redirects the paths and
 * drops cached state, and it undoes this when destroyed. SmallCatalogue derives most values from
 * the list index, and the test installs the result as the global CarCustomization instance.
 * SampleCar refers to entries of that catalogue, so the two belong together. FakeCar stands in for
 * a real car and turns each apply call into a line of text, in call order.
 */
#pragma once
// Shared fixtures of the catalogue and vehicle tests: a fresh save store in a temporary folder, a small
// customisation catalogue with known values and a fake car that records what the option setters apply.
#include "core/Save.h"
#include "platform/engine/Resources.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"
#include "platform/io/Preferences.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarOptionTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace catalogue_test {

// A clean store: data and configuration folders in a new temporary folder, nothing saved yet; the resource cache
// is emptied too, so that catalogues and car data are read afresh by each test.
class FreshStore {
public:
    FreshStore() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "wrk-catalogue-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer that ends in a
        // null character.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char* made = mkdtemp(buf.data());
        EXPECT_NE(made, nullptr);
        // A failed creation is reported by the check above but does not stop the constructor; dir_
        // then stays empty, and the destructor has nothing to delete.
        dir_ = made ? made : "";
        engine::Paths::Overrides o;
        o.dataDir = dir_ + "/data/files";
        o.configDir = dir_ + "/config";
        // The redirect comes before the three resets, so whatever is loaded after them is looked
        // up in the new folder.
        engine::Paths::SetOverrides(o);
        engine::Preferences::Unload();
        Save::ResetForTests();
        engine::Resources::UnloadAll();
    }
    // Runs the constructor's steps backwards: cached state is dropped while the paths still point
    // to the temporary folder, and the folder is deleted last.
    ~FreshStore() {
        engine::Resources::UnloadAll();
        Save::ResetForTests();
        engine::Preferences::Unload();
        engine::Paths::ClearOverrides();
        // With an error code a failed deletion is ignored and not thrown; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    // Two copies would own the same folder, and the first one destroyed would delete it under the
    // other.
    FreshStore(const FreshStore&) = delete;
    FreshStore& operator=(const FreshStore&) = delete;
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Customisation catalogue with known list sizes and values:
//   cages 3, spoilers 4, roofs 3, sidebars 3, bumpers front 7, rear 3, tyres 3, brakes 3, colours 5,
//   decals 4, decals2 3, wheels 6, engines 4, backgrounds 3, base textures 2.
inline std::unique_ptr<CarCustomization> SmallCatalogue() {
    auto cc = std::make_unique<CarCustomization>();
    // The last two numbers of cages, side bars and bumpers are weight and strength. Both are 0 for
    // entry 0, so a car without extras adds nothing to its base values; front bumper 6 adds 5 * 6
    // = 30 kg and 0.3.
    for (int i = 0; i < 3; ++i) cc->cages.push_back({i * 1000, "", 10 * i, 0.1f * static_cast<float>(i)});
    for (int i = 0; i < 4; ++i) cc->spoilers.push_back({"spoiler" + std::to_string(i), i * 100, "", 50.0f * static_cast<float>(i)});
    for (int i = 0; i < 3; ++i) cc->roofAttachments.push_back({"roof" + std::to_string(i), i * 100, ""});
    for (int i = 0; i < 3; ++i) cc->sidebars.push_back({"bar" + std::to_string(i), i * 100, "", 20 * i, 0.2f * static_cast<float>(i)});
    for (int i = 0; i < 7; ++i) cc->bumpersFront.push_back({"bf" + std::to_string(i), i * 100, "", 5 * i, 0.05f * static_cast<float>(i)});
    for (int i = 0; i < 3; ++i) cc->bumpersRear.push_back({"br" + std::to_string(i), i * 100, "", 3 * i, 0.03f * static_cast<float>(i)});
    for (int i = 0; i < 3; ++i) {
        TyreOption t;
        t.material = "tyre" + std::to_string(i);
        // Entry 0 has a factor of 1 in both directions, so standard tyres change nothing.
        t.frictionFactorLat = 1.0f + 0.1f * static_cast<float>(i);
        t.frictionFactorLong = 1.0f + 0.05f * static_cast<float>(i);
        cc->tyres.push_back(t);
    }
    for (int i = 0; i < 3; ++i) {
        BrakeOption b;
        b.brakeTorque = 500 * i;
        b.material = "brake" + std::to_string(i);
        cc->brakes.push_back(b);
    }
    for (int i = 0; i < 5; ++i) {
        ColorOption c;
        c.color = engine::Color(0.1f * static_cast<float>(i), 0.2f, 0.3f, 1.0f);
        // Only colour 3 uses its separate wheel colour. The others carry the same override value
        // with the flag off, so code that ignores the flag gives a visibly wrong colour.
        c.overrideForWheels = (i == 3);
        c.overrideColorWheel = engine::Color(0.9f, 0.8f, 0.7f, 1.0f);
        cc->colors.push_back(c);
    }
    // These lists only need a length for the index checks, so their entries keep default values.
    cc->decals.resize(4);
    cc->decals2.resize(3);
    cc->wheels.resize(6);
    for (int i = 0; i < 4; ++i) {
        EngineOption e;
        e.engine.engineName = "E" + std::to_string(i);
        // Starts at 100 and not at 0, so a forgotten engine shows in a weight sum even for entry
        // 0.
        e.engine.weight = 100.0f + 10.0f * static_cast<float>(i);
        cc->engines.push_back(e);
    }
    cc->backgrounds = {"bg0", "bg1", "bg2"};
    cc->baseTexs = {"base0", "base1"};
    // Called last, when all the lists above have their final content.
    cc->SetupLoads();
    return cc;
}

// A car whose factory options are not 0, with engines 2 and 3 of the catalogue.
inline std::shared_ptr<CarData> SampleCar(int saveID = 12) {
    auto d = std::make_shared<CarData>();
    d->saveID = saveID;
    d->carName = "Sample";
    d->defaultWheels = 4;
    d->defaultColor = 2;
    d->defaultSpoiler = 1;
    d->defaultRoofAttachment = 2;
    // Positions 0 and 1 stand for catalogue engines 2 and 3. No position equals its catalogue
    // index, so a mix-up of the two cannot pass by luck.
    d->engineOptions = {{2, false}, {3, true}};
    return d;
}

// Records every apply call as text.
class FakeCar : public CarOptionTarget {
public:
    // Shares ownership of the record, so the pointer handed out below stays valid as long as the
    // fake exists.
    explicit FakeCar(std::shared_ptr<CarData> data) : data_(std::move(data)) {}
    const CarData* OptionTargetData() const override { return data_.get(); }
    // Needs a record to refer to, whereas OptionTargetData can also return null.
    CarData& data() { return *data_; }

    void ApplyBumperFront(const BumperOption& o) override { Log("bumperFront " + o.prefab); }
    void ApplyBumperRear(const BumperOption& o) override { Log("bumperRear " + o.prefab); }
    void ApplySidebars(const SidebarOption& o) override { Log("sidebars " + o.prefab); }
    // The suffix is written only when enableDefault is true, so the text distinguishes both cases.
    void ApplySpoiler(const SpoilerOption& o, int index, bool enableDefault) override {
        Log("spoiler " + o.prefab + " " + std::to_string(index) + (enableDefault ? " default" : ""));
    }
    void ApplyRoofAttachment(const RoofAttachmentOption& o, int index, bool enableDefault) override {
        Log("roof " + o.prefab + " " + std::to_string(index) + (enableDefault ? " default" : ""));
    }
    void ApplyCage(int c) override { Log("cage " + std::to_string(c)); }
    void ApplyEngine(int e) override { Log("engine " + std::to_string(e)); }
    void ApplyCamber(int c) override { Log("camber " + std::to_string(c)); }
    void ApplySuspension(float f, bool ease) override {
        // The cast drops the fraction, so 2.9 and 2.0 give the same text.
        Log("suspension " + std::to_string(static_cast<int>(f)) + (ease ? " eased" : " at once"));
    }
    void ApplyWheels(const WheelOption& w) override { Log("wheels " + w.Path()); }
    void ApplyTyres(const std::string& material, int colour) override {
        Log("tyres " + material + " " + std::to_string(colour));
    }
    void ApplyBrakes(const BrakeOption& b) override { Log("brakes " + b.material); }
    void ApplyDecal(int d) override { Log("decal " + std::to_string(d)); }
    void ApplyDecal2(int d) override { Log("decal2 " + std::to_string(d)); }
    // The four colour setters share one field that keeps only the latest colour; the entry in
    // calls tells which setter wrote it.
    void ApplyBodyColor(engine::Color c) override { color = c; Log("bodyColor"); }
    void ApplyWindowColor(engine::Color c) override { color = c; Log("windowColor"); }
    void ApplyDecalColor(engine::Color c) override { color = c; Log("decalColor"); }
    void ApplyWheelColor(engine::Color c) override { color = c; Log("wheelColor"); }
    void ApplyPopupLights(bool up) override { Log(up ? "popup up" : "popup down"); }
    void ApplyPlayerPlate(int b) override { Log("plate " + std::to_string(b)); }
    void ApplyBaseTexture(int b) override { Log("baseTexture " + std::to_string(b)); }

    // Grows with each call and is not cleared here, so a test that checks a second action has to
    // clear it or compare from the old size on.
    std::vector<std::string> calls;
    engine::Color color;

private:
    void Log(std::string s) { calls.push_back(std::move(s)); }
    std::shared_ptr<CarData> data_;
};

}  // namespace catalogue_test
