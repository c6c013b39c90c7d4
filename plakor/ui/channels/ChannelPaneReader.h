#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plakor::ui {

// What the channel pane's reader of a channel list file tells the operator.
struct ChannelPaneMessage {
  enum class Kind {
    kEmptyFile,   // the file holds no line
    kBadHeader,   // the first line is not the list's header
    kUnknownKey,  // detail: the key; reading goes on
    kBadAddress,  // a record's multicast address does not parse
    kIncomplete,  // a record lacks one of its first five fields
  };
  Kind kind;
  std::string detail;
  int line = 0;  // 1-based line of the file it is about (the header is line 1)
};

struct ChannelPaneRead {
  std::vector<std::string> names;  // channel names in file order: index = channel position
  std::vector<ChannelPaneMessage> messages;
  // The file was not a channel list at all (empty or a bad header): the
  // channels shown before stay.
  bool Failed() const;
};

// The channel pane's reading of a channel list file's bytes. Takes the
// channel names of the @mcast records and skips what the pane does not use;
// header lines may end in CR LF or in LF alone.
ChannelPaneRead ReadChannelPane(std::string_view bytes);

}  // namespace plakor::ui
