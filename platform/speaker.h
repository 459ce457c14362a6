// The speaker: tones and pauses for the sound programs and the window
// system's alarm.
//
// ZVX_SPEAKER chooses where the sound goes:
//   wav:PATH  a 48 kHz 16-bit mono WAV file of square waves, rendered on a
//             virtual clock (nothing really waits); its header is rewritten
//             after every call, so the file is complete even when the
//             program is interrupted
//   log:PATH  one line per call, "beep HERTZ MS" or "sleep MS"
//   alsa      the sound card
//   pcspkr    the PC speaker's input device
//   null      no sound, the timing is kept
// Unset or empty: the sound card when one opens, else null. A frequency
// outside 37-32767 Hz sounds as silence of the same length.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace zvx::os {

inline constexpr std::uint32_t lowest_tone_hertz = 37;
inline constexpr std::uint32_t highest_tone_hertz = 32767;

// Opens the speaker ZVX_SPEAKER names. Programs call it before they play, so
// an unusable setting (an unwritable WAV or log path, an unknown backend) is
// an error at the start; `what` then names the path or the setting. The
// speaker stays open for the process and is opened again only when the
// setting changes. Calls from several threads sound one after another.
APIRET open_speaker(std::string& what);

// A tone of `hertz` for `milliseconds`; returns when it has sounded.
APIRET speaker_beep(std::uint32_t hertz, std::uint64_t milliseconds);
// A pause of `milliseconds`.
APIRET speaker_sleep(std::uint64_t milliseconds);

}  // namespace zvx::os
