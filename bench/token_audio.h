#pragma once
// The synthetic models' audio code, shared by the speech benchmarks: token id
// k is 0.1 s at amplitude k/100, then 0.1 s of silence.

#include <string>
#include <vector>

namespace talvero::bench {

struct TokenClip {
  std::vector<float> samples;  // 16 kHz mono
  std::string expected;        // what the models are built to decode it as
};

// 6 s of speech-like blocks: ids 1 to 6 five times. The models' vocabulary
// reads them as "hello", "world", ",", "again", an empty token and "six".
inline TokenClip six_second_clip() {
  TokenClip clip;
  for (int i = 0; i < 30; ++i) {
    const int id = 1 + i % 6;
    clip.samples.insert(clip.samples.end(), 1600, static_cast<float>(id) / 100.0f);
    clip.samples.insert(clip.samples.end(), 1600, 0.0f);
  }
  for (int i = 0; i < 5; ++i) clip.expected += i == 0 ? "hello world, again six" : " hello world, again six";
  return clip;
}

}  // namespace talvero::bench
