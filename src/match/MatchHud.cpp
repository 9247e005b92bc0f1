/*
 * Keeps a non-owning pointer to the installed HUD and answers with a static do-nothing one
 * otherwise.
 */
#include "match/MatchHud.h"

namespace {
MatchHud g_null;
MatchHud* g_installed = nullptr;
}  // namespace

MatchHud& MatchHud::Get() { return g_installed ? *g_installed : g_null; }
void MatchHud::Install(MatchHud* hud) { g_installed = hud; }
void MatchHud::Uninstall(MatchHud* hud) {
    if (g_installed == hud) g_installed = nullptr;
}
