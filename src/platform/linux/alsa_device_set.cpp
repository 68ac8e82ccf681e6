/*
 * Joins the text of two kernel files into one string, so two results can be compared for a change.
 */
#include "platform/linux/alsa_device_set.h"

#include <fstream>
#include <initializer_list>
#include <iterator>

namespace talvero::platform::linux_audio {

std::string alsa_device_set() {
  std::string set;
  for (const char* path : {"/proc/asound/cards", "/proc/asound/pcm"}) {
    std::ifstream file(path, std::ios::binary);
    // A file that did not open adds no characters, only its separator.
    set.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    set.push_back('\0');  // keeps the two files apart
  }
  return set;
}

}  // namespace talvero::platform::linux_audio
