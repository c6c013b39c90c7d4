#pragma once

#include <sys/types.h>

namespace testsupport {

// Runs the enclosed code with the rights of an ordinary user, so permission
// checks bite also when the tests run as root: as root the effective user
// becomes "nobody" until the object goes (the saved id brings root back);
// otherwise nothing changes. Files the code must reach need rights for others.
class ScopedUnprivileged {
 public:
  static constexpr uid_t kNobody = 65534;
  ScopedUnprivileged();
  ~ScopedUnprivileged();
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;
  // Whether the code now runs without root's rights.
  bool Ok() const { return ok_; }

 private:
  bool dropped_ = false;
  bool ok_ = false;
};

}  // namespace testsupport
