/*
 * Maps sample formats to their names and byte widths, and builds the error texts of the audio
 * layer. The functions share no state, so any thread may call them in any order.
 */
#include "platform/audio_input.h"

namespace talvero::platform {

// The returned views point at string literals, so they stay valid for the whole run.
std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "I8";
    case SampleFormat::I16: return "I16";
    case SampleFormat::I24: return "I24";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U8: return "U8";
    case SampleFormat::U16: return "U16";
    case SampleFormat::U32: return "U32";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F32: return "F32";
    case SampleFormat::F64: return "F64";
  }
  return "unknown";
}

// Multiplied by a sample count this gives a buffer's byte size: 480 I24 samples take 480 * 3 =
// 1440 bytes.
std::size_t sample_format_size(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8:
    case SampleFormat::U8: return 1;
    case SampleFormat::I16:
    case SampleFormat::U16: return 2;
    case SampleFormat::I24: return 3;
    case SampleFormat::I32:
    case SampleFormat::U32:
    case SampleFormat::F32: return 4;
    case SampleFormat::I64:
    case SampleFormat::U64:
    case SampleFormat::F64: return 8;
  }
  // Reached only by a value outside the enumerators, since the switch covers each of them.
  return 4;
}

namespace audio_error {

std::string device_not_available() {
  return "The requested device is no longer available. For example, it has been unplugged.";
}
std::string stream_type_not_supported() {
  return "The requested stream type is not supported by the device.";
}
std::string stream_config_not_supported() {
  return "The requested stream configuration is not supported by the device.";
}
std::string invalid_argument() {
  return "The requested device does not support this capability (invalid argument)";
}
std::string device_gone_at_play() { return "the device associated with the stream is no longer available"; }
// The description is copied into a string first because a view cannot be appended with + here. An
// empty description leaves just the prefix.
std::string backend_specific(std::string_view description) {
  return "A backend-specific error has occurred: " + std::string(description);
}

}  // namespace audio_error

}  // namespace talvero::platform
