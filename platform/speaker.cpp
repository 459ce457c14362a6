// The speaker's backends, chosen by ZVX_SPEAKER.
#include "platform/speaker.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/files.h"

#if ZVX_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace zvx::os {
namespace {

// At 48000 a millisecond is exactly 48 samples, so durations convert without rounding.
constexpr std::uint32_t sample_rate = 48000;
constexpr std::int16_t amplitude = 8000;

// Outside this range the WAV, PC speaker and ALSA backends keep the duration but stay silent; it
// is not an error.
bool audible(std::uint32_t hertz) { return hertz >= lowest_tone_hertz && hertz <= highest_tone_hertz; }

// Square-wave samples: sample n of a tone of `hertz` is high in the first
// half of each period. `hertz` 0 gives silence.
void render(std::vector<std::int16_t>& out, std::uint32_t hertz, std::uint64_t first, std::size_t count) {
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (hertz == 0) {
      out[i] = 0;
    } else {
      // Counts half periods from the start of the tone in 64 bits, multiplying before dividing so
      // that rounding does not add up. At 1000 Hz, samples 0 to 23 give 0 (high), 24 to 47 give 1
      // (low) and 48 gives 2 (high again).
      const std::uint64_t half_periods = (first + i) * hertz * 2 / sample_rate;
      out[i] = half_periods % 2 == 0 ? amplitude : static_cast<std::int16_t>(-amplitude);
    }
  }
}

void wait_really(std::uint64_t milliseconds) {
  // For example, 1500 ms becomes 1 s and 500000000 ns; tv_nsec must stay below one second.
  timespec pause{.tv_sec = static_cast<time_t>(milliseconds / 1000),
                 .tv_nsec = static_cast<long>(milliseconds % 1000 * 1000000)};
  // An interrupted relative sleep stores the time left in its last argument. Passing the same
  // variable makes the next round wait just for the rest.
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, &pause) == EINTR) {
  }
}

// The functions at the end of the file call beep and sleep with the speaker lock held, so
// implementations keep their state without locks of their own. The destructor is virtual because
// backends are deleted through this type.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual APIRET beep(std::uint32_t hertz, std::uint64_t milliseconds) = 0;
  virtual APIRET sleep(std::uint64_t milliseconds) = 0;
};

// Makes no sound but still takes the real time, so a program keeps its pace.
class NullSpeaker : public Backend {
 public:
  APIRET beep(std::uint32_t, std::uint64_t milliseconds) override { return sleep(milliseconds); }
  APIRET sleep(std::uint64_t milliseconds) override {
    wait_really(milliseconds);
    return NO_ERROR;
  }
};

// Writes one line per call and returns without waiting. The frequency is logged as given, even
// when it is outside the audible range. The object owns the handle and closes it.
class LogSpeaker : public Backend {
 public:
  explicit LogSpeaker(FileHandle file) : file_(file) {}
  ~LogSpeaker() override { close_file(file_); }
  APIRET beep(std::uint32_t hertz, std::uint64_t milliseconds) override {
    return line("beep " + std::to_string(hertz) + " " + std::to_string(milliseconds) + "\n");
  }
  APIRET sleep(std::uint64_t milliseconds) override { return line("sleep " + std::to_string(milliseconds) + "\n"); }

 private:
  APIRET line(const std::string& text) { return write_file(file_, text.data(), text.size()); }
  FileHandle file_;
};

// Samples are appended on a virtual clock; after each call the header is
// rewritten with the sizes so far.
class WavSpeaker : public Backend {
 public:
  explicit WavSpeaker(FileHandle file) : file_(file) {}
  ~WavSpeaker() override { close_file(file_); }
  // Writes a header for zero samples, so the file is already a complete, empty WAV before the
  // first beep.
  APIRET start() { return write_header(); }
  APIRET beep(std::uint32_t hertz, std::uint64_t milliseconds) override {
    return append(audible(hertz) ? hertz : 0, milliseconds);
  }
  APIRET sleep(std::uint64_t milliseconds) override { return append(0, milliseconds); }

 private:
  static constexpr std::uint64_t header_size = 44;
  // Leaves room for the RIFF size field, which holds the data size plus 36 and must fit in 32
  // bits.
  static constexpr std::uint64_t largest_data = 0xFFFFFFFFull - header_size;

