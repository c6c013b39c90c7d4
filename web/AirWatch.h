#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace web {

// What a box receives from the group, as the monitor's library decodes it:
// a thread of its own receives the group and keeps the report of the last
// second for the air page. A box switched on at the start of a watch window
// sees what the report's acquisition times say; a new window starts every
// kWindow, so a long watch holds no more than one window's findings.
class AirWatch {
 public:
  static constexpr std::chrono::minutes kWindow{10};
  static constexpr std::chrono::milliseconds kReportEvery{1000};
  static constexpr int kReceiveWaitMs = 200;

  // Addresses in network order; interface 0: the one the route to the group names.
  AirWatch(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress = 0);
  ~AirWatch();
  AirWatch(const AirWatch&) = delete;
  AirWatch& operator=(const AirWatch&) = delete;

  // Joins the group and starts the thread; empty when it runs, else why not.
  std::string Start();
  // The last report (stb-monitor's JSON, without the per-second lists), with
  // "group" and "watchingSeconds"; {"problem": ...} when the watch failed.
  nlohmann::json Report() const;

 private:
  void Run(std::stop_token stop);
  void Publish(nlohmann::json report);

  std::uint32_t group_;
  std::uint16_t port_;
  std::uint32_t interface_;
  mutable std::mutex mutex_;
  nlohmann::json report_ = nlohmann::json::object();
  std::jthread thread_;
  struct Receiver;
  std::unique_ptr<Receiver> receiver_;
};

}  // namespace web
