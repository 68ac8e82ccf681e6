#pragma once
// The applications installed for this user, and launching one of them. Both
// calls may be made from any thread.

#include <string>
#include <vector>

#include "util/result.h"

namespace talvero::platform {

struct InstalledApplication {
  std::string name;  // the name the desktop shows for it
  std::string id;    // what the catalog needs to launch it again (for desktop entries: the entry's file)
};

class ApplicationCatalog {
 public:
  virtual ~ApplicationCatalog() = default;
  // Every application the user can launch, in ascending precedence: of two
  // entries with the same name, the later one is the one the desktop would
  // pick. Unreadable folders and entries are skipped.
  virtual std::vector<InstalledApplication> list() = 0;
  // Starts the application and does not wait for it. The error is the
  // system's own text.
  virtual util::Status launch(const InstalledApplication& application) = 0;
};

}  // namespace talvero::platform
