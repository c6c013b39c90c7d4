/*
 * Packs an entry's identity into one hex text and back: RevisionOf joins the number, path, name
 * and key lines with line feeds and hex-encodes them, and IdentityOfRevision decodes the hex and
 * splits on the line feeds again.
 */
#include "web/EntryRevision.h"

#include <charconv>
#include <vector>

#include "web/RandomToken.h"

namespace web {
namespace {

// Lines of adv_config.ini never hold a line feed: it parts the fields.
constexpr char kSeparator = '\n';

}  // namespace

std::string RevisionOf(const plakor::EntryIdentity& identity) {
  std::string plain = std::to_string(identity.number);
  plain += kSeparator;
  plain += identity.path;
  plain += kSeparator;
  plain += identity.name;
  // Absent keys add no fields, so number 3, path a.jpg, name x and no keys give the plain text
  // "3", line feed, "a.jpg", line feed, "x" before the hex step.
  for (const std::string& line : identity.keys.value_or(std::vector<std::string>{})) {
    plain += kSeparator;
    plain += line;
  }
  return HexOf(plain);
}

std::optional<plakor::EntryIdentity> IdentityOfRevision(std::string_view revision) {
  const auto plain = BytesOfHex(revision);
  if (!plain) return std::nullopt;
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = plain->find(kSeparator, start);
    fields.push_back(plain->substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (fields.size() < 3) return std::nullopt;
  plakor::EntryIdentity identity;
  const auto [end, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), identity.number);
  if (error != std::errc() || end != fields[0].data() + fields[0].size() || identity.number < 1) return std::nullopt;
  identity.path = fields[1];
  identity.name = fields[2];
  // Keys always come back present, as an empty list when only the first three fields were found.
  identity.keys = std::vector<std::string>(fields.begin() + 3, fields.end());
  return identity;
}

}  // namespace web
