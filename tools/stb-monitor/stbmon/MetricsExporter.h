#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace prometheus {
class Exposer;
class Registry;
}  // namespace prometheus

namespace stbmon {

// Serves the monitor's figures over HTTP in the Prometheus text format at
// /metrics. The figures are copied in by Update() on the monitor's thread,
// once per interval; the server threads only read the registry, which is
// thread-safe. A few workers with a short request timeout, so an idle or
// half-sent connection never holds up the next scrape for long.
class MetricsExporter {
 public:
  static constexpr int kWorkers = 6;
  static constexpr int kRequestTimeoutMs = 2000;
  static constexpr int kListenBacklog = 32;
  static constexpr int kConnectionQueue = 16;

  // `rateWindowSeconds`: the seconds the rate gauge averages over.
  explicit MetricsExporter(std::size_t rateWindowSeconds = 1);
  ~MetricsExporter();
  MetricsExporter(const MetricsExporter&) = delete;
  MetricsExporter& operator=(const MetricsExporter&) = delete;

  // `address` is "ADDR:PORT"; empty string on success, else what failed.
  std::string Listen(const std::string& address);
  // The port actually bound (for port 0).
  int Port() const;
  void Update(const StreamMonitor& monitor);

 private:
  struct Figures;
  std::size_t rateWindowSeconds_;
  std::shared_ptr<prometheus::Registry> registry_;
  std::unique_ptr<Figures> figures_;
  std::unique_ptr<prometheus::Exposer> exposer_;
};

}  // namespace stbmon
