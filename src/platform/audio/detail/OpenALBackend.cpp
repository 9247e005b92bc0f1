// The OpenAL Soft back-end. AudioSystem hands it finished values: gain, playback rate and a pan direction in
// listener space, so OpenAL's own distance model and doppler are switched off and every source is placed
// relative to a listener at the origin. One EFX reverb slot carries the reverb zone around the listener.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <cstdint>
#include <map>
#include <vector>
#include <unordered_map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/NullBackend.h"
#include "platform/io/Log.h"

namespace engine::detail {

namespace {

// Indexed by preset number minus one, so preset 1 is GENERIC and preset 9 is CAVE at index 8.
// Reordering the rows changes which reverb a zone gets.
const EFXEAXREVERBPROPERTIES kPresets[kReverbPresetCount] = {
    EFX_REVERB_PRESET_GENERIC,        EFX_REVERB_PRESET_PADDEDCELL,    EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,       EFX_REVERB_PRESET_LIVINGROOM,    EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM,     EFX_REVERB_PRESET_CONCERTHALL,   EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,          EFX_REVERB_PRESET_HANGAR,        EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,        EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,         EFX_REVERB_PRESET_CITY,          EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,         EFX_REVERB_PRESET_PLAIN,         EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,      EFX_REVERB_PRESET_UNDERWATER,    EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,          EFX_REVERB_PRESET_PSYCHOTIC,
};

// EFX is an OpenAL extension, so its entry points are looked up at run time. Load succeeds only
// when all nine are found; the constructor then makes no EFX call unless it did, and no other
// method does unless hasEfx_ is set.
struct Efx {
    LPALGENEFFECTS GenEffects = nullptr;
    LPALDELETEEFFECTS DeleteEffects = nullptr;
    LPALEFFECTI Effecti = nullptr;
    LPALEFFECTF Effectf = nullptr;
    LPALEFFECTFV Effectfv = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS GenSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS DeleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI Sloti = nullptr;
    LPALAUXILIARYEFFECTSLOTF Slotf = nullptr;
    bool Load() {
        GenEffects = reinterpret_cast<LPALGENEFFECTS>(alGetProcAddress("alGenEffects"));
        DeleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(alGetProcAddress("alDeleteEffects"));
        Effecti = reinterpret_cast<LPALEFFECTI>(alGetProcAddress("alEffecti"));
        Effectf = reinterpret_cast<LPALEFFECTF>(alGetProcAddress("alEffectf"));
        Effectfv = reinterpret_cast<LPALEFFECTFV>(alGetProcAddress("alEffectfv"));
        GenSlots = reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(alGetProcAddress("alGenAuxiliaryEffectSlots"));
        DeleteSlots = reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(alGetProcAddress("alDeleteAuxiliaryEffectSlots"));
        Sloti = reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(alGetProcAddress("alAuxiliaryEffectSloti"));
        Slotf = reinterpret_cast<LPALAUXILIARYEFFECTSLOTF>(alGetProcAddress("alAuxiliaryEffectSlotf"));
        return GenEffects && DeleteEffects && Effecti && Effectf && Effectfv && GenSlots && DeleteSlots && Sloti && Slotf;
    }
};

// Owns the device and the context it is given and closes both in its destructor. The context must
// already be current when the constructor runs, since that makes AL calls at once. Each voice has
// one AL source of its own, while voices of the same clip share one AL buffer.
class OpenALBackend final : public AudioBackend {
public:
    OpenALBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        alListener3f(AL_POSITION, 0, 0, 0);
        alListener3f(AL_VELOCITY, 0, 0, 0);
        // The first three numbers are the forward direction and the last three are up. Apply
        // negates pan.z to suit this forward of -z.
        const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
        alListenerfv(AL_ORIENTATION, orientation);
        if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
            defer_ = reinterpret_cast<void(AL_APIENTRY*)()>(alGetProcAddress("alDeferUpdatesSOFT"));
            process_ = reinterpret_cast<void(AL_APIENTRY*)()>(alGetProcAddress("alProcessUpdatesSOFT"));
        }
        if (alcIsExtensionPresent(device_, "ALC_EXT_EFX") && efx_.Load()) {
            efx_.GenEffects(1, &effect_);
            efx_.GenSlots(1, &slot_);
            // alGetEnumValue gives 0 for a name the library does not know. eaxReverb_ becomes true
            // only if the name is known and no error is pending after the type is set; otherwise
            // the effect is set to the standard reverb. LoadPreset must follow this flag, because
            // each effect type accepts only its own parameters.
            bool eax = alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
            efx_.Effecti(effect_, AL_EFFECT_TYPE, eax ? AL_EFFECT_EAXREVERB : AL_EFFECT_REVERB);
            eaxReverb_ = eax && alGetError() == AL_NO_ERROR;
            if (!eaxReverb_) efx_.Effecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
            // The slot starts silent and stays so until SetReverb attaches an effect and raises
            // the gain.
            efx_.Slotf(slot_, AL_EFFECTSLOT_GAIN, 0.0f);
            hasEfx_ = alGetError() == AL_NO_ERROR;
        }
    }
    // The order matters: OpenAL will not delete a buffer that a source still holds, nor a slot
    // that a source still feeds, so the sources go first. The context is then released as current
    // before it is destroyed, and the device is closed last because it cannot close while a
    // context lives on it.
    ~OpenALBackend() override {
        for (auto& [id, src] : voices_) {
            alSourceStop(src);
            alDeleteSources(1, &src);
        }
        for (auto& [clip, buf] : buffers_) alDeleteBuffers(1, &buf);
        if (hasEfx_) {
            efx_.Sloti(slot_, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            efx_.DeleteSlots(1, &slot_);
            efx_.DeleteEffects(1, &effect_);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    const char* name() const override { return "openal"; }

    VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p, float offsetSeconds) override {
        ALuint buf = Buffer(clip.get());
        if (!buf) return 0;
        // AL keeps an error until it is read, so this clears any older one and the check below
        // reports on alGenSources alone.
        alGetError();
        ALuint src = 0;
        alGenSources(1, &src);
        if (alGetError() != AL_NO_ERROR) {
            // Warns once per back-end, since running out of sources tends to repeat for many
            // sounds. A voice that has ended keeps its source until Stop, so callers have to stop
            // finished voices to free sources for new ones.
            if (!warnedVoices_) Log::Warningf("audio: no free OpenAL voice ({} sounding); a sound is skipped", voices_.size());
            warnedVoices_ = true;
            return 0;
        }
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(src, AL_BUFFER, ALint(buf));
        // Gain, pitch, pan and looping are set before the play call, so the first samples already
        // sound right instead of starting with AL's defaults. The offset also precedes the play,
        // so the sound begins there and does not jump.
        Apply(src, p);
        if (offsetSeconds > 0.0f) alSourcef(src, AL_SEC_OFFSET, offsetSeconds);
        alSourcePlay(src);
        VoiceId id = ++next_;
        // 0 means no voice, so the id skips it when the counter wraps: after 4294967295 comes 1.
        if (id == 0) id = ++next_;
        voices_[id] = src;
        return id;
    }
    void Update(VoiceId v, const VoiceParams& p) override {
        if (auto it = voices_.find(v); it != voices_.end()) Apply(it->second, p);
    }
    void Stop(VoiceId v) override {
        auto it = voices_.find(v);
        if (it == voices_.end()) return;
        alSourceStop(it->second);
        // Detaching the buffer releases the clip's data, so ClipGone can delete the buffer later.
        // An id that is unknown or already stopped returns above without effect.
        alSourcei(it->second, AL_BUFFER, 0);
        alDeleteSources(1, &it->second);
        voices_.erase(it);
    }
    bool Playing(VoiceId v) const override {
        auto it = voices_.find(v);
        if (it == voices_.end()) return false;
        // Starting from AL_STOPPED makes a failed query read as ended. A source that has not begun
        // yet counts as playing.
        ALint state = AL_STOPPED;
        alGetSourcei(it->second, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_INITIAL;
    }
    float Position(VoiceId v) const override {
        auto it = voices_.find(v);
        if (it == voices_.end()) return 0.0f;
        ALfloat t = 0.0f;
        alGetSourcef(it->second, AL_SEC_OFFSET, &t);
        return t;
    }
    // Effect parameters are loaded only when the preset changes, while the gain is set on each
    // call, so moving through a zone costs one slot update. Preset 9 at mix 0.4 loads kPresets[8]
    // and sets the slot gain to 0.4; preset 0 detaches the effect and mutes the slot. Apply reads
    // preset_, so a voice connects to or leaves the reverb at its first Update after this call.
    void SetReverb(int preset, float mix) override {
        if (!hasEfx_) return;
        if (preset != preset_) {
            preset_ = preset;
            if (preset >= 1 && preset <= kReverbPresetCount) LoadPreset(kPresets[preset - 1]);
            efx_.Sloti(slot_, AL_EFFECTSLOT_EFFECT, preset >= 1 ? ALint(effect_) : AL_EFFECT_NULL);
        }
        efx_.Slotf(slot_, AL_EFFECTSLOT_GAIN, preset >= 1 ? mix : 0.0f);
    }
    void BeginFrame() override {
        if (defer_) defer_();
    }
    void EndFrame(float realDeltaSeconds) override {
        // Deferred changes must be applied before rendering, or the samples of this frame would
        // still carry the previous frame's values.
        if (process_) process_();
        if (!render_) return;
        // A recording: exactly the frame's share of samples, carried over to the next frame to the sample.
        pendingFrames_ += double(realDeltaSeconds) * recordRate_;
        // A frame here is one stereo sample pair. At 44100 Hz a step of 1/64 s is worth 689.0625
        // pairs: 689 are rendered and 0.0625 is carried over, so from an empty carry the sixteenth
        // step renders 690 and no time is lost.
        const auto n = static_cast<std::size_t>(pendingFrames_);
        if (n == 0) return;
        pendingFrames_ -= double(n);
        const std::size_t at = recorded_.size();
        // Two values per pair, hence 2 * n, while the render call takes the count in pairs.
        // Growing the vector can move its storage, so pointers into earlier samples do not survive
        // this call.
        recorded_.resize(at + 2 * n);
        render_(device_, recorded_.data() + at, ALCsizei(n));
    }
    std::vector<std::int16_t>* recording() override { return render_ ? &recorded_ : nullptr; }
    int recordingRate() const override { return recordRate_; }
    // Makes this a recording back-end on a loopback device.
    void RenderTo(LPALCRENDERSAMPLESSOFT render, int rate) {
        // A non-null render_ is what makes EndFrame render and recording() return the samples. Set
        // it before the first frame, or that frame's time is missing from the recording.
        render_ = render;
        recordRate_ = rate;
    }
    // Buffers are found by the clip's address. Without this removal, a new clip allocated at the
    // same address would play the old clip's sound.
    void ClipGone(const AudioClip* clip) override {
        auto it = buffers_.find(clip);
        if (it == buffers_.end()) return;
        alDeleteBuffers(1, &it->second);
        buffers_.erase(it);
    }

private:
    // Returns the clip's buffer, making it on first use, so the first play pays for decoding and
    // upload and later ones only for a lookup. A null, empty or refused clip gives 0, which makes
    // Start return 0. Failures are not cached, so the next Start tries again.
    ALuint Buffer(const AudioClip* clip) {
        if (!clip || clip->frames() == 0) return 0;
        if (auto it = buffers_.find(clip); it != buffers_.end()) return it->second;
        const auto& s = clip->samples();  // decodes a compressed clip on its first play
        if (s.empty()) return 0;
        alGetError();
        ALuint buf = 0;
        alGenBuffers(1, &buf);
        // AL copies the samples and wants their size in bytes: one second of stereo at 44100 Hz is
        // 88200 values, or 176400 bytes.
        alBufferData(buf, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                     ALsizei(s.size() * sizeof(std::int16_t)), clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            Log::Errorf("audio: clip '{}' could not be handed to OpenAL", clip->name());
            alDeleteBuffers(1, &buf);
            return 0;
        }
        buffers_[clip] = buf;
        return buf;
    }
    void Apply(ALuint src, const VoiceParams& p) {
        // Written so that a negative or NaN gain becomes silence.
        alSourcef(src, AL_GAIN, p.gain > 0.0f ? p.gain : 0.0f);
        float pitch = p.pitch;
        // The negated test also catches NaN. Pitch ends up within 0.01 to 8, so a source pitch of
        // 4 with a doppler factor of 4 plays at 8, not 16.
        if (!(pitch > 0.01f)) pitch = 0.01f;
        if (pitch > 8.0f) pitch = 8.0f;
        alSourcef(src, AL_PITCH, pitch);
        // Listener space is left-handed with z forward; OpenAL looks along -z.
        alSource3f(src, AL_POSITION, p.pan.x, p.pan.y, -p.pan.z);
        alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        if (hasEfx_) {
            // Without an active preset, or with no send, the source is connected to the null slot,
            // which drops the reverb and leaves the direct sound as it is.
            bool send = p.reverbSend > 0.0f && preset_ >= 1;
            alSource3i(src, AL_AUXILIARY_SEND_FILTER, send ? ALint(slot_) : AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
        }
    }
    void LoadPreset(const EFXEAXREVERBPROPERTIES& r) {
        if (eaxReverb_) {
            efx_.Effectf(effect_, AL_EAXREVERB_DENSITY, r.flDensity);
            efx_.Effectf(effect_, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
            efx_.Effectf(effect_, AL_EAXREVERB_GAIN, r.flGain);
            efx_.Effectf(effect_, AL_EAXREVERB_GAINHF, r.flGainHF);
            efx_.Effectf(effect_, AL_EAXREVERB_GAINLF, r.flGainLF);
            efx_.Effectf(effect_, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
            efx_.Effectf(effect_, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
            efx_.Effectf(effect_, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
            efx_.Effectf(effect_, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
            efx_.Effectf(effect_, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
            efx_.Effectfv(effect_, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
            efx_.Effectf(effect_, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
            efx_.Effectf(effect_, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
            efx_.Effectfv(effect_, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
            efx_.Effectf(effect_, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
            efx_.Effectf(effect_, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
            efx_.Effectf(effect_, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
            efx_.Effectf(effect_, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
            efx_.Effectf(effect_, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
            efx_.Effectf(effect_, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
            efx_.Effectf(effect_, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
            efx_.Effectf(effect_, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
            efx_.Effecti(effect_, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
        } else {
            // The standard reverb has no low-frequency, panning, echo, modulation or
            // reference-frequency settings, so those preset values are dropped here.
            efx_.Effectf(effect_, AL_REVERB_DENSITY, r.flDensity);
            efx_.Effectf(effect_, AL_REVERB_DIFFUSION, r.flDiffusion);
            efx_.Effectf(effect_, AL_REVERB_GAIN, r.flGain);
            efx_.Effectf(effect_, AL_REVERB_GAINHF, r.flGainHF);
            efx_.Effectf(effect_, AL_REVERB_DECAY_TIME, r.flDecayTime);
            efx_.Effectf(effect_, AL_REVERB_DECAY_HFRATIO, r.flDecayHFRatio);
            efx_.Effectf(effect_, AL_REVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
            efx_.Effectf(effect_, AL_REVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
            efx_.Effectf(effect_, AL_REVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
            efx_.Effectf(effect_, AL_REVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
            efx_.Effectf(effect_, AL_REVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
            efx_.Effectf(effect_, AL_REVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
            efx_.Effecti(effect_, AL_REVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
        }
        // Re-attach so the slot takes the new parameters.
        efx_.Sloti(slot_, AL_EFFECTSLOT_EFFECT, ALint(effect_));
    }

    ALCdevice* device_;
    ALCcontext* context_;
    // The keys are not owned and do not keep a clip alive; ClipGone has to remove each one when
    // its clip is freed.
    std::unordered_map<const AudioClip*, ALuint> buffers_;
    std::map<VoiceId, ALuint> voices_;
    VoiceId next_ = 0;
    Efx efx_;
    ALuint effect_ = 0, slot_ = 0;
    bool hasEfx_ = false, eaxReverb_ = false, warnedVoices_ = false;
    int preset_ = 0;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    int recordRate_ = 0;
    // Holds less than one sample pair between frames. It is a double so that the carried fractions
    // do not drift audibly over a long recording.
    double pendingFrames_ = 0.0;
    std::vector<std::int16_t> recorded_;  // interleaved stereo
    void(AL_APIENTRY* defer_)() = nullptr;
    void(AL_APIENTRY* process_)() = nullptr;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenOpenALRecorder(int rate, std::string& error) {
    // The null device asks about the library itself, as no device is open yet.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL has no loopback devices";
        return nullptr;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = open ? open(nullptr) : nullptr;
    // Both functions and the device are needed; if only the render function is missing, the opened
    // device is closed again.
    if (!device || !render) {
        error = "the OpenAL loopback device could not be opened";
        if (device) alcCloseDevice(device);
        return nullptr;
    }
    // The format must match what EndFrame stores: interleaved stereo in 16-bit integers. The final
    // 0 ends the list.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, rate, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        error = "the OpenAL loopback context could not be created";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    // From here the back-end owns device and context, so the error paths above are the only ones
    // that free them by hand, context before device.
    auto backend = std::make_unique<OpenALBackend>(device, context);
    backend->RenderTo(render, rate);
    return backend;
}

std::unique_ptr<AudioBackend> OpenOpenAL(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no OpenAL output device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // The context has to be current before the back-end is built, because its constructor sets
    // listener state and loads EFX through it.
    if (!context || !alcMakeContextCurrent(context)) {
        error = "the OpenAL context could not be created";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    Log::Infof("audio: OpenAL device \"{}\"", name ? name : "?");
    return std::make_unique<OpenALBackend>(device, context);
}

}  // namespace engine::detail
