// Any answer of the backend: the first two bytes pick the status and the
// charset, the rest is the body. Reading it gives JSON for a success and a
// "Backend returned" text otherwise, never anything that is not UTF-8.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "backend/backend_json.h"
#include "fuzz_check.h"
#include "util/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr const char* kContentTypes[] = {
      nullptr, "application/json", "application/json; charset=ISO-8859-1", "text/plain; charset=\"latin1\"",
      "text/html; charset=utf-16",
  };
  talvero::backend::HttpResponse response;
  response.status = 100 + data[0] * 2;  // 100 to 610
  if (const char* type = kContentTypes[data[1] % std::size(kContentTypes)]) {
    response.headers.push_back({"Content-Type", type});
  }
  response.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);

  FUZZ_CHECK(talvero::util::is_valid_utf8(talvero::backend::decode_body_text(response)), "the body text is UTF-8");
  auto read = talvero::backend::read_backend_json(response);
  if (response.status >= 200 && response.status <= 299) return 0;
  FUZZ_CHECK(!read.ok(), "a failing status is an error");
  FUZZ_CHECK(read.error().starts_with("Backend returned "), "the error names the backend");
  FUZZ_CHECK(talvero::util::is_valid_utf8(read.error()), "the error is UTF-8");
  return 0;
}
