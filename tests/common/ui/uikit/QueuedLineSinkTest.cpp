#include "common/ui/uikit/QueuedLineSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

namespace uikit {
namespace {

using namespace std::chrono_literals;

constexpr auto kHangBound = 20s;  // only to catch a hang

// A window stand-in: what reached it, on its thread.
struct Receiver {
  QObject object;
  QStringList lines;
  QueuedLineSink sink{&object, "status lines", [this](const QString& line) { lines << line; }};
};

void DeliverPosted() { QCoreApplication::sendPostedEvents(); }

TEST(QueuedLineSinkTest, AWorkerNeverWaitsForABusyWindowAndNothingIsLostUnsaid) {
  constexpr std::size_t kExtra = 25;
  constexpr std::size_t kLines = QueuedLineSink::kMaxQueuedLines + kExtra;
  Receiver window;
  // This thread, the window's, is busy: nothing is delivered meanwhile.
  auto worker = std::async(std::launch::async, [&] {
    for (std::size_t i = 0; i < kLines; ++i) window.sink.AddLine("line " + std::to_string(i));
  });
  ASSERT_EQ(worker.wait_for(kHangBound), std::future_status::ready);
  EXPECT_TRUE(window.lines.isEmpty());

  DeliverPosted();
  ASSERT_EQ(window.lines.size(), static_cast<qsizetype>(QueuedLineSink::kMaxQueuedLines + 1));
  for (std::size_t i = 0; i < QueuedLineSink::kMaxQueuedLines; ++i)
    ASSERT_EQ(window.lines[static_cast<qsizetype>(i)], QStringLiteral("line %1").arg(i));
  EXPECT_EQ(window.lines.back(), QStringLiteral("(%1 status lines dropped)").arg(kExtra));

  // The queue has room again.
  window.lines.clear();
  window.sink.AddLine("after");
  EXPECT_EQ(window.lines, QStringList{QStringLiteral("after")});
}

TEST(QueuedLineSinkTest, ALineOfTheWindowsThreadComesAtOnceAfterTheQueuedOnes) {
  Receiver window;
  std::async(std::launch::async, [&] {
    window.sink.AddLine("worker 1");
    window.sink.AddLine("worker 2");
  }).wait();
  window.sink.AddLine("window");  // delivered now, without an event loop turn
  EXPECT_EQ(window.lines, (QStringList{"worker 1", "worker 2", "window"}));
  DeliverPosted();
  EXPECT_EQ(window.lines.size(), 3) << "the posted delivery finds nothing more";
}

TEST(QueuedLineSinkTest, LinesStillQueuedGoWithTheWindow) {
  // Counted outside the window, which is gone when a late delivery would come.
  auto delivered = std::make_shared<int>(0);
  struct CountingWindow {
    QObject object;
    QueuedLineSink sink;
    explicit CountingWindow(std::shared_ptr<int> count)
        : sink(&object, "status lines", [count](const QString&) { ++*count; }) {}
  };
  auto window = std::make_unique<CountingWindow>(delivered);
  std::async(std::launch::async, [&] { window->sink.AddLine("late"); }).wait();
  window.reset();  // a close with a line on its way
  DeliverPosted();
  EXPECT_EQ(*delivered, 0) << "a line was delivered to a window that is gone";
}

}  // namespace
}  // namespace uikit
