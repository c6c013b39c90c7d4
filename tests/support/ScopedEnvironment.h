#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Sets (or with nullptr unsets) environment variables while it lives; the
// old values come back afterwards.
class ScopedEnvironment {
 public:
  using Variables = std::initializer_list<std::pair<const char*, const char*>>;  // name, value

  ScopedEnvironment(Variables values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testsupport
