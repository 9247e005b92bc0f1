#include "services/UIGameServices.h"

#include "core/GameSession.h"
#include "platform/io/Log.h"
#include "platform/io/Preferences.h"

int UIGameServices::silentSignInAttempts = 0;

void UIGameServices::TrySilentSignIn() {
    const auto root = GameSession::AppRoot();
    if (root && root->store == GameSession::Store::Amazon) return;
    if (engine::Preferences::GetString("GPSLoggedIn", "0") != "1") return;
    ++silentSignInAttempts;
    engine::Log::Info("Games service: not available in this build; silent sign-in skipped");
}
