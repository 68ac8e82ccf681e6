#pragma once
// What the desktop benchmarks start the application with: a scratch home with
// a store that is signed in, past onboarding, on remote transcription, launched
// at login (the default), with 300 dictionary entries and `history_items`
// history items.

#include <filesystem>

#include "util/json.h"

namespace talvero::bench {

util::Json bench_store(int history_items);

// `items` dictation history items, one a minute from 2026-01-01.
util::Json bench_history(int items);

// A new folder under /tmp holding the store at the application's place.
std::filesystem::path make_bench_home(int history_items);

// HOME and the XDG folders pointed into `home`, the backend at a closed port.
void use_bench_home(const std::filesystem::path& home);

}  // namespace talvero::bench