  APIRET append(std::uint32_t hertz, std::uint64_t milliseconds) {
    const std::uint64_t count = milliseconds * (sample_rate / 1000);
    // Compares in samples of two bytes. A count that does not fit is refused before the seek, so
    // samples and header stay as they were.
    if (count > (largest_data - data_bytes_) / 2) return ERROR_WRITE_FAULT;  // the size fields are 32-bit
    std::uint64_t position = 0;
    // write_header leaves the file position at byte 44, so without this seek the new samples would
    // overwrite the oldest ones.
    APIRET rc = seek_file(file_, static_cast<std::int64_t>(header_size + data_bytes_), SeekFrom::begin, position);
    for (std::uint64_t done = 0; rc == NO_ERROR && done < count;) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, 32768));
      // Passing `done` as the first sample carries the wave on across chunks; starting each chunk
      // at 0 would put a jump in the tone every 32768 samples.
      render(samples_, hertz, done, chunk);
      rc = write_file(file_, samples_.data(), chunk * 2);
      // The size grows just for chunks written without error. Whatever a failed write left behind
      // lies past data_bytes_ and is overwritten by the next append.
      if (rc == NO_ERROR) data_bytes_ += chunk * 2, done += chunk;
    }
    // Runs after a failed write too, so the header matches the chunks that did get in. The write
    // error takes precedence over a header error.
    const APIRET header = write_header();
    return rc != NO_ERROR ? rc : header;
  }

  APIRET write_header() {
    unsigned char h[header_size];
    // WAV fields are little-endian, so bytes are stored low first whatever the host order: 48000
    // (0xBB80) becomes 80 BB 00 00.
    const auto put16 = [&](int at, std::uint32_t v) { h[at] = v & 0xFF, h[at + 1] = v >> 8 & 0xFF; };
    const auto put32 = [&](int at, std::uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    put32(4, static_cast<std::uint32_t>(36 + data_bytes_));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, sample_rate);
    // Bytes per second: 48000 samples of two bytes, 96000. The next two fields are the bytes per
    // sample frame and the bits per sample.
    put32(28, sample_rate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, static_cast<std::uint32_t>(data_bytes_));
    std::uint64_t position = 0;
    APIRET rc = seek_file(file_, 0, SeekFrom::begin, position);
    return rc != NO_ERROR ? rc : write_file(file_, h, sizeof h);
  }

  FileHandle file_;
  std::uint64_t data_bytes_ = 0;
  std::vector<std::int16_t> samples_;
};

// The PC speaker's input device: a tone event, a real wait, a stop event.
class PcSpeaker : public Backend {
 public:
  explicit PcSpeaker(int device) : device_(device) {}
  ~PcSpeaker() override {
    // Stops a tone that may still be sounding, for example after a failed stop in beep, while the
    // device is still open.
    tone(0);
    ::close(device_);
  }
  // Tries event0 to event31 and returns the first device that can play tones, or -1. Devices that
  // cannot be opened for writing are skipped. The caller owns the descriptor.
  static int find_device() {
    for (int n = 0; n < 32; ++n) {
      const std::string path = "/dev/input/event" + std::to_string(n);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      unsigned long sounds = 0;
      // The ioctl fills a bit mask of the sound events the device supports; the SND_TONE bit must
      // be set.
      if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof sounds), &sounds) >= 0 && (sounds & (1ul << SND_TONE))) return fd;
      ::close(fd);
    }
    return -1;
  }
  APIRET beep(std::uint32_t hertz, std::uint64_t milliseconds) override {
    if (!audible(hertz)) return sleep(milliseconds);
    if (!tone(static_cast<int>(hertz))) return from_errno(errno);
    wait_really(milliseconds);
    // A failed stop is reported even though the beep was heard, because the tone may still be on.
    return tone(0) ? NO_ERROR : from_errno(errno);
  }
  APIRET sleep(std::uint64_t milliseconds) override {
    wait_really(milliseconds);
    return NO_ERROR;
  }

 private:
  bool tone(int hertz) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    // The value is the frequency in hertz; 0 turns the tone off.
    event.value = hertz;
    return ::write(device_, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
  }
  int device_;
};

#if ZVX_HAVE_ALSA
// The sound card: the samples of the virtual clock are played as they are
// rendered; the card's clock does the waiting.
class AlsaSpeaker : public Backend {
 public:
  static std::unique_ptr<AlsaSpeaker> open() {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    // One channel, resampling allowed (1), and a latency of 50000 microseconds, that is 50 ms.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sample_rate, 1, 50000) < 0) {
      snd_pcm_close(pcm);
      return nullptr;
    }
    return std::unique_ptr<AlsaSpeaker>(new AlsaSpeaker(pcm));
  }
  ~AlsaSpeaker() override {
    // Draining plays what is still buffered; closing at once could cut off the end of the last
    // tone.
    snd_pcm_drain(pcm_);
    snd_pcm_close(pcm_);
  }
  APIRET beep(std::uint32_t hertz, std::uint64_t milliseconds) override {
    return play(audible(hertz) ? hertz : 0, milliseconds);
  }
  APIRET sleep(std::uint64_t milliseconds) override { return play(0, milliseconds); }

 private:
  explicit AlsaSpeaker(snd_pcm_t* pcm) : pcm_(pcm) {}
  APIRET play(std::uint32_t hertz, std::uint64_t milliseconds) {
    const std::uint64_t count = milliseconds * (sample_rate / 1000);
    for (std::uint64_t done = 0; done < count;) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, 4800));
      render(samples_, hertz, done, chunk);
      // Blocks until the card has taken the samples, so play returns once the last ones are
      // buffered, which can be shortly before they are heard.
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples_.data(), chunk);
      // A pause between calls lets the buffer run dry, and the next write then reports an
      // underrun. Recovery returns 0 on success, so `done` stays put and the same chunk is
      // rendered and written again.
      if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (n < 0) return ERROR_WRITE_FAULT;
      done += static_cast<std::uint64_t>(n);
    }
    return NO_ERROR;
  }
  snd_pcm_t* pcm_;
  std::vector<std::int16_t> samples_;
};
#endif

