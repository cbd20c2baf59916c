#include "runtime/sound/sound_mixer.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace rt {

namespace {

// About a third of a second at 48 kHz: enough for the decoder to sleep
// between passes and for a slow frame, small enough for 64 voices.
constexpr std::uint64_t kRingFrames = 16384;
constexpr std::uint64_t kRingMask = kRingFrames - 1;
static_assert((kRingFrames & kRingMask) == 0, "the ring indexes by mask");
// Decoded by play itself, so a sound starts in the next callback.
constexpr std::uint64_t kFirstFrames = 4096;
// What the decoder decodes of one voice while it holds the decoding lock.
constexpr std::uint64_t kDecodePiece = 4096;
// Files outside these rates are refused: a rate far from the output's
// would make the resampling read thousands of frames per frame.
constexpr long kMinRate = 1000;
constexpr long kMaxRate = 192000;

// What an open may read to find the three headers (a cover picture in the
// comments takes a few MB): a file without them within this is refused.
constexpr std::size_t kOpenBytes = std::size_t{16} << 20;

// The Ogg bytes of a stream as libvorbisfile reads them, up to `limit`.
struct MemoryFile {
  const std::string* bytes = nullptr;
  std::size_t position = 0;
  std::size_t limit = 0;
};

std::size_t memory_read(void* out, std::size_t size, std::size_t count, void* source) {
  auto& file = *static_cast<MemoryFile*>(source);
  if (size == 0 || file.position >= file.limit) return 0;
  const std::size_t left = file.limit - file.position;
  const std::size_t items = std::min(count, left / size);
  std::memcpy(out, file.bytes->data() + file.position, items * size);
  file.position += items * size;
  return items;
}

long memory_tell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->position); }

// Read as a stream, front to back: a seekable open would look for the last
// page from the end, which behind megabytes of padding takes minutes, and
// it would do so at every play. A loop opens the stream again instead of
// seeking.
constexpr ov_callbacks kMemoryCallbacks{memory_read, nullptr, nullptr, memory_tell};

// Opens `source` from its start, reading at most kOpenBytes for the headers.
bool open_from_start(MemoryFile& source, OggVorbis_File& file) {
  source.position = 0;
  source.limit = std::min(source.bytes->size(), kOpenBytes);
  const bool opened = ov_open_callbacks(&source, &file, nullptr, 0, kMemoryCallbacks) == 0;
  source.limit = source.bytes->size();
  return opened;
}

// Where the last whole Ogg page ends: what follows (padding, a cut page,
// anything else) plays no part, so the stream keeps none of it. Pages are
// walked front to back; bytes between pages are passed over to the next
// capture pattern, as the Ogg reader does.
std::size_t end_of_last_page(std::string_view bytes) {
  constexpr std::size_t kHeader = 27;
  std::size_t at = bytes.find("OggS");
  std::size_t end = 0;
  while (at != std::string_view::npos && at + kHeader <= bytes.size()) {
    const auto segments = static_cast<unsigned char>(bytes[at + 26]);
    std::size_t length = kHeader + segments;
    if (bytes[at + 4] == 0 && at + length <= bytes.size()) {
      for (std::size_t i = 0; i < segments; ++i) length += static_cast<unsigned char>(bytes[at + kHeader + i]);
      if (at + length <= bytes.size()) {
        end = at + length;
        at = bytes.find("OggS", end);
        continue;
      }
    }
    at = bytes.find("OggS", at + 1);
  }
  return end;
}

// The channel heard on the right: Vorbis orders 3, 5, 6, 7 and 8 channels
// left, centre, right ...; 2 and 4 left, right ...; mono is both.
int right_channel(int channels) {
  if (channels == 1) return 0;
  if (channels == 2 || channels == 4) return 1;
  return 2;
}

}  // namespace

struct SoundMixer::Stream {
  std::string bytes;
  long rate = 0;
};

struct SoundMixer::Voice {
  SoundId sound = 0;
  SoundStreamId stream_id = 0;
  double priority = 0;
  bool loop = false;
  std::shared_ptr<const Stream> stream;
  MemoryFile source;
  OggVorbis_File file{};
  bool file_open = false;

  // The decoder's side of the ring.
  bool frames_since_rewind = false;
  std::atomic<bool> decoded_all{false};
  std::unique_ptr<float[]> ring{new float[kRingFrames * kChannels]};
  std::atomic<std::uint64_t> written{0};
  std::atomic<std::uint64_t> taken{0};

  // The mixing's side: the two source frames around the play position.
  float before[kChannels]{};
  float after[kChannels]{};
  double phase = 2;  // the first two source frames are read before the first output
  bool source_done = false;
  std::atomic<bool> finished{false};

  // Controls, under voices_lock_.
  double gain = 1;
  double target_gain = 1;
  double gain_step = 0;  // per output frame while fading
  double pitch = 1;
  double step = 1;  // source frames per output frame

  ~Voice() {
    if (file_open) ov_clear(&file);
  }

