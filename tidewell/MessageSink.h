#pragma once

#include <string_view>

namespace tidewell {

// Where the channel list reader puts its messages to the operator. The
// window shows each as a message box; the headless front end prints them.
// Texts are bytes: the system's own texts are UTF-8, while the path, line
// and keyword parts are copied from the file as they are.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(std::string_view text) = 0;
  // A value that the reader takes but that will not go out as written;
  // reading goes on. Shown like a message unless the front end says more.
  virtual void ShowWarning(std::string_view text) { ShowMessage(text); }
};

}  // namespace tidewell