// Holds the outcome of the last choice, failures included. When `result` is NO_ERROR, `backend` is
// set; the beep and sleep functions rely on that and use it without a check.
struct Speaker {
  bool opened = false;
  std::string setting;  // the ZVX_SPEAKER value the backend was chosen for
  APIRET result = NO_ERROR;
  std::string what;
  std::unique_ptr<Backend> backend;
};

APIRET open_file_backend(const std::string& path, bool wav, std::unique_ptr<Backend>& out) {
  // A WAV file starts afresh, while a log keeps its earlier lines and continues at the end.
  OpenRequest request{.access = Access::write, .create_if_missing = true, .truncate = wav};
  FileHandle file = no_handle;
  if (APIRET rc = open_file(path.c_str(), request, file); rc != NO_ERROR) return rc;
  if (!wav) {
    std::uint64_t end = 0;
    seek_file(file, 0, SeekFrom::end, end);
    out = std::make_unique<LogSpeaker>(file);
    return NO_ERROR;
  }
  auto backend = std::make_unique<WavSpeaker>(file);
  // The backend already owns the handle, so this return also closes the file.
  if (APIRET rc = backend->start(); rc != NO_ERROR) return rc;
  out = std::move(backend);
  return NO_ERROR;
}

void choose_backend(Speaker& s, std::string_view choice) {
  // The old backend goes first, so its file or device is closed before the new one is opened,
  // which matters when both use the same one.
  s.backend.reset();
  s.result = NO_ERROR;
  s.what = std::string(choice);
  if (choice.starts_with("wav:") || choice.starts_with("log:")) {
    // Both prefixes are four characters long, so "wav:out.wav" leaves "out.wav".
    s.what = std::string(choice.substr(4));
    s.result = open_file_backend(s.what, choice.starts_with("wav:"), s.backend);
    return;
  }
  if (choice == "pcspkr") {
    const int device = PcSpeaker::find_device();
    if (device < 0) {
      s.result = ERROR_NOT_READY;
      return;
    }
    s.backend = std::make_unique<PcSpeaker>(device);
    return;
  }
#if ZVX_HAVE_ALSA
  if (choice == "alsa" || choice.empty()) {
    s.backend = AlsaSpeaker::open();
    // With no setting, a missing sound card falls back to silence; an explicit "alsa" reports
    // ERROR_NOT_READY instead.
    if (!s.backend && choice.empty()) s.backend = std::make_unique<NullSpeaker>();
    if (!s.backend) s.result = ERROR_NOT_READY;
    return;
  }
#else
  if (choice == "alsa") {
    s.result = ERROR_NOT_SUPPORTED;
    return;
  }
#endif
  if (choice == "null" || choice.empty()) {
    s.backend = std::make_unique<NullSpeaker>();
    return;
  }
  s.result = ERROR_INVALID_PARAMETER;
}

// The speaker for the current setting, opened on first use and again when
// the setting changes. The caller holds the lock.
Speaker& current_speaker() {
  static Speaker instance;
  const char* variable = std::getenv("ZVX_SPEAKER");
  const std::string_view choice = variable ? variable : "";
  // `opened` is needed because an unset variable reads as "", which equals the initial `setting`.
  // A failed choice is remembered as well, so it is not tried again until the variable changes.
  if (!instance.opened || instance.setting != choice) {
    instance.opened = true;
    instance.setting = std::string(choice);
    choose_backend(instance, choice);
  }
  return instance;
}

std::mutex& speaker_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// Opens the backend without making a sound, so a caller can learn early whether it works. `what`
// is filled on failure too: the path for wav: and log:, otherwise the setting itself.
APIRET open_speaker(std::string& what) {
  std::lock_guard hold(speaker_lock());
  Speaker& s = current_speaker();
  what = s.what;
  return s.result;
}

// The lock is held until the backend returns, so beeps and sleeps from several threads follow one
// another instead of overlapping.
APIRET speaker_beep(std::uint32_t hertz, std::uint64_t milliseconds) {
  std::lock_guard hold(speaker_lock());
  Speaker& s = current_speaker();
  return s.result != NO_ERROR ? s.result : s.backend->beep(hertz, milliseconds);
}

// Goes through the backend rather than just waiting, so that pauses also appear in the log or as
// silence in the WAV file.
APIRET speaker_sleep(std::uint64_t milliseconds) {
  std::lock_guard hold(speaker_lock());
  Speaker& s = current_speaker();
  return s.result != NO_ERROR ? s.result : s.backend->sleep(milliseconds);
}

}  // namespace zvx::os
