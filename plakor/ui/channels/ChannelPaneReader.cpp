/*
 * Reads a channel list file's bytes for the channel pane: the first line must begin with the
 * header, then each later line is taken in turn and counted, and only lines beginning with '@' are
 * looked at. An @end line stops reading, freq, version and index records are passed over, other
 * keys are reported while reading goes on, and each @mcast record gives one channel name. A bad
 * address or a record short of its first five fields is reported and ends the reading, and the
 * names read before it are kept.
 */
#include "plakor/ui/channels/ChannelPaneReader.h"

#include <array>
#include <optional>

#include "common/sink/Ipv4Address.h"

namespace plakor::ui {
namespace {

constexpr std::string_view kHeader = "IPTV multicast IP List";
constexpr std::string_view kEndKey = "@end";
constexpr std::string_view kMcastKey = "mcast";
constexpr std::array<std::string_view, 3> kSkippedKeys = {"freq", "version", "index"};
constexpr std::size_t kFieldsBeforeRemark = 4;  // end at ':' only
constexpr std::size_t kRequiredFields = 5;      // number, name, address, port, remark
constexpr std::size_t kReadFields = 6;          // and the group, which may be absent
constexpr std::size_t kNameField = 1;
constexpr std::size_t kAddressField = 2;

// Drops a final LF and then a CR before it, so "abc\r\n" and "abc\n" both give "abc".
std::string_view WithoutLineEnd(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

using Fields = std::array<std::optional<std::string_view>, kReadFields>;

// The fields after "mcast:". The first four end at ':'; the remark and the
// group at ':' or, when the rest has none, at '#'. A field without its end
// mark is absent, and the next one is looked for from the same place.
Fields SplitMcast(std::string_view rest) {
  Fields fields;
  std::size_t from = 0;
  for (std::size_t i = 0; i < kReadFields; ++i) {
    auto end = rest.find(':', from);
    if (end == std::string_view::npos && i >= kFieldsBeforeRemark) end = rest.find('#', from);
    if (end == std::string_view::npos) continue;
    fields[i] = rest.substr(from, end - from);
    from = end + 1;
  }
  return fields;
}

}  // namespace

// A header followed by no records gives no names and no messages, so it is not Failed and the pane
// shows an empty list.
bool ChannelPaneRead::Failed() const {
  return names.empty() && messages.size() == 1 &&
         (messages.front().kind == ChannelPaneMessage::Kind::kEmptyFile ||
          messages.front().kind == ChannelPaneMessage::Kind::kBadHeader);
}

ChannelPaneRead ReadChannelPane(std::string_view bytes) {
  ChannelPaneRead read;
  if (bytes.empty()) {
    read.messages.push_back({ChannelPaneMessage::Kind::kEmptyFile, {}, 1});
    return read;
  }
  int lineNumber = 1;
  auto nextLine = [&bytes]() {
    const auto end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
    bytes.remove_prefix(line.size());
    return line;
  };
  const std::string_view first = nextLine();
  if (first.size() < 2 || !WithoutLineEnd(first).starts_with(kHeader)) {
    read.messages.push_back({ChannelPaneMessage::Kind::kBadHeader, {}, 1});
    return read;
  }
  while (!bytes.empty()) {
    const std::string_view line = WithoutLineEnd(nextLine());
    ++lineNumber;
    if (!line.starts_with('@')) continue;
    // Any line beginning with "@end" stops the reading, and the lines after it are never looked
    // at.
    if (line.starts_with(kEndKey)) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(1, colon - 1);
    bool skipped = false;
    for (std::string_view s : kSkippedKeys) skipped = skipped || key == s;
    if (skipped) continue;
    if (key != kMcastKey) {
      read.messages.push_back({ChannelPaneMessage::Kind::kUnknownKey, std::string(key), lineNumber});
      continue;
    }
    const Fields fields = SplitMcast(line.substr(colon + 1));
    // The address is checked before completeness, so a record with a bad address and a missing
    // remark reports kBadAddress.
    if (fields[kAddressField] && sink::InetAddr(*fields[kAddressField]) == sink::kNoneAddress) {
      read.messages.push_back({ChannelPaneMessage::Kind::kBadAddress, {}, lineNumber});
      break;
    }
    bool complete = true;
    for (std::size_t i = 0; i < kRequiredFields; ++i) complete = complete && fields[i].has_value();
    if (!complete) {
      read.messages.push_back({ChannelPaneMessage::Kind::kIncomplete, {}, lineNumber});
      break;
    }
    read.names.emplace_back(*fields[kNameField]);
  }
  return read;
}

}  // namespace plakor::ui
