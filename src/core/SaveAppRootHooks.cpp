// Connects the save store's events to the app root in the game binary, where the whole core library is
// linked: a changed money total fires Utility::MoneyChanged. Tests that link only the save store leave this
// object out and set their own handler.
#include "core/Serialization.h"
#include "core/Utility.h"

namespace {
[[maybe_unused]] const bool kRegistered = [] {
    Serialization::SetMoneyChangedHandler([] { Utility::MoneyChanged(); });
    return true;
}();
}  // namespace
