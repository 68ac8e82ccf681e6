#pragma once
// A recording stream from one sound-server source. It connects corked, so
// building fails early (source gone, format refused) and `play` only
// uncorks. Samples arrive in fragments of about 20 ms on the connection's
// loop thread. The stream stays on its source (it is not moved to another
// when the source goes away) and reports the loss once through the error
// callback, as it does when the server goes away.

#include <memory>
#include <string>

#include "platform/audio_input.h"
#include "platform/linux/pulse_connection.h"

namespace talvero::platform::linux_audio {

util::Result<std::unique_ptr<AudioStream>> open_record_stream(std::shared_ptr<PulseConnection> connection,
                                                              const std::string& source_name,
                                                              const InputConfig& config, InputDataCallback on_data,
                                                              InputErrorCallback on_error, AnswerDeadline deadline);

}  // namespace talvero::platform::linux_audio
