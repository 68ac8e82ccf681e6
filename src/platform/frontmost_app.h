#pragma once
// The application that has the keyboard focus: its name and the title of its
// active window, as the system reports them (untrimmed).

#include <optional>
#include <string>

namespace talvero::platform {

struct FrontmostApp {
  std::optional<std::string> app_name;
  std::optional<std::string> window_title;
};

class FrontmostAppProvider {
 public:
  virtual ~FrontmostAppProvider() = default;
  // None when no application is known to be in front (or the query fails).
  virtual std::optional<FrontmostApp> query() = 0;
};

}  // namespace talvero::platform
