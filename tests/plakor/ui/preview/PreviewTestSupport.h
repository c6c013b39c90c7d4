#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "plakor/ui/preview/FrameScheduler.h"

namespace previewtest {

// A picture of one colour, encoded by Qt's writer ("jpeg" or "bmp").
QByteArray SolidPicture(QSize size, QColor colour, const char* format);
QByteArray FromBytes(const std::vector<std::uint8_t>& bytes);

// The colours of the GIF fixtures, by palette index.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
inline const std::vector<std::uint32_t> kPalette = {0x000000, kRed, kGreen, kBlue};

// A clock the test moves by hand: records every delay asked for and runs the
// pending step only when told.
class ManualScheduler final : public FrameScheduler {
 public:
  struct State {
    std::vector<std::chrono::milliseconds> requested;
    std::function<void()> pending;
  };
  explicit ManualScheduler(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void Schedule(std::chrono::milliseconds delay, std::function<void()> step) override {
    state_->requested.push_back(delay);
    state_->pending = std::move(step);
  }
  void Cancel() override { state_->pending = nullptr; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace previewtest
