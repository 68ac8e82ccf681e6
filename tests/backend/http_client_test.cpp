// The request routine and the two answer readers against the fake backend:
// the error texts reach the pages verbatim, so they are compared whole.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "backend/account_request.h"
#include "backend/api_request.h"
#include "backend/backend_json.h"
#include "backend/http_transport.h"
#include "support/fake_backend/fake_backend.h"

namespace talvero::backend {
namespace {

using testing::FakeAnswer;
using testing::FakeBackend;
using util::Json;

// Each test talks to its own fake server through API_BASE_URL. Both variables are process-wide and
// the request code reads them on every call, so they are cleared afterwards to keep a dead
// server's address out of the next test.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TLV_API_BASE_URL");
    setenv("API_BASE_URL", server.base_url().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("API_BASE_URL");
    unsetenv("TLV_API_BASE_URL");
  }
  std::string url(const std::string& path) const { return server.base_url() + path; }

  FakeBackend server;
};

TEST_F(HttpClientTest, AccountReadingErrorTexts) {
  struct Case {
    FakeAnswer answer;
    std::string expected;
  };
  // The account reader reports only status and address, so the bodies of the 409 and 503 answers
  // do not show up in the text. 599 has no registered reason phrase and gets the placeholder. A
  // 200 with plain text or with an empty body fails as a decoding error.
  const std::vector<Case> cases = {
      {{409, R"({"error":"taken"})"}, "HTTP status client error (409 Conflict) for url ("},
      {{401, ""}, "HTTP status client error (401 Unauthorized) for url ("},
      {{503, R"({"error":"down"})"}, "HTTP status server error (503 Service Unavailable) for url ("},
      {{599, ""}, "HTTP status server error (599 <unknown status code>) for url ("},
      {{200, "not json", "text/plain"}, "error decoding response body for url ("},
      {{200, ""}, "error decoding response body for url ("},
  };
  for (const auto& test : cases) {
    server.answer("POST", "/auth/login", test.answer);
    ApiRequest request = api_request(HttpMethod::post, "/auth/login");
    request.json_body(Json{{"email", "a@b.c"}});
    auto result = send_account_request(request);
    ASSERT_FALSE(result.ok()) << test.expected;
    // Each expected text stops after the opening bracket because the port, and so the address, is
    // known only at run time.
    EXPECT_EQ(result.error().text(), test.expected + url("/auth/login") + ")");
    // The server did answer, so none of these may count as a network error.
    EXPECT_FALSE(is_network_error(result.error()));
  }
}

// A rejected sign-in whose error body trickles in must not hold the caller
// (the main thread, for a command) until the time limit.
TEST_F(HttpClientTest, AccountReadingDoesNotWaitForTheBodyOfAFailure) {
  server.answer("POST", "/auth/login",
                FakeAnswer(401, R"({"error":"wrong password"})").trickled(1, std::chrono::seconds(2)));
  const auto started = std::chrono::steady_clock::now();
  auto result = send_account_request(api_request(HttpMethod::post, "/auth/login"));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "HTTP status client error (401 Unauthorized) for url (" + url("/auth/login") + ")");
  // A third of the limit leaves room for a slow machine and still fails if the reader waited for
  // the body until the limit.
  EXPECT_LT(took, kRequestTimeLimit / 3);
}

TEST_F(HttpClientTest, AccountReadingParsesJsonOfAnySuccess) {
  server.answer("GET", "/me", {200, R"({"user":{"email":"a@b.c"},"profile":null})"});
  auto result = send_account_request(api_request(HttpMethod::get, "/me"));
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(result.value(), Json::parse(R"({"user":{"email":"a@b.c"},"profile":null})"));
}

TEST_F(HttpClientTest, ClosedPortIsANetworkError) {
  std::string base = "http://127.0.0.1:" + std::to_string(FakeBackend::closed_port());
  setenv("API_BASE_URL", base.c_str(), 1);
  auto result = send_account_request(api_request(HttpMethod::post, "/auth/refresh"));
  ASSERT_FALSE(result.ok());
  // The address in the text is the one from the replaced variable, since url() would still name
  // the running server.
  EXPECT_EQ(result.error().text(), "error sending request for url (" + base + "/auth/refresh)");
  EXPECT_TRUE(is_network_error(result.error()));
}

TEST_F(HttpClientTest, SilentServerRunsIntoTheTimeLimit) {
  // The answer comes after 5 s against a limit of 200 ms, so the time limit must strike first. The
  // result reads like a refused connection, and both count as network errors.
  server.answer("GET", "/me", FakeAnswer(200).delayed(std::chrono::seconds(5)));
  ApiRequest request = api_request(HttpMethod::get, "/me");
  request.time_limit(std::chrono::milliseconds(200));
  auto result = send_account_request(request);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "error sending request for url (" + url("/me") + ")");
  EXPECT_TRUE(is_network_error(result.error()));
}

