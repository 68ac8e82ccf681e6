// The native list of event names and the front end's subscription table must
// name the same page events, or a page would wait for an event nobody sends.

#include "util/page_events.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace talvero::util {
namespace {

std::string read_source(const std::string& relative) {
  std::ifstream file(std::string(TALVERO_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The quoted values of `name: "value"` entries inside `export const SUBSCRIPTIONS = { ... }`.
std::set<std::string> front_end_subscriptions() {
  std::string text = read_source("frontend/src/native/events.ts");
  auto start = text.find("SUBSCRIPTIONS");
  auto end = text.find("} as const", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::string table = text.substr(start, end - start);
  std::set<std::string> names;
  std::regex entry(R"re(\w+\s*:\s*"([^"]+)")re");
  for (std::sregex_iterator it(table.begin(), table.end(), entry), last; it != last; ++it) names.insert((*it)[1]);
  return names;
}

TEST(PageEvents, TheFrontEndSubscribesToExactlyTheNativePageEvents) {
  std::set<std::string> native(events::kPageEvents.begin(), events::kPageEvents.end());
  EXPECT_EQ(native.size(), events::kPageEvents.size()) << "a page event is listed twice";
  EXPECT_EQ(front_end_subscriptions(), native);
}

// The overlay page listens to some of the overlay events (the answer card's
// are still to come), never to a name the native side does not send.
TEST(PageEvents, TheOverlayPageListensOnlyToOverlayEvents) {
  std::string text = read_source("frontend/src/overlay/useOverlayEvents.ts");
  auto start = text.find("= [", text.find("OVERLAY_EVENTS"));
  auto end = text.find("];", start);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string list = text.substr(start, end - start);
  std::set<std::string> native(events::kOverlayEvents.begin(), events::kOverlayEvents.end());
  std::regex quoted(R"re("([^"]+)")re");
  int count = 0;
  for (std::sregex_iterator it(list.begin(), list.end(), quoted), last; it != last; ++it, ++count) {
    EXPECT_TRUE(native.contains((*it)[1])) << (*it)[1];
  }
  EXPECT_GT(count, 0);
}

TEST(PageEvents, EveryNameIsListedOnceAcrossPagesAndOverlay) {
  std::set<std::string_view> all(events::kPageEvents.begin(), events::kPageEvents.end());
  all.insert(events::kOverlayEvents.begin(), events::kOverlayEvents.end());
  EXPECT_EQ(all.size(), 32u);
}

}  // namespace
}  // namespace talvero::util
