#pragma once

#include <cstdint>
#include <string_view>

namespace plakor::ui {

// The sending adapter address of this process: network order, 0 = any
// interface. Kept on the UI thread; the frame hands it to the engine at
// every Start, so a change takes effect at the next run.
class SendingAdapter {
 public:
  std::uint32_t Address() const { return address_; }
  void SetAddress(std::uint32_t networkOrder) { address_ = networkOrder; }
  // The adapter text rule: "Default" keeps the address, any other text sets
  // its dotted-decimal value, or 0 when it does not convert.
  void ApplyText(std::string_view text);

 private:
  std::uint32_t address_ = 0;
};

}  // namespace plakor::ui
