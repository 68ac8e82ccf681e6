#pragma once
// One finished recording, as the stop answers it and the pipeline gets it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvero::managers {

struct CapturedAudio {
  std::vector<float> samples;  // mono, -1..1, in capture order
  std::optional<std::string> microphone_name;
  std::uint32_t sample_rate = 48000;
};

}  // namespace talvero::managers