TEST_F(HttpClientTest, BaseUrlComesFromTheEnvironmentAtEveryCall) {
  EXPECT_EQ(api_request(HttpMethod::get, "/me").url(), url("/me"));
  // The path is appended as it stands, so a trailing slash in the base gives a double one. Only
  // the address is built here; nothing is sent to these hosts.
  setenv("API_BASE_URL", "https://a.example/", 1);
  EXPECT_EQ(api_request(HttpMethod::get, "/me").url(), "https://a.example//me");
  unsetenv("API_BASE_URL");
  setenv("TLV_API_BASE_URL", "https://b.example", 1);
  EXPECT_EQ(api_request(HttpMethod::get, "/me").url(), "https://b.example/me");
  unsetenv("TLV_API_BASE_URL");
  EXPECT_EQ(api_request(HttpMethod::get, "/me").url(), "https://api.talvero.app/me");
}

TEST_F(HttpClientTest, EmptyBaseUrlIsABuilderError) {
  // An empty value still counts as set. The second variable points at a working server, so a
  // fallback would succeed and show up in its request list.
  setenv("API_BASE_URL", "", 1);
  setenv("TLV_API_BASE_URL", server.base_url().c_str(), 1);
  auto result = send_account_request(api_request(HttpMethod::get, "/me"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "builder error");
  EXPECT_TRUE(server.requests().empty());
}

// A value that is not UTF-8 is an unusable address, never "unset": the
// request must not go to the default backend (or the other variable's) with
// the user's password or refresh token.
TEST_F(HttpClientTest, BaseUrlThatIsNotUtf8IsABuilderError) {
  setenv("TLV_API_BASE_URL", server.base_url().c_str(), 1);
  // First API_BASE_URL is bad while the other variable still holds a good address; in the second
  // turn API_BASE_URL is gone and the other one is bad. The byte 0xFF can't occur in valid UTF-8.
  // Building the request keeps the byte in its address, and the refusal comes on sending.
  for (const char* name : {"API_BASE_URL", "TLV_API_BASE_URL"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "TLV_API_BASE_URL") unsetenv("API_BASE_URL");
    setenv(name, (server.base_url() + "\xff").c_str(), 1);
    EXPECT_NE(api_request(HttpMethod::get, "/me").url().find("\xff"), std::string::npos);
    auto result = send_account_request(api_request(HttpMethod::post, "/auth/login"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), "builder error");
  }
  EXPECT_TRUE(server.requests().empty());
}

// The form shows the error text: the password of the address is not in it.
TEST_F(HttpClientTest, ErrorTextsShowNoPasswordOfTheAddress) {
  const std::string host = server.base_url().substr(std::string("http://").size());
  setenv("API_BASE_URL", ("http://ann:s3cret@" + host).c_str(), 1);
  server.answer("POST", "/auth/signup", {422, R"({"error":"weak"})"});
  auto rejected = send_account_request(api_request(HttpMethod::post, "/auth/signup"));
  ASSERT_FALSE(rejected.ok());
  // url() is built from the plain server address, so the whole-text comparison fails if the user
  // name or password stays in.
  EXPECT_EQ(rejected.error().text(), "HTTP status client error (422 Unprocessable Entity) for url (" + url("/auth/signup") + ")");

  const std::string closed = "127.0.0.1:" + std::to_string(FakeBackend::closed_port());
  setenv("API_BASE_URL", ("http://ann:s3cret@" + closed).c_str(), 1);
  auto unreachable = send_account_request(api_request(HttpMethod::post, "/auth/signup"));
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.error().text(), "error sending request for url (http://" + closed + "/auth/signup)");
}

TEST_F(HttpClientTest, HeaderWithLineBreakIsABuilderError) {
  ApiRequest request = api_request(HttpMethod::get, "/me");
  // Sent as it stands, the line break would end the Authorization header and begin a second one.
  request.bearer_token("abc\r\nX-Injected: 1");
  auto result = send_account_request(request);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "builder error");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, SendsOnlyTheHeadersAsked) {
  server.answer("PATCH", "/me", {200, "{}"});
  ApiRequest request = api_request(HttpMethod::patch, "/me");
  request.json_body(Json{{"profile", {{"full_name", "Ann"}, {"completed_step", 2}}}});
  request.bearer_token("token-1");
  ASSERT_TRUE(send_account_request(request).ok());

  auto sent = server.requests_to("PATCH", "/me");
  ASSERT_EQ(sent.size(), 1u);
  // Object keys are written in sorted order, so completed_step comes before full_name although the
  // request gave them the other way round.
  EXPECT_EQ(sent[0].body, R"({"profile":{"completed_step":2,"full_name":"Ann"}})");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer token-1");
  EXPECT_EQ(sent[0].header("Accept"), "*/*");
  EXPECT_EQ(sent[0].header("User-Agent"), std::nullopt);
  EXPECT_EQ(sent[0].header("Expect"), std::nullopt);
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToALimit) {
  server.answer("GET", "/old", FakeAnswer(301, "", "text/plain").with_header("Location", "/me"));
  server.answer("GET", "/me", {200, R"({"user":null})"});
  auto moved = send_account_request(api_request(HttpMethod::get, "/old"));
  ASSERT_TRUE(moved.ok()) << moved.error().text();
  EXPECT_EQ(moved.value(), Json::parse(R"({"user":null})"));

  // The target points to itself, so only the redirect limit can end the chain. The test checks
  // just the start of the text and leaves open which address it names.
  server.answer("GET", "/loop", FakeAnswer(302, "", "text/plain").with_header("Location", "/loop"));
  auto looping = send_account_request(api_request(HttpMethod::get, "/loop"));
  ASSERT_FALSE(looping.ok());
  EXPECT_TRUE(looping.error().text().starts_with("error following redirect for url (")) << looping.error().text();
}

