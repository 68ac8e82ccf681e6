// The texts that cross the page bridge, and the navigation rule of the web
// views. No display needed.

#include <gtest/gtest.h>

#include "framework/gtk/bridge_message.h"
#include "framework/gtk/bridge_script.h"
#include "framework/gtk/kept_replies.h"
#include "framework/gtk/navigation_policy.h"
#include "util/json_text_value.h"

namespace talvero::framework::gtk {
namespace {

// Fixes the texts that pass between a web page and the program, and the rule for where a page may
// navigate. A script is filled with values for the page, the page sends requests as JSON, and each
// reply goes back in an envelope. A large envelope takes a detour: page_answer_text keeps it in
// KeptReplies and answers with a token, and take hands the envelope out for that token. The tests
// for this detour share fetch_token.
TEST(BridgeScript, PlaceholdersBecomeJsonLiterals) {
  auto script = fill_bridge_script(
      "var K = __TLV_INVOKE_KEY__; var L = __TLV_WINDOW_LABEL__; var O = __TLV_OS_INFO__; K2 = __TLV_INVOKE_KEY__;",
      "k\"ey", "main\xE2\x80\xA8</script>", util::Json{{"platform", "linux"}});
  EXPECT_EQ(script,
            "var K = \"k\\\"ey\"; var L = \"main\\u2028</script>\"; var O = {\"platform\":\"linux\"}; "
            "K2 = \"k\\\"ey\";");
}

TEST(BridgeScript, ShippedScriptHasEveryPlaceholder) {
  auto source = bridge_source();
  for (auto placeholder : {"__TLV_INVOKE_KEY__", "__TLV_WINDOW_LABEL__", "__TLV_OS_INFO__"}) {
    EXPECT_NE(source.find(placeholder), std::string_view::npos) << placeholder;
  }
  auto filled = fill_bridge_script(source, "abc", "main", util::Json::object());
  EXPECT_EQ(filled.find("__TLV_INVOKE_KEY__"), std::string::npos);
  // The quotes around abc come from the filling, so the script itself must write the placeholder
  // without quotes.
  EXPECT_NE(filled.find("var INVOKE_KEY = \"abc\";"), std::string::npos);
}

TEST(BridgeMessage, ParsesRequests) {
  auto message = parse_bridge_message(R"({"key":"k","cmd":"get_settings","payload":{"a":[1]}})");
  ASSERT_TRUE(message) << message.error();
  EXPECT_EQ(message.value().key, "k");
  EXPECT_EQ(message.value().cmd, "get_settings");
  EXPECT_EQ(message.value().payload, (util::Json{{"a", {1}}}));

  // Only the command is required. A missing key reads as empty text and a missing payload as an
  // empty object, so the code behind it need not deal with null.
  auto bare = parse_bridge_message(R"({"cmd":"x"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare.value().key, "");
  EXPECT_EQ(bare.value().payload, util::Json::object());
}

TEST(BridgeMessage, RefusesMalformedRequests) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  // A command has to be text and not empty. The key may be left out, as the test above shows, but
  // a key that is present has to be text, so 5 is refused.
  for (const auto& c : {Case{"", "Invalid bridge message"}, Case{"{not json", "Invalid bridge message"},
                        Case{"[1,2]", "expected a JSON object"}, Case{R"({"key":"k"})", "`cmd`"},
                        Case{R"({"cmd":""})", "`cmd`"}, Case{R"({"cmd":7})", "`cmd`"},
                        Case{R"({"cmd":"x","key":5})", "`key`"}}) {
    auto message = parse_bridge_message(c.text);
    ASSERT_FALSE(message) << c.text;
    EXPECT_NE(message.error().find(c.error_part), std::string::npos) << c.text << ": " << message.error();
  }
}

TEST(BridgeMessage, ReplyEnvelopes) {
  // Members come out in alphabetical order whatever order they were added in, which is why "a"
  // precedes "b" here and "error" precedes "ok" below.
  EXPECT_EQ(reply_envelope_text(true, util::Json{{"b", 1}, {"a", "</script>"}}),
            R"({"ok":true,"value":{"a":"</script>","b":1}})");
  // A null result still gets its "value" member.
  EXPECT_EQ(reply_envelope_text(true, util::Json()), R"({"ok":true,"value":null})");
  // A kept text (a long history) goes in as it is.
  EXPECT_EQ(reply_envelope_text(true, util::json_text_value("[\n    {}\n  ]")), "{\"ok\":true,\"value\":[\n    {}\n  ]}");
  EXPECT_EQ(reply_envelope_text(false, "Command x not found"), R"({"error":"Command x not found","ok":false})");
}

// The token of the fetch envelope `page` was answered with; empty when the envelope came as it is.
std::string fetch_token(KeptReplies& kept, PageId page, const std::string& envelope) {
  // The envelopes in these tests are runs of letters and not valid JSON, so a failed parse means
  // that the envelope itself came back.
  auto answer = util::parse_json(page_answer_text(kept, page, envelope));
  if (!answer || !answer.value().contains("fetch")) return {};
  return answer.value()["fetch"].get<std::string>();
}

// A page that asked for many large answers at once (a long history reloaded
// on every dictation) gets every one of them, however many wait.
TEST(KeptReplies, LargeEnvelopesWaitUntilFetchedOnce) {
  KeptReplies kept;
  const PageId page = kept.open_page();
  // One byte below the limit is still answered directly. An envelope of exactly
  // kFetchedReplyBytes, as used in the next test, is kept.
  const std::string small(kFetchedReplyBytes - 1, 'a');
  EXPECT_EQ(page_answer_text(kept, page, small), small);

  std::vector<std::string> tokens;
  for (int i = 0; i < 40; ++i) {
    // The number in front makes each envelope different, so a token that led to the wrong one
    // would be noticed.
    tokens.push_back(fetch_token(kept, page, std::to_string(i) + "-" + std::string(kFetchedReplyBytes, 'b')));
    ASSERT_EQ(tokens.back().size(), 32u) << i;
  }
  for (int i = 0; i < 40; ++i) {
    const auto envelope = kept.take(tokens[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(envelope) << i;
    EXPECT_TRUE(envelope->starts_with(std::to_string(i) + "-b")) << i;
  }
  // Taking an envelope removes it, so the same token gives nothing the second time.
  EXPECT_EQ(kept.take(tokens.back()), std::nullopt);
  EXPECT_EQ(kept.take(""), std::nullopt);
}

TEST(KeptReplies, APageThatGoesAwayTakesItsEnvelopesWithIt) {
  KeptReplies kept;
  const PageId gone = kept.open_page();
  const PageId staying = kept.open_page();
  const std::string large(kFetchedReplyBytes, 'c');
  const auto token_gone = fetch_token(kept, gone, large);
  const auto token_staying = fetch_token(kept, staying, large);
  ASSERT_FALSE(token_gone.empty());
  // Closing a page drops only its own envelopes; the other page's token still works.
  kept.close_page(gone);
  EXPECT_EQ(kept.take(token_gone), std::nullopt);
  EXPECT_EQ(kept.take(token_staying), large);
  // An answer that arrives after its page went is sent as it is, not kept.
  EXPECT_EQ(page_answer_text(kept, gone, large), large);
}

// The bytes waiting are bounded: past the bound an envelope is answered
// directly, and nothing waiting is dropped to make room.
TEST(KeptReplies, PastTheByteBoundEnvelopesAreAnsweredDirectly) {
  KeptReplies kept;
  const PageId page = kept.open_page();
  // Four of these fill the bound, so after them even the smallest envelope that would otherwise be
  // kept no longer fits.
  const std::string quarter(KeptReplies::kMaxKeptBytes / 4, 'd');
  std::vector<std::string> tokens;
  for (int i = 0; i < 4; ++i) tokens.push_back(fetch_token(kept, page, quarter));
  EXPECT_EQ(page_answer_text(kept, page, std::string(kFetchedReplyBytes, 'e')), std::string(kFetchedReplyBytes, 'e'));
  for (const auto& token : tokens) EXPECT_EQ(kept.take(token), quarter);
  EXPECT_EQ(fetch_token(kept, page, quarter).size(), 32u);  // room again once fetched
}

TEST(NavigationPolicy, KeepsPagesOnOurOrigin) {
  using enum NavigationVerdict;
  struct Case {
    const char* uri;
    bool new_window;
    bool gesture;
    NavigationVerdict verdict;
  };
  // The scheme is compared without regard to case, and the host as a whole, so
  // "localhost.evil.example" is not taken for "localhost". Web, mail and telephone links leave for
  // an outside program only after a user gesture; file, javascript and data links are refused even
  // with one. Our own page is refused in a new window.
  for (const auto& c : {
           Case{"talvero://localhost/index.html#recording", false, false, Allow},
           Case{"TALVERO://localhost/", false, false, Allow},
           Case{"about:blank", false, false, Allow},
           Case{"talvero://localhost.evil.example/", false, true, Refuse},
           Case{"https://example.com/", false, true, OpenExternally},
           Case{"https://example.com/", false, false, Refuse},
           Case{"mailto:a@example.com", false, true, OpenExternally},
           Case{"tel:+15551234", false, true, OpenExternally},
           Case{"file:///home/user/dropped.txt", false, true, Refuse},
           Case{"javascript:alert(1)", false, true, Refuse},
           Case{"data:text/html,<p>x", false, true, Refuse},
           Case{"talvero://localhost/index.html", true, true, Refuse},
           Case{"https://example.com/", true, true, OpenExternally},
           Case{"https://example.com/", true, false, Refuse},
       }) {
    EXPECT_EQ(decide_navigation(c.uri, c.new_window, c.gesture), c.verdict)
        << c.uri << " new_window=" << c.new_window << " gesture=" << c.gesture;
  }
}

}  // namespace
}  // namespace talvero::framework::gtk
