#include "core/GameSession.h"

namespace {
// Plain function pointers, set by static initialisers of the libraries that answer: constant for the process.
std::optional<GameSession::AppRootSettings> (*g_appRoot)() = nullptr;
GameSession::OnlineQueries g_online;
}  // namespace

std::optional<GameSession::AppRootSettings> GameSession::AppRoot() {
    return g_appRoot ? g_appRoot() : std::nullopt;
}

void GameSession::InstallAppRoot(std::optional<AppRootSettings> (*query)()) { g_appRoot = query; }

bool GameSession::IsMultiplayer() { return g_online.isMultiplayer && g_online.isMultiplayer(); }

bool GameSession::IsMultiplayerHost() { return IsMultiplayer() && g_online.isHost && g_online.isHost(); }

void GameSession::InstallOnline(OnlineQueries queries) { g_online = queries; }
