/*
 * Turns one feeder segment into mono float samples, either by computing a signal or by reading a
 * WAV file held in memory as a whole. WAV chunks are located first and decoded afterwards, then
 * channels are averaged and the rate is converted if it differs. Nothing is kept between calls, so
 * equal input gives equal samples.
 */
#include "platform/fake/fake_audio_feeder.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>

namespace talvero::platform::fake {

namespace {

// Little-endian, built from the highest byte down: 80 BB 00 00 gives 0xBB80 = 48000. The caller
// must make sure that four bytes exist at `at`. The unsigned cast keeps bytes above 0x7F from
// being sign-extended.
std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

std::uint16_t read_u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

util::Result<std::vector<float>> read_wav_mono(const std::filesystem::path& path, std::uint32_t sample_rate) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return util::fail("cannot open " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return util::fail("not a WAV file: " + path.string());

  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t data_at = 0, data_size = 0;
  // Each chunk is a 4-byte id, a 4-byte size and the body. Unknown chunks are stepped over, and
  // the walk ends when no full header is left.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    std::size_t size = read_u32(bytes, at + 4);
    std::size_t body = at + 8;
    // A size that runs past the end of the file is cut to the bytes present, so later reads stay
    // inside the buffer.
    size = std::min(size, bytes.size() - body);
    if (id == "fmt " && size >= 16) {
      format = read_u16(bytes, body);
      channels = read_u16(bytes, body + 2);
      rate = read_u32(bytes, body + 4);
      bits = read_u16(bytes, body + 14);
    } else if (id == "data") {
      data_at = body;
      data_size = size;
      // Streamed WAV files (espeak-ng writing to a pipe) leave the size open.
      if (data_size == 0 || data_size == 0xFFFFFFFFu) data_size = bytes.size() - body;
    }
    // Chunk bodies are padded to an even length: a size of 5 advances by 6.
    at = body + size + (size & 1);
  }
  bool pcm16 = format == 1 && bits == 16;
  bool float32 = format == 3 && bits == 32;
  // A found data chunk starts at byte 20 or later, so 0 means there was none. Past this check
  // width and channel count are nonzero, which the divisions below need.
  if (!(pcm16 || float32) || channels == 0 || rate == 0 || data_at == 0)
    return util::fail("unsupported WAV format: " + path.string());

  std::size_t width = bits / 8;
  // Rounds down, so an incomplete last frame is dropped: 10 bytes of 16-bit stereo give 2 frames.
  std::size_t frames = data_size / (width * channels);
  std::vector<float> mono(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) {
      std::size_t at = data_at + (f * channels + c) * width;
      if (pcm16) {
        // The cast to a signed type restores negative values; dividing by 32768 maps them to -1.0
        // up to just below 1.0.
        sum += static_cast<float>(static_cast<std::int16_t>(read_u16(bytes, at))) / 32768.0f;
      } else {
        std::uint32_t raw = read_u32(bytes, at);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        sum += value;
      }
    }
    mono[f] = sum / static_cast<float>(channels);
  }
  // Returning early for empty audio also keeps `frames - 1` below from wrapping around.
  if (rate == sample_rate || mono.empty()) return mono;
  // From 48000 to 16000 Hz, 480 frames become 160 and output i takes source frame 3 * i. The
  // minimum below holds the index inside the source.
  std::size_t out_frames = static_cast<std::size_t>(static_cast<double>(frames) * sample_rate / rate);
  std::vector<float> resampled(out_frames);
  for (std::size_t i = 0; i < out_frames; ++i)
    resampled[i] = mono[std::min(frames - 1, static_cast<std::size_t>(static_cast<double>(i) * rate / sample_rate))];
  return resampled;
}

util::Result<std::vector<float>> render_segment(const FeederSegment& segment, std::uint32_t sample_rate) {
  const Generator& g = segment.generator;
  // Given samples pass through without rate conversion, so they must already be at the stream's
  // rate.
  if (g.kind == GeneratorKind::Samples) return g.samples;
  if (g.kind == GeneratorKind::Wav) return read_wav_mono(g.wav, sample_rate);

  // 10 ms at 48000 Hz gives 480 samples; a negative duration counts as zero.
  std::size_t count = static_cast<std::size_t>(std::max(segment.duration_ms, 0)) * sample_rate / 1000;
  std::vector<float> out(count, 0.0f);
  // Seeded anew on each call, so a looped noise segment repeats the same samples.
  std::mt19937 random(g.seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (std::size_t i = 0; i < count; ++i) {
    switch (g.kind) {
      case GeneratorKind::Constant: out[i] = g.amplitude; break;
      case GeneratorKind::Sine:
        out[i] = g.amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * g.frequency *
                                                           static_cast<double>(i) / sample_rate));
        break;
      case GeneratorKind::Noise: out[i] = g.amplitude * uniform(random); break;
      // Silence keeps the zeros the buffer was created with.
      default: break;
    }
  }
  return out;
}

}  // namespace talvero::platform::fake
