/*
 * Moves a pool of world-space particles and turns it into one mesh of textured quads facing the
 * camera. Emit appends to particles_, OnUpdate hands the frame time to Simulate, which ages, moves
 * and drops particles, and the renderer on the same object reads that list. Drawing has two
 * halves: PrepareDraw supplies mesh and material, while the onWillRender handler has BuildQuads
 * fill that same mesh, which therefore holds the view of the last camera only. Random variation is
 * hashed from each particle's seed, so no random state is kept.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/engine/Profile.h"

namespace engine {

namespace {

constexpr Vector3 kGravity{0.0f, -9.81f, 0.0f};
constexpr int kAtlasColumns = 4, kAtlasRows = 2;

// A float in 0..1 from a seed and a salt (sizes and spins stay the same for a seed).
float Hash01(std::uint32_t seed, std::uint32_t salt) {
    // Each use passes its own salt, so one seed gives unrelated values: 1 is the size, 2 the first
    // rotation, 3 the spin direction, 4 to 6 the velocity spread. Reusing a salt would tie two of
    // these together.
    std::uint32_t h = seed * 0x9E3779B1u ^ (salt * 0x85EBCA77u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h & 0xFFFFFFu) / float(0xFFFFFF);
}

}  // namespace

void ParticleSystem::Emit(const ParticleEmitParams& e) {
    if (int(particles_.size()) >= maxParticles) return;
    Particle p;
    p.position = e.position;
    p.velocity = e.velocity;
    // A zero, negative or NaN lifetime becomes 0, and the check at the end then keeps the particle
    // out of the list.
    p.startLifetime = e.startLifetime > 0.0f ? e.startLifetime : 0.0f;
    p.remainingLifetime = p.startLifetime;
    p.startColor = e.startColor;
    p.randomSeed = e.randomSeed;
    // Zero counts as an explicit size. With a range of (1, 3) and a hash of 0.25, a negative
    // request gives 1 + 2 * 0.25 = 1.5.
    p.startSize = e.startSize >= 0.0f ? e.startSize
                                       : startSize.x + (startSize.y - startSize.x) * Hash01(e.randomSeed, 1);
    p.rotation = 360.0f * Hash01(e.randomSeed, 2);
    if (velocitySpread > 0.0f)
        p.velocity += Vector3(Hash01(e.randomSeed, 4) * 2.0f - 1.0f, Hash01(e.randomSeed, 5) * 2.0f - 1.0f,
                              Hash01(e.randomSeed, 6) * 2.0f - 1.0f) * velocitySpread;
    if (p.remainingLifetime > 0.0f) particles_.push_back(p);
}

int ParticleSystem::GetParticles(std::vector<Particle>& buffer) const {
    // The buffer grows but does not shrink, so entries past the returned count are leftovers that
    // callers must ignore.
    if (buffer.size() < particles_.size()) buffer.resize(particles_.size());
    std::copy(particles_.begin(), particles_.end(), buffer.begin());
    return int(particles_.size());
}

void ParticleSystem::SetParticles(const std::vector<Particle>& buffer, int count) {
    // A count of 50 with a buffer of 10 gives 10, a negative one gives 0. The buffer must not be
    // particles_ itself, because assign may not read from the vector it fills.
    count = std::clamp(count, 0, std::min(int(buffer.size()), maxParticles));
    particles_.assign(buffer.begin(), buffer.begin() + count);
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0.0f)) return;
    const Vector3 accel = kGravity * gravityModifier + force;
    // With drag 2 and dt 0.1 a particle keeps 0.8 of its velocity. Drag 20 would give -1 and
    // reverse the motion, hence the floor at 0.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (auto& p : particles_) {
        p.remainingLifetime -= dt;
        p.velocity = (p.velocity + accel * dt) * keep;
        p.position += p.velocity * dt;
        if (spin != 0.0f) p.rotation += (Hash01(p.randomSeed, 3) < 0.5f ? -spin : spin) * dt;
    }
    // remove_if keeps the survivors in order, which BuildQuads relies on when it breaks ties by
    // index.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.remainingLifetime <= 0.0f; }),
                     particles_.end());
}

float ParticleSystem::CurrentSize(const Particle& p) const {
    // Age runs from 0 at birth to 1 at death. A particle without a start lifetime, which
    // SetParticles can bring in, counts as fully aged instead of dividing by zero.
    float t = p.startLifetime > 0.0f ? 1.0f - p.remainingLifetime / p.startLifetime : 1.0f;
    return p.startSize * sizeOverLifetime.Evaluate(std::clamp(t, 0.0f, 1.0f));
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
    float t = std::clamp(p.startLifetime > 0.0f ? 1.0f - p.remainingLifetime / p.startLifetime : 1.0f, 0.0f, 1.0f);
    Color c = p.startColor;
    // The tint moves from white to endTint with age: an endTint.r of 0.5 at half life gives 1 +
    // (0.5 - 1) * 0.5 = 0.75. Only alpha is clamped below, so a tint above 1 can push colours past
    // 1.
    Color tint{1.0f + (endTint.r - 1.0f) * t, 1.0f + (endTint.g - 1.0f) * t, 1.0f + (endTint.b - 1.0f) * t,
               1.0f + (endTint.a - 1.0f) * t};
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, std::clamp(c.a * tint.a * alphaOverLifetime.Evaluate(t), 0.0f, 1.0f)};
}

Bounds ParticleSystem::worldBounds() const {
    if (particles_.empty()) return Bounds(transform()->position(), Vector3{});
    Vector3 lo = particles_.front().position, hi = lo;
    float r = 0.0f;
    for (const auto& p : particles_) {
        lo = Vector3::Min(lo, p.position);
        hi = Vector3::Max(hi, p.position);
        r = std::max(r, CurrentSize(p));
    }
    Bounds b;
    // The largest size pads the whole box. A rotated quad's corner reaches about 0.71 of its size
    // from the centre, so this holds at any angle.
    b.SetMinMax(lo - Vector3(r, r, r), hi + Vector3(r, r, r));
    return b;
}

void ParticleSystem::OnCreate() {
    if (!GetComponent<ParticleSystemRenderer>()) gameObject()->AddComponent<ParticleSystemRenderer>();
}

void ParticleSystem::OnUpdate() {
    if (particles_.empty()) return;  // nothing to move (and nothing to time)
    static const int kEffects = Profile::Slot("effects");
    ProfileScope scope(kEffects);
    Simulate(Time::deltaTime());
}

// --- renderer ----------------------------------------------------------------------------------------------

ParticleSystemRenderer::ParticleSystemRenderer() : mesh_(std::make_shared<Mesh>()) {
    shadowCastingMode = ShadowCastingMode::Off;
    receiveShadows = false;
}
ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::OnCreate() {
    // Rebuilt for the camera passed in, because both the facing and the sort order depend on it.
    onWillRender.Add(this, [this](Camera& cam) {
        Transform* t = cam.transform();
        BuildQuads(t->position(), t->right(), t->up());
    });
}

Bounds ParticleSystemRenderer::bounds() const {
    auto* ps = GetComponent<ParticleSystem>();
    return ps ? ps->worldBounds() : Bounds(transform()->position(), Vector3{});
}

Mesh* ParticleSystemRenderer::PrepareDraw(Matrix4x4& objectToWorld) {
    // BuildQuads writes vertices in world space, so the object's own transform must not be applied
    // again.
    objectToWorld = Matrix4x4::identity();
    auto* ps = GetComponent<ParticleSystem>();
    if (!ps || ps->particleCount() == 0) return nullptr;
    // Runs only while no material is set, so later changes to material or additive do not replace
    // the one chosen here. If the load yields nothing, the next call tries again.
    if (sharedMaterials().empty()) {
        auto m = ps->material ? ps->material
                              : Resources::Load<Material>(ps->additive ? "Particles/AdditiveMaterial" : "Particles/AlphaMaterial");
        if (m) SetSharedMaterial(m);
    }
    return mesh_.get();
}

void ParticleSystemRenderer::BuildQuads(const Vector3& eye, const Vector3& right, const Vector3& up) {
    auto* ps = GetComponent<ParticleSystem>();
    const std::size_t n = ps ? ps->particles().size() : 0;
    const int tile = ps ? int(ps->tile) : 0;
    // The index pattern and the atlas corners depend only on the count and the tile: kept while they hold.
    if (n != quads_ || tile != tile_) {
        quads_ = n;
        tile_ = tile;
        // Tiles count from the top left while v grows upwards: tile 4 is column 0 of the second
        // row, so u is 0..0.25 and v is 0..0.5. The row needs the integer division before the
        // cast.
        const float u0 = float(tile % kAtlasColumns) / kAtlasColumns, u1 = u0 + 1.0f / kAtlasColumns;
        const float v1 = 1.0f - float(tile / kAtlasColumns) / kAtlasRows, v0 = v1 - 1.0f / kAtlasRows;
        std::vector<Vector2> uvs(n * 4);
        std::vector<std::uint32_t> tris(n * 6);
        for (std::size_t q = 0; q < n; ++q) {
            uvs[4 * q] = {u0, v0};
            uvs[4 * q + 1] = {u0, v1};
            uvs[4 * q + 2] = {u1, v1};
            uvs[4 * q + 3] = {u1, v0};
            const auto base = std::uint32_t(4 * q);
            const std::uint32_t quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            std::copy(quad, quad + 6, tris.begin() + std::ptrdiff_t(6 * q));
        }
        mesh_->SetUVs(std::move(uvs));
        mesh_->SetTriangles(std::move(tris));
    }
    std::vector<Vector3>& verts = mesh_->EditVertices();
    std::vector<Vector3>& normals = mesh_->EditNormals();
    verts.resize(n * 4);
    normals.resize(n * 4);
    colors_.resize(n * 4);
    // Also covers a missing ParticleSystem, since n is then 0; the code below dereferences ps and
    // reads parts[0].
    if (n == 0) {
        mesh_->SetColors(colors_);
        mesh_->SetBounds(Bounds());
        return;
    }
    const auto& parts = ps->particles();
    // Back to front; equal depths keep their emission order. Squared distances are positive floats, whose bits
    // order like the numbers: one key per particle, the distance above and the inverted index below.
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float d = (parts[i].position - eye).sqrMagnitude();
        std::uint32_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        // The sort is descending, so far particles come first. At equal distance index 0 carries
        // 0xffffffff and index 1 carries 0xfffffffe, which puts the older one first.
        order_[i] = (std::uint64_t(bits) << 32) | std::uint64_t(0xffffffffu - std::uint32_t(i));
    }
    std::sort(order_.begin(), order_.end(), std::greater<>());
    const Vector3 back = Vector3::Cross(right, up) * -1.0f;
    Vector3 lo = parts[0].position, hi = lo;
    for (std::size_t q = 0; q < n; ++q) {
        const Particle& p = parts[0xffffffffu - std::uint32_t(order_[q] & 0xffffffffu)];
        const float half = ps->CurrentSize(p) * 0.5f;
        Vector3 r = right * half, u = up * half;
        if (p.rotation != 0.0f) {
            // Turns both axes within the camera plane: at 90 degrees r points along up and u along
            // -right, so the winding is kept.
            const float a = p.rotation * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
            r = (right * c + up * s) * half;
            u = (up * c - right * s) * half;
        }
        const Color col = ps->CurrentColor(p);
        // Clockwise as seen from the camera (front faces).
        Vector3* v = &verts[4 * q];
        v[0] = p.position - r - u;
        v[1] = p.position - r + u;
        v[2] = p.position + r + u;
        v[3] = p.position + r - u;
        for (std::size_t k = 0; k < 4; ++k) {
            colors_[4 * q + k] = col;
            normals[4 * q + k] = back;
        }
        // A corner lies at most 1.414 times half from the centre, which the factor 1.5 covers.
        const Vector3 ext(half * 1.5f, half * 1.5f, half * 1.5f);  // covers any rotation of the quad
        lo = Vector3::Min(lo, p.position - ext);
        hi = Vector3::Max(hi, p.position + ext);
    }
    mesh_->SetColors(colors_);
    Bounds b;
    b.SetMinMax(lo, hi);
    mesh_->SetBounds(b);
}

WRK_ENUM(ParticleTile) {
    e.Value("Smoke", ParticleTile::Smoke);
    e.Value("Flame", ParticleTile::Flame);
    e.Value("Dust", ParticleTile::Dust);
    e.Value("Sparks", ParticleTile::Sparks);
    e.Value("Snow", ParticleTile::Snow);
}

// Registers the public configuration; the live particles are left out.
WRK_TYPE(ParticleSystem) {
    t.Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("shapeScale", &ParticleSystem::shapeScale)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("force", &ParticleSystem::force)
        .Field("drag", &ParticleSystem::drag)
        .Field("spin", &ParticleSystem::spin)
        .Field("velocitySpread", &ParticleSystem::velocitySpread)
        .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("alphaOverLifetime", &ParticleSystem::alphaOverLifetime)
        .Field("endTint", &ParticleSystem::endTint)
        .Field("tile", &ParticleSystem::tile)
        .Field("additive", &ParticleSystem::additive)
        .Field("material", &ParticleSystem::material);
}
WRK_TYPE(ParticleSystemRenderer) {}

}  // namespace engine
