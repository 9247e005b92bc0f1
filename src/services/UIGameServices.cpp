/*
 * Logs one line unless the store or the saved preference, read as "0" when unset, ends the call
 * first.
 */
#include "services/UIGameServices.h"

#include "core/GameSession.h"
#include "platform/io/Log.h"
#include "platform/io/Preferences.h"

void UIGameServices::TrySilentSignIn() {
    const auto root = GameSession::AppRoot();
    if (root && root->store == GameSession::Store::Amazon) return;
    if (engine::Preferences::GetString("GPSLoggedIn", "0") != "1") return;
    engine::Log::Info(kSilentSignInSkipped);
}
