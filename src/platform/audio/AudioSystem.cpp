/*
 * Owns the current audio backend and, once a frame, turns the state of sources, listener, reverb
 * zones and mixer into parameters for each voice. Sources register themselves when they start to
 * sound, and that also hooks Update into the loop; the hook is dropped when the last one goes
 * quiet, unless a recording is running. Update first settles the listener and the reverb, since
 * each source's mix depends on both, then refreshes the voices and closes the backend's frame.
 * Evaluate runs the same calculation outside that pass, so a new voice starts with proper values.
 * Changing the backend stops each sounding source first.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <fstream>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/detail/NullBackend.h"
#include "platform/audio/detail/Spatial.h"
#include "platform/engine/Engine.h"
#include "platform/io/Log.h"
#include "platform/render/Camera.h"
#include "platform/engine/Profile.h"

namespace engine {

namespace {

struct State {
    std::unique_ptr<detail::AudioBackend> backend = std::make_unique<detail::NullBackend>();
    std::vector<AudioSource*> sounding;
    std::vector<AudioReverbZone*> zones;
    // 0 while Update is not hooked into the loop.
    ListenerId hook = 0;
    std::vector<AudioListener*> listeners;  // active and enabled, in the order they were enabled
    Vector3 listenerPos{};
    Vector3 listenerLast{};
    bool listenerKnown = false;
    Quaternion listenerRot = Quaternion::identity();
    Vector3 listenerVel{};
    AudioReverbPreset reverb = AudioReverbPreset::Off;
    float reverbMix = 0.0f;
    // Frame number of the last Update, used to tell a second pass within one frame from a new
    // frame.
    int lastFrame = -1;
};

// Never freed: clips held by caches that outlive every other static still report to it at exit.
State& S() {
    static State* s = new State();
    return *s;
}

// Called for each tracked source and for a recording, so it must add the callback only once;
// otherwise Update would run several times a frame.
void Hook() {
    auto& s = S();
    if (s.hook) return;
    s.hook = Loop::jobsComplete().Add([] { AudioSystem::Update(); });
}

void Unhook() {
    auto& s = S();
    if (!s.hook) return;
    Loop::jobsComplete().Remove(s.hook);
    s.hook = 0;
}

// Picks the first usable listener, then the main camera. With neither it returns null, and Update
// keeps the last known listener position and rotation.
Transform* ListenerTransform() {
    // A listener destroyed this frame is still listed until its OnDisable at the end of the frame.
    for (AudioListener* l : S().listeners)
        if (!l->destroyed() && l->isActiveAndEnabled()) return l->transform();
    if (Camera* c = Camera::main()) return c->transform();
    return nullptr;
}

}  // namespace

namespace detail {
// The notice goes to the backend in use at that moment, even if the clip was played on an earlier
// one.
void AudioClipGone(const AudioClip* clip) { S().backend->ClipGone(clip); }
}  // namespace detail

bool AudioSystem::Start(AudioMode mode, std::string* error) {
    auto& s = S();
    // Iterates over a copy, because StopAll untracks the source and so erases it from s.sounding.
    // This has to happen before the backend is replaced, while the voice ids still mean something
    // to it.
    std::vector<AudioSource*> sounding = s.sounding;
    for (AudioSource* src : sounding) src->StopAll();
    // Untrack leaves the hook in place during a recording, so it is removed here when the
    // recording backend is about to go.
    if (s.backend->recording() && s.sounding.empty()) Unhook();
    if (mode == AudioMode::Null) {
        s.backend = std::make_unique<detail::NullBackend>();
        return true;
    }
    std::string why;
    auto device = detail::OpenOpenAL(why);
    if (!device) {
        Log::Warningf("audio: {}; running silently", why);
        if (error) *error = why;
        // Playback falls back to the null backend, so callers can go on playing sources after a
        // false result.
        s.backend = std::make_unique<detail::NullBackend>();
        return false;
    }
    s.backend = std::move(device);
    return true;
}

void AudioSystem::Stop() { Start(AudioMode::Null); }

bool AudioSystem::StartRecording(int rate, std::string* error) {
    auto& s = S();
    std::vector<AudioSource*> sounding = s.sounding;
    for (AudioSource* src : sounding) src->StopAll();
    std::string why;
    // The recorder is opened only for a positive rate; otherwise the line below supplies the
    // reason for the shared failure path.
    auto recorder = rate > 0 ? detail::OpenOpenALRecorder(rate, why) : nullptr;
    if (rate <= 0) why = "a recording needs a positive sample rate";
    if (!recorder) {
        Log::Warningf("audio: {}; not recording", why);
        if (error) *error = why;
        s.backend = std::make_unique<detail::NullBackend>();
        return false;
    }
    s.backend = std::move(recorder);
    // An Update later in this same frame then sees no new frame and passes 0 seconds to EndFrame.
    s.lastFrame = Time::frameCount();  // the recording starts with the next frame
    Hook();  // silent frames are recorded too
    return true;
}

bool AudioSystem::isRecording() { return S().backend->recording() != nullptr; }

// Without a recording this returns a shared empty vector, so the reference is valid in both cases.
// Start, Stop and StartRecording replace the backend, so a recording must be read or saved before
// calling them.
const std::vector<std::int16_t>& AudioSystem::recordedSamples() {
    static const std::vector<std::int16_t> none;
    const auto* r = S().backend->recording();
    return r ? *r : none;
}

int AudioSystem::recordingRate() { return S().backend->recordingRate(); }

bool AudioSystem::SaveRecording(const std::string& path) {
    const auto* r = S().backend->recording();
    if (!r) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Writes the bytes one by one, lowest first, as WAV requires, whatever the byte order of the
    // machine.
    auto u32 = [&](std::uint32_t v) {
        const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        out.write(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
        out.write(b, 2);
    };
    const auto rate = std::uint32_t(recordingRate());
    const auto bytes = std::uint32_t(r->size() * sizeof(std::int16_t));
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own field: 36 bytes of remaining header plus the
    // samples. One second of stereo at 48000 Hz has 192000 sample bytes, so 192036 is written.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(rate);
    // Bytes per second: two channels of 2 bytes make a 4-byte frame, so 48000 Hz gives 192000. The
    // frame size follows, then the bits per sample.
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (std::int16_t v : *r) u16(std::uint16_t(v));
    return bool(out);
}

const char* AudioSystem::backendName() { return S().backend->name(); }
// Also true after a failed Start or StartRecording, since both install the null backend.
bool AudioSystem::isNull() { return dynamic_cast<detail::NullBackend*>(S().backend.get()) != nullptr; }
// The reference is valid only until the backend is next replaced, so fetch it for each use instead
// of storing it.
detail::AudioBackend& AudioSystem::backend() { return *S().backend; }

const Vector3& AudioSystem::listenerPosition() { return S().listenerPos; }
const Quaternion& AudioSystem::listenerRotation() { return S().listenerRot; }
const Vector3& AudioSystem::listenerVelocity() { return S().listenerVel; }
AudioReverbPreset AudioSystem::activeReverb() { return S().reverb; }
float AudioSystem::activeReverbMix() { return S().reverbMix; }
const std::vector<AudioSource*>& AudioSystem::soundingSources() { return S().sounding; }

void AudioSystem::Track(AudioSource& src) {
    if (src.tracked_) return;
    src.tracked_ = true;
    // Starting from the current position with zero velocity keeps movement made while the source
    // was silent out of its first doppler value.
    src.lastPosition_ = src.transform() ? src.transform()->position() : Vector3{};
    src.velocity_ = Vector3{};
    src.positionKnown_ = true;
    S().sounding.push_back(&src);
    Hook();
}

void AudioSystem::Untrack(AudioSource& src) {
    if (!src.tracked_) return;
    src.tracked_ = false;
    auto& v = S().sounding;
    v.erase(std::remove(v.begin(), v.end(), &src), v.end());
    // A recording still needs Update every frame to capture silence, so the hook stays even with
    // no source left.
    if (v.empty() && !S().backend->recording()) Unhook();
}

void AudioSystem::AddZone(AudioReverbZone& z) {
    auto& v = S().zones;
    // Adding a zone twice has no effect. The order of the list decides ties between equally strong
    // zones in Update.
    if (std::find(v.begin(), v.end(), &z) == v.end()) v.push_back(&z);
}

void AudioSystem::AddListener(AudioListener& l) {
    auto& v = S().listeners;
    // New listeners go to the end, which lets ListenerTransform prefer the one enabled first.
    if (std::find(v.begin(), v.end(), &l) == v.end()) v.push_back(&l);
}

void AudioSystem::RemoveListener(AudioListener& l) {
    auto& v = S().listeners;
    v.erase(std::remove(v.begin(), v.end(), &l), v.end());
}

void AudioSystem::RemoveZone(AudioReverbZone& z) {
    auto& v = S().zones;
    v.erase(std::remove(v.begin(), v.end(), &z), v.end());
}

namespace {

// What a source's voices share in one pass: everything but their volume scale and loop flag.
struct SourceMix {
    float group = 1.0f, att = 1.0f, pitch = 1.0f;
    Vector3 pan{};
    float reverbSend = 0.0f;
};

// The mixer gains of one pass, one walk up the group chain per group.
class GroupGains {
public:
    // Looks the group up by pointer, with null standing for the root. Make a new object for each
    // pass: a kept one would miss later volume changes.
    float Of(const AudioMixerGroup* g) {
        for (const auto& [group, gain] : known_)
            if (group == g) return gain;
        const float gain = g ? g->EffectiveGain() : AudioMixer::main().master()->EffectiveGain();
        known_.emplace_back(g, gain);
        return gain;
    }

private:
    std::vector<std::pair<const AudioMixerGroup*, float>> known_;
};

// Uses the listener state and reverb stored by the latest Update. Pass null for gains to walk the
// group chain directly, as a single evaluation does.
SourceMix MixOf(const AudioSource& src, const Vector3& velocity, const Quaternion& listenerInverse,
                GroupGains* gains) {
    const auto& s = S();
    SourceMix m;
    const Vector3 pos = src.transform() ? src.transform()->position() : Vector3{};
    const float blend = std::clamp(src.spatialBlend, 0.0f, 1.0f);
    const AudioMixerGroup* out = src.outputAudioMixerGroup.get();
    m.group = gains ? gains->Of(out) : out ? out->EffectiveGain() : AudioMixer::main().master()->EffectiveGain();
    const float distance = (pos - s.listenerPos).magnitude();
    m.att = detail::BlendedDistanceGain(detail::DistanceGain(distance, src.minDistance, src.maxDistance), blend);
    // The doppler level is scaled by the blend, so a source with blend 0 gets level 0, and one at
    // level 1 with blend 0.5 gets half.
    const float doppler = detail::DopplerFactor(pos, velocity, s.listenerPos, s.listenerVel,
                                                std::clamp(src.dopplerLevel, 0.0f, 5.0f) * blend);
    m.pitch = std::max(src.pitch, 0.0f) * doppler;
    if (blend > 0.0f) {
        // The inverse rotation turns the world offset into the listener's own axes, so the pan
        // follows the head.
        const Vector3 rel = listenerInverse * (pos - s.listenerPos);
        const float len = rel.magnitude();
        // A source at almost the same spot as the listener has no usable direction. It is treated
        // as straight ahead, which also avoids a division by zero.
        const Vector3 dir = len > 1e-4f ? rel / len : Vector3::forward();
        // Mixes straight ahead with the true direction. For a source to the right at blend 0.25,
        // 0.75 forward plus 0.25 right has length 0.79, which scales to about 0.95 forward and
        // 0.32 right.
        const Vector3 mixed = Vector3::forward() * (1.0f - blend) + dir * blend;
        const float mm = mixed.magnitude();
        // At blend 0.5 a source exactly behind cancels the forward part, leaving no direction, so
        // the pan is zero.
        m.pan = mm > 1e-4f ? mixed / mm : Vector3{};
        m.reverbSend = s.reverb != AudioReverbPreset::Off ? 1.0f : 0.0f;
    }
    return m;
}

detail::VoiceParams VoiceOf(const AudioSource& src, const SourceMix& m, float volumeScale) {
    detail::VoiceParams p;
    p.loop = src.loop;
    // The volume is capped at 1 but the scale only has a lower limit: volume 0.5 with scale 2
    // gives 1.
    const float vol = std::clamp(src.volume, 0.0f, 1.0f) * std::max(volumeScale, 0.0f);
    // A pitch of 0 or less silences the voice. Otherwise volume 0.8, group gain 0.5 and distance
    // gain 0.5 give 0.2.
    p.gain = src.pitch > 0.0f ? vol * m.group * m.att : 0.0f;
    p.pitch = m.pitch;
    p.pan = m.pan;
    p.reverbSend = m.reverbSend;
    return p;
}

}  // namespace

// Reads the velocity from the last pass instead of measuring it, so calling this changes nothing
// in the source.
detail::VoiceParams AudioSystem::Evaluate(const AudioSource& src, float volumeScale) {
    return VoiceOf(src, MixOf(src, src.velocity_, Quaternion::Inverse(S().listenerRot), nullptr), volumeScale);
}

void AudioSystem::Update() {
    static const int kEffects = Profile::Slot("effects");
    ProfileScope scope(kEffects);
    auto& s = S();
    // Velocities and the backend's clock advance only on a new frame. A repeated pass still
    // refreshes positions and gains.
    const bool newFrame = Time::frameCount() != s.lastFrame;
    s.lastFrame = Time::frameCount();
    const float dt = Time::deltaTime();

    if (Transform* lt = ListenerTransform()) {
        Vector3 pos = lt->position();
        // A move of 0.5 m in 0.02 s gives 25 m/s. The first sighting or a zero time step gives
        // zero, and a repeated pass keeps the earlier velocity.
        s.listenerVel = (s.listenerKnown && newFrame && dt > 0.0f) ? (pos - s.listenerLast) / dt
                        : (newFrame ? Vector3{} : s.listenerVel);
        if (newFrame) s.listenerLast = pos;
        s.listenerKnown = true;
        s.listenerPos = pos;
        s.listenerRot = lt->rotation();
    }

    // The reverb zone with the strongest mix at the listener.
    AudioReverbPreset reverb = AudioReverbPreset::Off;
    float mix = 0.0f;
    for (AudioReverbZone* z : s.zones) {
        if (!z->isActiveAndEnabled() || z->reverbPreset == AudioReverbPreset::Off) continue;
        float m = detail::ReverbZoneMix((z->transform()->position() - s.listenerPos).magnitude(), z->minDistance,
                                        z->maxDistance);
        // The strict comparison keeps the earlier zone on a tie, and a zone with mix 0 leaves the
        // preset Off.
        if (m > mix) {
            mix = m;
            reverb = z->reverbPreset;
        }
    }
    // Stored before the sources are processed, because MixOf reads the preset to set each voice's
    // reverb send.
    s.reverb = reverb;
    s.reverbMix = mix;

    auto& backend = *s.backend;
    backend.BeginFrame();
    backend.SetReverb(int(reverb), mix);
    // Finished sources are collected and untracked after the loop, since Untrack erases from the
    // list being walked.
    std::vector<AudioSource*> done;
    const Quaternion listenerInverse = Quaternion::Inverse(s.listenerRot);
    GroupGains gains;
    for (AudioSource* src : s.sounding) {
        Vector3 pos = src->transform()->position();
        if (newFrame) {
            src->velocity_ = (src->positionKnown_ && dt > 0.0f) ? (pos - src->lastPosition_) / dt : Vector3{};
            src->lastPosition_ = pos;
            src->positionKnown_ = true;
        }
        auto& voices = src->voices_;
        // Ended voices are also stopped in the backend before their ids are forgotten. This comes
        // before the mix, so a source with nothing left costs no further work.
        voices.erase(std::remove_if(voices.begin(), voices.end(),
                                    [&](const AudioSource::Voice& v) {
                                        if (backend.Playing(v.id)) return false;
                                        backend.Stop(v.id);
                                        return true;
                                    }),
                     voices.end());
        if (!voices.empty()) {
            const SourceMix mix = MixOf(*src, src->velocity_, listenerInverse, &gains);
            for (const auto& v : voices) {
                auto p = VoiceOf(*src, mix, v.volumeScale);
                // One-shots ignore the source's loop flag on each refresh, just as at their start;
                // otherwise a looping source would make them repeat.
                if (v.oneShot) p.loop = false;
                backend.Update(v.id, p);
            }
        }
        if (voices.empty()) done.push_back(src);
    }
    for (AudioSource* src : done) Untrack(*src);
    // Unscaled time is passed on, so the backend's frame length does not follow the game's time
    // scale. A repeated pass adds 0 seconds.
    backend.EndFrame(newFrame ? Time::unscaledDeltaTime() : 0.0f);
}

// --- null back-end view -----------------------------------------------------------------------------------------

std::vector<NullAudio::Voice> NullAudio::voices() {
    // Returns copies of the playing voices, and an empty list when another backend is in use.
    std::vector<Voice> r;
    if (auto* n = dynamic_cast<detail::NullBackend*>(S().backend.get()))
        for (const auto& [id, v] : n->voices)
            if (v.playing) r.push_back(v);
    return r;
}

int NullAudio::reverbPreset() {
    auto* n = dynamic_cast<detail::NullBackend*>(S().backend.get());
    // 0 is the value of Off, so the result alone does not tell an inactive reverb from a different
    // backend.
    return n ? n->reverbPreset : 0;
}

float NullAudio::reverbMix() {
    auto* n = dynamic_cast<detail::NullBackend*>(S().backend.get());
    return n ? n->reverbMix : 0.0f;
}

}  // namespace engine
