/*
 * Holds one shared instance of each app event as a function-local static, built on the first call,
 * so a subscriber running during static initialisation gets a finished event whatever the order of
 * the source files.
 */
#include "core/AppEvents.h"

engine::Event<>& AppEvents::appRootInitialised() {
    static engine::Event<> e;
    return e;
}
engine::Event<>& AppEvents::sceneChangeStarted() {
    static engine::Event<> e;
    return e;
}
engine::Event<>& AppEvents::loadingScreenLeft() {
    static engine::Event<> e;
    return e;
}
engine::Event<>& AppEvents::sceneHandedOver() {
    static engine::Event<> e;
    return e;
}
engine::Event<int, bool>& AppEvents::graphicsQualityApplied() {
    static engine::Event<int, bool> e;
    return e;
}
engine::Event<bool>& AppEvents::pauseRequested() {
    static engine::Event<bool> e;
    return e;
}
engine::Event<>& AppEvents::speedUnitChanged() {
    static engine::Event<> e;
    return e;
}
