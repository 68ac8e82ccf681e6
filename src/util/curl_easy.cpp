/*
 * Checks URLs with libcurl's own parser and builds transfer handles that carry the common options.
 * `open` initialises the library once, gives the new handle an owner, then lets the checked scheme
 * of the URL decide which redirects are allowed. The getters read a transfer's results from that
 * same handle.
 */
#include "util/curl_easy.h"

#include <mutex>

namespace talvero::util {

namespace {

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlText {
  void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlText>;

// curl_global_init is not thread-safe and must run before the first handle.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<std::string> sendable_scheme(const std::string& url) {
  std::unique_ptr<CURLU, UrlCleanup> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* raw_host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &raw_host, 0) != CURLUE_OK) return std::nullopt;
  // libcurl allocates the text it hands out here, so an owner takes it at once and frees it on
  // every return path.
  CurlString host(raw_host);
  if (!host || *host == '\0') return std::nullopt;
  char* raw_scheme = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &raw_scheme, 0) != CURLUE_OK) return std::nullopt;
  CurlString scheme(raw_scheme);
  std::string text = scheme ? scheme.get() : "";
  if (text != "http" && text != "https") return std::nullopt;
  return text;
}

std::optional<CurlEasy> CurlEasy::open(const std::string& url) {
  init_curl_once();
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return std::nullopt;
  CurlEasy easy(handle);
  // A URL that cannot be sent still gets a handle: libcurl then reports it
  // as the transfer's own error.
  const bool plain_http = sendable_scheme(url) == "http";
  // libcurl copies string options, so `url` need not outlive this call.
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // A transfer that starts on https may not be redirected to http. An unsendable URL gets https
  // only too, as an empty optional never equals "http".
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, plain_http ? "http,https" : "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  return easy;
}

std::string CurlEasy::effective_url(const std::string& fallback) const {
  char* url = nullptr;
  // This text belongs to the handle: it is copied into the result and not freed here.
  if (curl_easy_getinfo(handle_.get(), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) return url;
  return fallback;
}

long CurlEasy::info_long(CURLINFO info) const {
  long value = 0;
  curl_easy_getinfo(handle_.get(), info, &value);
  return value;
}

}  // namespace talvero::util
