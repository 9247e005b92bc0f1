#pragma once
// UIGameServices: the games-service sign-in and cloud-save screen logic. This build has no games service: the
// silent sign-in at boot only checks whether the player had signed in before and logs that the service is
// not available.
class UIGameServices {
public:
    // Nothing in the Amazon build or when the preference "GPSLoggedIn" is not 1; otherwise a sign-in without
    // prompt (result ignored).
    static void TrySilentSignIn();
    // The line TrySilentSignIn logs when it would sign in.
    static constexpr const char* kSilentSignInSkipped = "Games service: not available in this build; silent sign-in skipped";
};
