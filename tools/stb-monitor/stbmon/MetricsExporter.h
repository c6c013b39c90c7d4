#pragma once

#include <memory>
#include <string>

#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace prometheus {
class Exposer;
class Registry;
}  // namespace prometheus

namespace stbmon {

// Serves the monitor's figures over HTTP in the Prometheus text format at
// /metrics. The figures are copied in by Update() on the monitor's thread;
// the server thread only reads the registry, which is thread-safe.
class MetricsExporter {
 public:
  MetricsExporter();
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
  std::shared_ptr<prometheus::Registry> registry_;
  std::unique_ptr<Figures> figures_;
  std::unique_ptr<prometheus::Exposer> exposer_;
};

}  // namespace stbmon
