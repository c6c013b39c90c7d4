#include "tools/stb-monitor/stbmon/MetricsExporter.h"

#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>

#include <array>
#include <exception>
#include <limits>

#include "tools/stb-monitor/stbmon/TimingSummary.h"

namespace stbmon {

using prometheus::Counter;
using prometheus::Gauge;

struct MetricsExporter::Figures {
  explicit Figures(prometheus::Registry& r)
      : packets(prometheus::BuildCounter().Name("stbmon_packets_total").Help("TS packets received").Register(r).Add({})),
        datagrams(prometheus::BuildCounter().Name("stbmon_datagrams_total").Help("UDP datagrams received").Register(r).Add({})),
        sections(prometheus::BuildCounter().Name("stbmon_sections_total").Help("Sections put together").Register(r)),
        faults(prometheus::BuildCounter().Name("stbmon_faults_total").Help("Faults and warnings seen, by kind").Register(r)),
        rate(prometheus::BuildGauge().Name("stbmon_rate_kilobytes_per_second").Help("Received rate over the run, KB/s").Register(r)),
        version(prometheus::BuildGauge().Name("stbmon_table_version").Help("Version of the table as last received").Register(r)),
        versionChanges(prometheus::BuildGauge().Name("stbmon_version_changes").Help("Version changes seen since joining").Register(r).Add({})),
        pass(prometheus::BuildGauge().Name("stbmon_ad_pass_seconds").Help("Last full pass of the ad stream").Register(r).Add({})),
        acquisition(prometheus::BuildGauge().Name("stbmon_acquisition_seconds").Help("From joining (or the last pass start) until every section was in; NaN while one is missing").Register(r)),
        sinceLast(prometheus::BuildGauge().Name("stbmon_seconds_since_last_good_section").Help("Since the last section with a good CRC, per table").Register(r)) {}

  Counter& packets;
  Counter& datagrams;
  prometheus::Family<Counter>& sections;
  prometheus::Family<Counter>& faults;
  prometheus::Family<Gauge>& rate;
  prometheus::Family<Gauge>& version;
  Gauge& versionChanges;
  Gauge& pass;
  prometheus::Family<Gauge>& acquisition;
  prometheus::Family<Gauge>& sinceLast;
};

namespace {

// Counters only go up: add what came since the last update.
void CounterTo(Counter& counter, double value) {
  if (value > counter.Value()) counter.Increment(value - counter.Value());
}

double OrNan(const std::optional<double>& v) { return v ? *v : std::numeric_limits<double>::quiet_NaN(); }

}  // namespace

MetricsExporter::MetricsExporter()
    : registry_(std::make_shared<prometheus::Registry>()), figures_(std::make_unique<Figures>(*registry_)) {}

MetricsExporter::~MetricsExporter() = default;

std::string MetricsExporter::Listen(const std::string& address) {
  try {
    exposer_ = std::make_unique<prometheus::Exposer>(address, 1);
  } catch (const std::exception& e) {
    return e.what();
  }
  exposer_->RegisterCollectable(registry_);
  return {};
}

int MetricsExporter::Port() const {
  if (!exposer_) return 0;
  const auto ports = exposer_->GetListeningPorts();
  return ports.empty() ? 0 : ports.front();
}

void MetricsExporter::Update(const StreamMonitor& m) {
  Figures& f = *figures_;
  CounterTo(f.packets, static_cast<double>(m.Packets()));
  CounterTo(f.datagrams, static_cast<double>(m.Datagrams()));
  CounterTo(f.sections.Add({{"crc", "good"}}), static_cast<double>(m.Sections() - m.BadSections()));
  CounterTo(f.sections.Add({{"crc", "bad"}}), static_cast<double>(m.BadSections()));
  for (int k = 0; k < kFaultKindCount; ++k) {
    const auto kind = static_cast<FaultKind>(k);
    if (m.Faults().CountOf(kind) == 0) continue;
    CounterTo(f.faults.Add({{"kind", std::string(FaultKindName(kind))}}), static_cast<double>(m.Faults().CountOf(kind)));
  }
  f.rate.Add({{"stream", "all"}}).Set(m.Rate().WireKiloBytesPerSecond());
  f.rate.Add({{"stream", "ads"}}).Set(m.AdRate().WireKiloBytesPerSecond());
  if (const auto v = m.Versions().AdVersion()) f.version.Add({{"table", "ads"}}).Set(*v);
  if (const auto v = m.Versions().ChannelVersion()) f.version.Add({{"table", "channels"}}).Set(*v);
  f.versionChanges.Set(static_cast<double>(m.Versions().ChangeCount()));
  const TimingSummary t = TimingSummary::Of(m);
  f.pass.Set(OrNan(t.passLast));
  f.acquisition.Add({{"table", "ads"}, {"from", "join"}}).Set(OrNan(t.adAcquisition));
  f.acquisition.Add({{"table", "channels"}, {"from", "join"}}).Set(OrNan(t.channelAcquisition));
  f.acquisition.Add({{"table", "all"}, {"from", "join"}}).Set(OrNan(t.allAcquisition));
  f.acquisition.Add({{"table", "all"}, {"from", "last_pass"}}).Set(OrNan(t.lastPassAcquisition));
  f.sinceLast.Add({{"table", "ads"}}).Set(OrNan(m.SecondsSinceLastAd()));
  f.sinceLast.Add({{"table", "channels"}}).Set(OrNan(m.SecondsSinceLastChannel()));
}

}  // namespace stbmon
