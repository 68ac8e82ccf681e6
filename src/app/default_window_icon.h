#pragma once
// The default window icon, drawn from the project's logo at build time by
// scripts/draw_icon.mjs: 476 x 476 straight RGBA. Windows and the tray show it.

#include "framework/rgba_image.h"

namespace talvero::app {

const framework::RgbaImage& default_window_icon();

}  // namespace talvero::app
