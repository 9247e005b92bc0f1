#pragma once
// Quality levels by name and index. The levels, lowest first (so the last one is the highest):
// "UltraLow", "Low", "Medium", "High". Each sets anisotropic filtering, shadows (none on the two lowest, hard
// ones on "Medium", filtered ones at twice the map size on "High"), the pixel light count, vertical sync, normal
// maps and soft particles (from "Medium" up) and the sky (all but "UltraLow", which clears with the camera's
// colour). Without a graphics device (headless) the values are only kept.
#include <string>
#include <vector>

namespace engine {

enum class AnisotropicFiltering { Disable, Enable, ForceEnable };
enum class ShadowQuality { Disable, HardOnly, All };

struct QualityLevel {
    std::string name;
    AnisotropicFiltering anisotropicFiltering = AnisotropicFiltering::Enable;
    ShadowQuality shadows = ShadowQuality::All;
    float shadowDistance = 50.0f;
    int pixelLightCount = 4;
    int vSyncCount = 1;
    int antiAliasing = 0;
    int masterTextureLimit = 0;  // 0 full size, 1 half, ...
    int shadowResolution = 1024;  // texels along each side of the sun's shadow map
    bool normalMaps = true;       // "_BumpMap" shades lit surfaces
    bool sky = true;              // sky-clearing cameras draw RenderSettings::skybox
    bool softParticles = true;    // particles fade where they meet the scene behind them
};

class QualitySettings {
public:
    static std::vector<std::string> names();
    static int count();
    static int GetQualityLevel();
    // Out-of-range indices are clamped. The expensive flag is accepted for callers' sake: every change applies
    // at once.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    // -1 when no level has that name.
    static int IndexOf(const std::string& name);
    static const QualityLevel& current();

    // Values of the current level, changeable until the next level switch.
    static AnisotropicFiltering anisotropicFiltering();
    static void SetAnisotropicFiltering(AnisotropicFiltering mode);
    static ShadowQuality shadows();
    static void SetShadows(ShadowQuality q);
    static float shadowDistance();
    static void SetShadowDistance(float d);
    static int pixelLightCount();
    static void SetPixelLightCount(int count);
    static int vSyncCount();
    static void SetVSyncCount(int count);
    static bool normalMaps();
    static void SetNormalMaps(bool on);
    static bool sky();
    static void SetSky(bool on);
    static bool softParticles();
    static void SetSoftParticles(bool on);
    static int shadowResolution();

    // Grows with every change (textures refresh their sampling when it moved).
    static int version();
};

}  // namespace engine
