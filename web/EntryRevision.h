#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plakor/config/AdConfigFile.h"

namespace web {

// An entry as the browser was shown it, handed back with every change so
// the change is made only to that very entry (the window's identity check):
// the number, path, name and every line of [pic-N], as one opaque text.
std::string RevisionOf(const plakor::EntryIdentity& identity);
// None when `revision` is not one RevisionOf made.
std::optional<plakor::EntryIdentity> IdentityOfRevision(std::string_view revision);

}  // namespace web
