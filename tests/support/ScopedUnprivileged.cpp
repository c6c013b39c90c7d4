/*
 * As root, sets the effective group and then the user to kNobody; the destructor restores them
 * only when both changes succeeded.
 */
#include "tests/support/ScopedUnprivileged.h"

#include <unistd.h>

namespace testsupport {

ScopedUnprivileged::ScopedUnprivileged() {
  if (::geteuid() != 0) {
    ok_ = true;
    return;
  }
  dropped_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  ok_ = dropped_;
}

ScopedUnprivileged::~ScopedUnprivileged() {
  if (!dropped_) return;
  // User first, because changing the group back needs root's rights.
  [[maybe_unused]] const int user = ::seteuid(0);
  [[maybe_unused]] const int group = ::setegid(0);
}

}  // namespace testsupport
