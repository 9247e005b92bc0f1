#pragma once
// AudioReverbZone: a sphere in which the world sounds through a reverb preset. Inside minDistance the reverb is
// at full strength, fading out toward maxDistance. The zone with the strongest mix at the listener wins.
// Presets 1..26 are the classic environment presets of the same names (through OpenAL Soft's EFX reverb).
#include "platform/engine/Component.h"

namespace engine {

enum class AudioReverbPreset {
    Off = 0, Generic, PaddedCell, Room, Bathroom, Livingroom, Stoneroom, Auditorium, Concerthall, Cave, Arena,
    Hangar, CarpetedHallway, Hallway, StoneCorridor, Alley, Forest, City, Mountains, Quarry, Plain, Parkinglot,
    Sewerpipe, Underwater, Drugged, Dizzy, Psychotic
};
inline constexpr int kReverbPresetCount = 26;

class AudioReverbZone : public Behaviour {
public:
    AudioReverbPreset reverbPreset = AudioReverbPreset::Generic;
    float minDistance = 10.0f;  // m
    float maxDistance = 15.0f;  // m

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