  void set_pitch(double value) {
    pitch = std::isnan(value) ? 1 : std::clamp(value, kMinPitch, kMaxPitch);
    step = pitch * static_cast<double>(stream->rate) / kOutputRate;
  }

  // Decodes up to `limit` frames into the ring (fewer when it is full).
  std::uint64_t decode(std::uint64_t limit) {
    if (decoded_all.load(std::memory_order_relaxed)) return 0;
    const std::uint64_t start = written.load(std::memory_order_relaxed);
    const std::uint64_t room = kRingFrames - (start - taken.load(std::memory_order_acquire));
    const std::uint64_t budget = std::min(room, limit);
    std::uint64_t done = 0;
    int holes = 0;
    while (done < budget) {
      float** pcm = nullptr;
      int link = -1;
      const long got = ov_read_float(&file, &pcm, static_cast<int>(std::min<std::uint64_t>(budget - done, 4096)), &link);
      if (got == OV_HOLE && ++holes < 64) continue;
      if (got == 0 && loop && frames_since_rewind) {
        ov_clear(&file);
        file_open = open_from_start(source, file);
        if (!file_open) {
          decoded_all.store(true, std::memory_order_release);
          break;
        }
        frames_since_rewind = false;
        continue;
      }
      const vorbis_info* info = got > 0 ? ov_info(&file, link) : nullptr;
      if (!info || info->channels <= 0) {
        decoded_all.store(true, std::memory_order_release);
        break;
      }
      const float* left = pcm[0];
      const float* right = pcm[right_channel(info->channels)];
      for (long i = 0; i < got; ++i) {
        float* frame = &ring[((start + done + static_cast<std::uint64_t>(i)) & kRingMask) * kChannels];
        frame[0] = left[i];
        frame[1] = right[i];
      }
      done += static_cast<std::uint64_t>(got);
      frames_since_rewind = true;
      written.store(start + done, std::memory_order_release);
    }
    return done;
  }

  bool take(float* frame) {
    const std::uint64_t at = taken.load(std::memory_order_relaxed);
    if (at == written.load(std::memory_order_acquire)) return false;
    const float* stored = &ring[(at & kRingMask) * kChannels];
    frame[0] = stored[0];
    frame[1] = stored[1];
    taken.store(at + 1, std::memory_order_release);
    return true;
  }

  // Adds this sound's next frames to `out`; an empty ring before the end
  // (the decoder fell behind) leaves the rest of the buffer silent.
  void mix_into(float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
      while (phase >= 1) {
        // Read before the ring: frames written before the decoder says
        // it is done are then surely seen.
        const bool all_decoded = decoded_all.load(std::memory_order_acquire);
        float next[kChannels] = {0, 0};
        if (!take(next)) {
          if (!all_decoded) return;
          if (source_done) {
            finished.store(true, std::memory_order_release);
            return;
          }
          source_done = true;  // one frame of silence to slide into
        }
        std::copy(after, after + kChannels, before);
        std::copy(next, next + kChannels, after);
        phase -= 1;
      }
      const auto at = static_cast<float>(phase);
      const auto level = static_cast<float>(gain);
      for (int c = 0; c < kChannels; ++c) out[i * kChannels + c] += (before[c] + (after[c] - before[c]) * at) * level;
      phase += step;
      if (gain_step != 0) {
        gain += gain_step;
        if ((gain_step > 0 && gain >= target_gain) || (gain_step < 0 && gain <= target_gain)) {
          gain = target_gain;
          gain_step = 0;
        }
      }
    }
  }
};

SoundMixer::SoundMixer() = default;
SoundMixer::~SoundMixer() = default;

std::optional<SoundStreamId> SoundMixer::add_stream(std::string bytes) {
  auto stream = std::make_shared<Stream>();
  stream->bytes = std::move(bytes);
  stream->bytes.resize(end_of_last_page(stream->bytes));
  stream->bytes.shrink_to_fit();
  MemoryFile source{&stream->bytes};
  OggVorbis_File file{};
  if (!open_from_start(source, file)) return std::nullopt;
  const vorbis_info* info = ov_info(&file, -1);
  const bool usable = info && info->channels > 0 && info->rate >= kMinRate && info->rate <= kMaxRate;
  if (usable) stream->rate = info->rate;
  ov_clear(&file);
  if (!usable) return std::nullopt;
  const SoundStreamId id = next_stream_++;
  streams_.emplace(id, std::move(stream));
  return id;
}

bool SoundMixer::remove_stream(SoundStreamId stream) {
  if (streams_.erase(stream) == 0) return false;
  remove_voices_if([](const Voice& v, std::int64_t id) { return v.stream_id == id; }, stream);
  return true;
}

bool SoundMixer::has_stream(SoundStreamId stream) const { return streams_.count(stream) != 0; }

std::size_t SoundMixer::stream_bytes(SoundStreamId stream) const {
  const auto found = streams_.find(stream);
  return found == streams_.end() ? 0 : found->second->bytes.size();
}

