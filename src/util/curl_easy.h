#pragma once
// One libcurl easy handle with the transfer rules every request of this
// application shares: libcurl initialised once for the process, no signals,
// http and https only, TLS certificate and host verification on, redirects
// followed (at most 10; to https only, or also to http when the URL itself is
// http). Callers add what their transfer needs and run it with perform().

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace talvero::util {

// The scheme of a URL that can be sent ("http" or "https"), or none when the
// URL does not parse, has no host, or uses another scheme.
std::optional<std::string> sendable_scheme(const std::string& url);

class CurlEasy {
 public:
  // A handle set up for `url`; none when libcurl cannot make one.
  static std::optional<CurlEasy> open(const std::string& url);

  CURL* get() const { return handle_.get(); }

  CURLcode perform() { return curl_easy_perform(handle_.get()); }

  // The status of the last answer head (0 before one arrived).
  long response_code() const { return info_long(CURLINFO_RESPONSE_CODE); }
  long redirect_count() const { return info_long(CURLINFO_REDIRECT_COUNT); }
  // The URL that answered last, or `fallback` when libcurl has none.
  std::string effective_url(const std::string& fallback) const;

 private:
  struct Cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };

  explicit CurlEasy(CURL* handle) : handle_(handle) {}
  long info_long(CURLINFO info) const;

  std::unique_ptr<CURL, Cleanup> handle_;
};

}  // namespace talvero::util
