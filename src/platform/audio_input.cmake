# Audio input: the layer's interface (with its shared texts), the sound-server
# (libpulse) and ALSA (PortAudio) implementations used by the application, and
# the scriptable fake used by tests.
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

add_library(talvero_audio_input_api STATIC ${CMAKE_CURRENT_LIST_DIR}/audio_input.cpp)
target_include_directories(talvero_audio_input_api PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_audio_input_api PUBLIC talvero_util)
talvero_warnings(talvero_audio_input_api)

add_library(talvero_audio_input STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linux/portaudio_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/alsa_device_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/pulse_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/pulse_record_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/pulse_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/pulse_or_alsa_host.cpp
)
# libpulse's headers are part of the hosts' interface.
target_link_libraries(talvero_audio_input PUBLIC talvero_audio_input_api PkgConfig::LIBPULSE
                      PRIVATE PkgConfig::PORTAUDIO PkgConfig::ALSA ${CMAKE_DL_LIBS})
talvero_warnings(talvero_audio_input)

add_library(talvero_fake_audio_input STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fake/fake_audio_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake/fake_audio_feeder.cpp
)
target_link_libraries(talvero_fake_audio_input PUBLIC talvero_audio_input_api Threads::Threads)
talvero_warnings(talvero_fake_audio_input)
