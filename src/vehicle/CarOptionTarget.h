#pragma once
// CarOptionTarget: the car that the option setters of CarCustomization dress. The car's assembly record (CarInfo)
// implements it; every apply operation has an empty default so that a target implements only what it has.
#include "platform/math/Math.h"

#include <string>

class CarData;
struct BumperOption;
struct SidebarOption;
struct SpoilerOption;
struct RoofAttachmentOption;
struct BrakeOption;
class WheelOption;

class CarOptionTarget {
public:
    virtual ~CarOptionTarget() = default;

    // The car's data (its saveID names its save keys); none when the car has no data yet.
    virtual const CarData* OptionTargetData() const = 0;

    virtual void ApplyBumperFront(const BumperOption&) {}
    virtual void ApplyBumperRear(const BumperOption&) {}
    virtual void ApplySidebars(const SidebarOption&) {}
    virtual void ApplySpoiler(const SpoilerOption&, int /*index*/, bool /*enableDefault*/) {}
    virtual void ApplyRoofAttachment(const RoofAttachmentOption&, int /*index*/, bool /*enableDefault*/) {}
    virtual void ApplyCage(int /*cage*/) {}
    virtual void ApplyEngine(int /*localEngineOption*/) {}
    virtual void ApplyCamber(int /*degrees*/) {}
    virtual void ApplySuspension(float /*setting*/, bool /*ease*/) {}
    virtual void ApplyWheels(const WheelOption&) {}
    // Tyre material (resource path), then the rim colour option; a negative colour means the car's saved one.
    virtual void ApplyTyres(const std::string& /*material*/, int /*wheelColor*/) {}
    virtual void ApplyBrakes(const BrakeOption&) {}
    virtual void ApplyDecal(int /*decal*/) {}
    virtual void ApplyDecal2(int /*decal2*/) {}
    virtual void ApplyBodyColor(engine::Color) {}
    virtual void ApplyWindowColor(engine::Color) {}
    virtual void ApplyDecalColor(engine::Color) {}
    virtual void ApplyWheelColor(engine::Color) {}
    virtual void ApplyPopupLights(bool /*up*/) {}
    // The player's plate redrawn from CarCustomization::currentTexDigits with background option `background`.
    virtual void ApplyPlayerPlate(int /*background*/) {}
    virtual void ApplyBaseTexture(int /*baseTexture*/) {}
    virtual void ApplyABS(int /*level*/) {}
    virtual void ApplyTCS(int /*level*/) {}
    virtual void ApplyESP(int /*level*/) {}
};
