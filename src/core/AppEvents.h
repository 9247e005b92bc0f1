#pragma once
// AppEvents: what the app root (Utility) tells the game's subsystems about scene changes, the loading screen and
// the graphics quality. The app root does not know the subsystems; each subscribes to what it needs (audio mutes
// the sound effects during a scene change, the match manager starts once the loading screen is gone, ...).
// Listeners are called in the order they were added.
#include "platform/engine/Event.h"

struct AppEvents {
    // The app root initialised its catalogues and tuning assets: load further shared assets now.
    static engine::Event<>& appRootInitialised();
    // A scene change starts behind the loading screen (the next scene is asked for right after).
    static engine::Event<>& sceneChangeStarted();
    // The loading screen went away: after a load and its hand-over, or after a load that failed.
    static engine::Event<>& loadingScreenLeft();
    // The hand-over after a scene load ended: the scene is shown and may start.
    static engine::Event<>& sceneHandedOver();
    // The graphics quality was applied (quality: the stored level; changed: it differs from the one applied before).
    static engine::Event<int, bool>& graphicsQualityApplied();
    // The pause menu asks for the match to pause (true) or go on (false).
    static engine::Event<bool>& pauseRequested();
    // GameSettings::speedUnit was read again from the settings (the HUD writes the speed in it).
    static engine::Event<>& speedUnitChanged();
};
