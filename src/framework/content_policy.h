#pragma once
// The Content-Security-Policy of our pages: they load scripts, styles, fonts
// and images from our own scheme only (images also as data: addresses), so an
// address that a page shows, such as an image in an assistant answer, is
// never fetched from elsewhere. Sounds play from blob: addresses because media
// elements cannot load from a custom scheme. Inline styles stay allowed: the
// page's own <style> and the toast library's injected sheet; they can fetch
// nothing, since img-src and font-src hold for them too. The bridge is a
// script-message handler, which no policy governs.

#include <string_view>

namespace talvero::framework {

inline constexpr std::string_view kOwnPagesOnlyPolicy =
    "default-src 'none'; script-src talvero:; style-src talvero: 'unsafe-inline'; img-src talvero: data:; "
    "font-src talvero:; media-src blob:; connect-src talvero:; base-uri 'none'; form-action 'none'";

}  // namespace talvero::framework
