/*
 * Builds version text from a package name and version that the build must define as string
 * literals; compilation stops if either is missing.
 */
#include "common/cli/Version.h"

#ifndef HEADEND_PACKAGE_NAME
#error "HEADEND_PACKAGE_NAME comes from the build"
#endif
#ifndef HEADEND_PACKAGE_VERSION
#error "HEADEND_PACKAGE_VERSION comes from the build"
#endif

namespace cli {

std::string VersionLine(std::string_view program, std::string_view ownVersion) {
  std::string line = std::string(program) + " (" + HEADEND_PACKAGE_NAME + ") " +
                     HEADEND_PACKAGE_VERSION;
  // The program's own version is added after a comma only when it is non-empty.
  if (!ownVersion.empty()) line += ", " + std::string(ownVersion);
  return line;
}

std::string_view PackageVersion() { return HEADEND_PACKAGE_VERSION; }

}  // namespace cli
