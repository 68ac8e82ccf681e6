#pragma once
// What tells whether ALSA's set of sound devices changed: the kernel's list
// of sound cards and of their PCM devices. Plugging or unplugging a
// microphone adds or removes a card and its PCM lines; reading both files
// costs microseconds, where a fresh PortAudio snapshot costs tens of
// milliseconds. Devices that ALSA's configuration defines (such as "pulse"
// or "default") are not listed there; they change only when the
// configuration files are edited.

#include <string>

namespace talvero::platform::linux_audio {

// The contents of /proc/asound/cards and /proc/asound/pcm; empty parts where
// they cannot be read (no sound driver is loaded).
std::string alsa_device_set();

}  // namespace talvero::platform::linux_audio
