#pragma once
// ParticleSystem: particles in world space that are emitted only on request (Emit), simulated every frame and
// drawn by the ParticleSystemRenderer beside it as camera-facing quads, sorted back to front, alpha-blended (or
// added) with a tile of the particle atlas (smoke, flame, dust, sparks, snow).
//
// The emission rate, start lifetime, start speed, colour and size range, and the shape scale are configuration
// that emitters read: the system never emits by itself. Particles keep their order: new ones go to the end and
// dead ones leave without reordering the rest, so an index into GetParticles names the same particle until an
// older one dies. GetParticles / SetParticles read and write the live particles (SetParticles(buffer, n) makes
// the first n entries the live set).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/AnimationCurve.h"
#include "platform/math/Color.h"
#include "platform/math/Color32.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/render/Renderer.h"

namespace engine {

class Material;
class Mesh;

struct Particle {
    Vector3 position;
    Vector3 velocity;           // m/s
    float remainingLifetime = 0.0f;  // s
    float startLifetime = 0.0f;      // s
    Color32 startColor{255, 255, 255, 255};
    float startSize = 1.0f;          // m
    std::uint32_t randomSeed = 0;
    float rotation = 0.0f;           // degrees
};

struct ParticleEmitParams {
    Vector3 position;
    Vector3 velocity;
    float startLifetime = 1.0f;
    Color32 startColor{255, 255, 255, 255};
    float startSize = -1.0f;         // below 0: the system's own (a size drawn from the seed in its range)
    std::uint32_t randomSeed = 0;
};

// Tiles of the particle atlas.
enum class ParticleTile { Smoke = 0, Flame = 1, Dust = 2, Sparks = 3, Snow = 4 };

class ParticleSystem : public Behaviour {
public:
    // --- configuration -----------------------------------------------------------------------------------------
    float rateOverTime = 10.0f;     // particles per second, for emitters
    float startLifetime = 2.0f;     // s, the start-lifetime multiplier
    float startSpeed = 1.0f;        // m/s, the start-speed multiplier
    Color startColor{1, 1, 1, 1};
    Vector2 startSize{1.0f, 1.0f};  // x minimum, y maximum, m
    int maxParticles = 1000;
    Vector3 shapeScale{1, 1, 1};    // m
    // --- simulation -----------------------------------------------------------------------------------------
    float gravityModifier = 0.0f;   // × (0, -9.81, 0)
    Vector3 force{0, 0, 0};         // m/s², e.g. the lift of hot smoke
    float drag = 0.0f;              // 1/s
    float spin = 0.0f;              // degrees per second, the sign drawn from the seed
    float velocitySpread = 0.0f;    // m/s, a random velocity drawn from the seed added to every emitted particle
    AnimationCurve sizeOverLifetime = AnimationCurve::Constant(0.0f, 1.0f, 1.0f);   // over the age fraction
    AnimationCurve alphaOverLifetime = AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
    Color endTint{1, 1, 1, 1};      // colour multiplier reached at the end of life
    // --- drawing ------------------------------------------------------------------------------------------------
    ParticleTile tile = ParticleTile::Smoke;
    bool additive = false;
    std::shared_ptr<Material> material;  // none: the atlas material ("Particles/AlphaMaterial" or "Particles/AdditiveMaterial")

    // Emits one particle; nothing when maxParticles are alive.
    void Emit(const ParticleEmitParams& p);
    int particleCount() const { return int(particles_.size()); }
    // Copies the live particles into buffer (resized to at least the live count when smaller); returns the count.
    int GetParticles(std::vector<Particle>& buffer) const;
    // The first `count` entries of buffer become the live particles (at most maxParticles).
    void SetParticles(const std::vector<Particle>& buffer, int count);
    void Clear() { particles_.clear(); }
    // Advances every particle by dt seconds (the per-frame hook does this with the frame time).
    void Simulate(float dt);
    const std::vector<Particle>& particles() const { return particles_; }
    // Size and colour of a particle now (age, the over-lifetime curves and the tint applied).
    float CurrentSize(const Particle& p) const;
    Color CurrentColor(const Particle& p) const;
    Bounds worldBounds() const;

    void OnCreate() override;
    void OnUpdate() override;

private:
    std::vector<Particle> particles_;
};

// Draws the ParticleSystem of its object. Added by the system when missing.
class ParticleSystemRenderer : public Renderer {
public:
    ParticleSystemRenderer();
    ~ParticleSystemRenderer() override;
    Bounds bounds() const override;
    Mesh* PrepareDraw(Matrix4x4& objectToWorld) override;
    void OnCreate() override;

    // Builds the quads as seen from a camera at that position with those axes (engine use and tests).
    void BuildQuads(const Vector3& eye, const Vector3& right, const Vector3& up);
    Mesh* mesh() const { return mesh_.get(); }

private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::uint64_t> order_;  // sort keys: squared distance bits, then the inverted particle index
    std::vector<Color> colors_;
    std::size_t quads_ = 0;  // the quads the index and atlas arrays were made for
    int tile_ = -1;
};

}  // namespace engine