std::optional<SoundId> SoundMixer::play(SoundStreamId stream, double priority, bool loop) {
  const auto found = streams_.find(stream);
  if (found == streams_.end()) return std::nullopt;
  auto voice = std::make_unique<Voice>();
  voice->stream_id = stream;
  voice->priority = priority;
  voice->loop = loop;
  voice->stream = found->second;
  voice->source = MemoryFile{&voice->stream->bytes};
  if (!open_from_start(voice->source, voice->file)) return std::nullopt;
  voice->file_open = true;
  voice->set_pitch(1);
  voice->decode(kFirstFrames);

  std::vector<std::unique_ptr<Voice>> freed;  // after the locks
  const std::scoped_lock lock(decoding_, voices_lock_);
  for (auto& v : voices_)
    if (v->finished.load(std::memory_order_acquire)) freed.push_back(std::move(v));
  std::erase(voices_, nullptr);
  if (voices_.size() >= static_cast<std::size_t>(kMaxVoices)) {
    const auto lowest = std::min_element(voices_.begin(), voices_.end(),
                                         [](const auto& a, const auto& b) { return a->priority < b->priority; });
    if ((*lowest)->priority > priority) return std::nullopt;
    freed.push_back(std::move(*lowest));
    voices_.erase(lowest);
  }
  voice->sound = next_sound_++;
  voices_.push_back(std::move(voice));
  return voices_.back()->sound;
}

SoundMixer::Voice* SoundMixer::find_voice(SoundId sound) const {
  for (const auto& voice : voices_)
    if (voice->sound == sound && !voice->finished.load(std::memory_order_acquire)) return voice.get();
  return nullptr;
}

void SoundMixer::set_gain(SoundId sound, double gain, double milliseconds) {
  const std::scoped_lock lock(voices_lock_);
  Voice* voice = find_voice(sound);
  if (!voice) return;
  voice->target_gain = std::isnan(gain) ? 0 : std::clamp(gain, 0.0, 1.0);
  const double frames = milliseconds * kOutputRate / 1000;
  voice->gain_step = frames >= 1 ? (voice->target_gain - voice->gain) / frames : 0;
  if (voice->gain_step == 0) voice->gain = voice->target_gain;
}

void SoundMixer::set_pitch(SoundId sound, double pitch) {
  const std::scoped_lock lock(voices_lock_);
  if (Voice* voice = find_voice(sound)) voice->set_pitch(pitch);
}

void SoundMixer::stop(SoundId sound) {
  remove_voices_if([](const Voice& v, std::int64_t id) { return v.sound == id; }, sound);
}

void SoundMixer::stop_all() {
  remove_voices_if([](const Voice&, std::int64_t) { return true; }, 0);
}

void SoundMixer::remove_voices_if(bool (*test)(const Voice&, std::int64_t), std::int64_t key) {
  std::vector<std::unique_ptr<Voice>> removed;  // freed after the locks
  {
    const std::scoped_lock lock(decoding_, voices_lock_);
    for (auto& voice : voices_)
      if (test(*voice, key)) removed.push_back(std::move(voice));
    std::erase(voices_, nullptr);
  }
}

std::optional<SoundState> SoundMixer::state(SoundId sound) const {
  const std::scoped_lock lock(voices_lock_);
  const Voice* voice = find_voice(sound);
  if (!voice) return std::nullopt;
  return SoundState{voice->gain, voice->target_gain, voice->pitch};
}

std::size_t SoundMixer::playing_count() const {
  const std::scoped_lock lock(voices_lock_);
  return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(), [](const auto& v) {
    return !v->finished.load(std::memory_order_acquire);
  }));
}

bool SoundMixer::decode_ahead() {
  bool worked = false;
  // One voice a time under the lock, so that starting or stopping a sound
  // never waits for more than one piece of decoding. A voice added or
  // removed meanwhile shifts the others: one may be skipped or filled twice
  // in this pass, which the next one evens out.
  for (std::size_t i = 0;; ++i) {
    const std::scoped_lock lock(decoding_);
    if (i >= voices_.size()) break;
    worked = voices_[i]->decode(kDecodePiece) > 0 || worked;
  }
  std::vector<std::unique_ptr<Voice>> ended;  // freed after the locks
  {
    const std::scoped_lock lock(decoding_, voices_lock_);
    for (auto& voice : voices_)
      if (voice->finished.load(std::memory_order_acquire)) ended.push_back(std::move(voice));
    std::erase(voices_, nullptr);
  }
  return worked || !ended.empty();
}

void SoundMixer::mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + static_cast<std::size_t>(frames) * kChannels, 0.0f);
  const std::scoped_lock lock(voices_lock_);
  for (const auto& voice : voices_)
    if (!voice->finished.load(std::memory_order_relaxed)) voice->mix_into(out, frames);
  // A damaged file may decode to anything; the device gets only samples.
  for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * kChannels; ++i)
    out[i] = std::isnan(out[i]) ? 0.0f : std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace rt