// The words network and timeout in a host name must not turn a rejected sign-in or a bad body into
// a network error, while failures in sending or while reading the body do count.
TEST(NetworkErrorTest, OnlyTheTransportDecidesNeverTheUrl) {
  EXPECT_FALSE(is_network_error(HttpError::status_error(401, "https://network-timeout.example/auth/refresh")));
  EXPECT_FALSE(is_network_error(HttpError(HttpErrorKind::decode, "https://timeout.example/me", "not JSON")));
  EXPECT_TRUE(is_network_error(HttpError(HttpErrorKind::request, "https://a.example/me", "Couldn't connect", true)));
  EXPECT_TRUE(is_network_error(HttpError(HttpErrorKind::body, "https://a.example/me", "Timeout was reached")));
}

TEST_F(HttpClientTest, CloudReadingDetails) {
  struct Case {
    FakeAnswer answer;
    std::string expected;
  };
  // A string in error or message is shown as the detail. If error is not a string, the whole body
  // is shown, even with a usable message next to it; a blank message also falls back to the body.
  // A chosen message keeps its spaces, as in " Bad  ", while a raw body is trimmed, and a body of
  // only white space adds nothing after the status.
  const std::vector<Case> cases = {
      {{401, R"({"error":"Token expired"})"}, "Backend returned 401 Unauthorized: Token expired"},
      {{500, R"({"error":{"code":1},"message":"hidden"})"},
       R"(Backend returned 500 Internal Server Error: {"error":{"code":1},"message":"hidden"})"},
      {{422, R"({"message":"  "})"}, R"(Backend returned 422 Unprocessable Entity: {"message":"  "})"},
      {{400, R"({"message":" Bad  "})"}, "Backend returned 400 Bad Request:  Bad  "},
      {{502, "  \n "}, "Backend returned 502 Bad Gateway"},
      {{503, "  upstream down \n", "text/plain"}, "Backend returned 503 Service Unavailable: upstream down"},
  };
  for (const auto& test : cases) {
    server.answer("POST", "/cloud/cleanup", test.answer);
    auto sent = send_request(api_request(HttpMethod::post, "/cloud/cleanup"));
    // A 401 or 500 is still a success for send_request; the status becomes an error only in
    // read_backend_json.
    ASSERT_TRUE(sent.ok()) << sent.error().text();
    auto read = read_backend_json(sent.value());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), test.expected);
  }
}

TEST_F(HttpClientTest, CloudReadingOfASuccess) {
  server.answer("POST", "/cloud/cleanup", {200, ""});
  auto empty = send_request(api_request(HttpMethod::post, "/cloud/cleanup"));
  ASSERT_TRUE(empty.ok());
  auto read_empty = read_backend_json(empty.value());
  ASSERT_FALSE(read_empty.ok());
  EXPECT_EQ(read_empty.error(),
            "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
            "column 1");

  // A success that is not JSON: the reader's message and where it stopped.
  server.answer("POST", "/cloud/cleanup", {200, "{\"cleaned\":\n  nope}", "text/plain"});
  auto not_json = send_request(api_request(HttpMethod::post, "/cloud/cleanup"));
  ASSERT_TRUE(not_json.ok());
  auto read_not_json = read_backend_json(not_json.value());
  ASSERT_FALSE(read_not_json.ok());
  EXPECT_EQ(read_not_json.error(),
            "syntax error while parsing value - invalid literal; last read: '\"cleaned\":<U+000A>  no' at line 2 column 4");

  // Latin-1 text is converted; undecodable UTF-8 becomes U+FFFD.
  server.answer("POST", "/cloud/cleanup", {200, "{\"cleaned\":\"caf\xe9\"}", "application/json; charset=ISO-8859-1"});
  auto latin1 = send_request(api_request(HttpMethod::post, "/cloud/cleanup"));
  ASSERT_TRUE(latin1.ok());
  EXPECT_EQ(read_backend_json(latin1.value()).value(), Json({{"cleaned", "caf\xc3\xa9"}}));

  // Without the charset the same byte is read as UTF-8, where 0xE9 opens a three-byte sequence.
  // The quote after it does not continue one, so the byte alone is replaced and the JSON still
  // parses.
  server.answer("POST", "/cloud/cleanup", {200, "{\"cleaned\":\"caf\xe9\"}"});
  auto broken = send_request(api_request(HttpMethod::post, "/cloud/cleanup"));
  ASSERT_TRUE(broken.ok());
  EXPECT_EQ(read_backend_json(broken.value()).value(), Json({{"cleaned", "caf\xef\xbf\xbd"}}));
}

}  // namespace
}  // namespace talvero::backend
