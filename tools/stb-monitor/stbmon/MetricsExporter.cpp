/*
 * Keeps a Prometheus registry of the monitor's figures and serves it over HTTP. The constructor
 * registers every metric family once and holds references to them in Figures. Listen() starts the
 * exposer and hands it the registry. Update() then copies the monitor's running totals into
 * counters and its latest values into gauges. Counters are raised only by the difference to the
 * monitor's totals, so repeated updates never count anything twice. Labelled series (per PID, per
 * table, per kind) are created by their first Add() and found again by later Add() calls with the
 * same labels.
 */
#include "tools/stb-monitor/stbmon/MetricsExporter.h"

#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "common/cli/Version.h"
#include "common/ts/SectionPacketizer.h"
#include "tools/stb-monitor/stbmon/Printf.h"
#include "tools/stb-monitor/stbmon/TimingSummary.h"

namespace stbmon {

using prometheus::Counter;
using prometheus::Family;
using prometheus::Gauge;

namespace {

// Registers a new counter family in `r`; the family belongs to the registry, which keeps it for
// its own lifetime.
Family<Counter>& CounterFamily(prometheus::Registry& r, const char* name, const char* help) {
  return prometheus::BuildCounter().Name(name).Help(help).Register(r);
}

Family<Gauge>& GaugeFamily(prometheus::Registry& r, const char* name, const char* help) {
  return prometheus::BuildGauge().Name(name).Help(help).Register(r);
}

}  // namespace

// Unlabelled metrics are bound to their one series here with Add({}). Labelled ones stay families,
// and Update() picks their series by labels on each call.
struct MetricsExporter::Figures {
  explicit Figures(prometheus::Registry& r)
      : buildInfo(GaugeFamily(r, "stbmon_build_info", "The probe's version; always 1")),
        datagrams(CounterFamily(r, "stbmon_datagrams_total", "UDP datagrams received").Add({})),
        bytes(CounterFamily(r, "stbmon_received_bytes_total", "UDP payload bytes received").Add({})),
        pidPackets(CounterFamily(r, "stbmon_pid_packets_total", "TS packets received, per PID")),
        pidBytes(CounterFamily(r, "stbmon_pid_bytes_total", "TS packet bytes received, per PID")),
        sections(CounterFamily(r, "stbmon_sections_total", "Sections put together, by CRC")),
        faults(CounterFamily(r, "stbmon_faults_total", "Faults and warnings seen, by kind")),
        rate(GaugeFamily(r, "stbmon_rate_bytes_per_second",
                         "Received rate over the last interval, UDP payload bytes per second")),
        version(GaugeFamily(r, "stbmon_table_version", "Version of the table as last received")),
        versionChanges(CounterFamily(r, "stbmon_version_changes_total", "Version changes seen since joining").Add({})),
        pass(GaugeFamily(r, "stbmon_ad_pass_seconds", "Last full pass of the ad stream").Add({})),
        acquisition(GaugeFamily(r, "stbmon_acquisition_seconds",
                                "From joining (or the last pass start) until every section was in; NaN while one is missing")),
        sinceLast(GaugeFamily(r, "stbmon_seconds_since_last_good_section",
                              "Since the last section with a good CRC, per table; since joining before the first")),
        sinceDatagram(GaugeFamily(r, "stbmon_seconds_since_last_datagram",
                                  "Since the last datagram; since joining before the first").Add({})),
        senders(GaugeFamily(r, "stbmon_senders", "Senders seen per PID since joining")) {
    // The version travels as a label; the value itself carries no information.
    buildInfo.Add({{"version", std::string(cli::PackageVersion())}}).Set(1);
    // Every kind from the start, so increase() sees the first one.
    for (int k = 0; k < kFaultKindCount; ++k) {
      // The series for kind k lands at index k, so Update() can look it up by the kind's number.
      faultsByKind.push_back(&faults.Add({{"kind", std::string(FaultKindName(static_cast<FaultKind>(k)))}}));
    }
  }

  Family<Gauge>& buildInfo;
  Counter& datagrams;
  Counter& bytes;
  Family<Counter>& pidPackets;
  Family<Counter>& pidBytes;
  Family<Counter>& sections;
  Family<Counter>& faults;
  // One pointer per FaultKind, in kind order. The series they point to belong to the `faults`
  // family.
  std::vector<Counter*> faultsByKind;
  Family<Gauge>& rate;
  Family<Gauge>& version;
  Counter& versionChanges;
  Gauge& pass;
  Family<Gauge>& acquisition;
  Family<Gauge>& sinceLast;
  Gauge& sinceDatagram;
  Family<Gauge>& senders;
};

namespace {

// Counters only go up: add what came since the last update.
void CounterTo(Counter& counter, double value) {
  // Raises the counter to `value`: a counter at 100 given 130 is incremented by 30. A value at or
  // below the counter leaves it unchanged.
  if (value > counter.Value()) counter.Increment(value - counter.Value());
}

// An absent figure becomes NaN, so a scrape shows no value rather than a zero.
double OrNan(const std::optional<double>& v) { return v ? *v : std::numeric_limits<double>::quiet_NaN(); }

// The ad PID is checked first, so a PID configured as both reads "ads".
std::string TableOfPid(const StreamMonitor& m, std::uint16_t pid) {
  if (pid == m.Options().adPid) return "ads";
  if (pid == m.Options().channelPid) return "channels";
  return "other";
}

}  // namespace

// A window of 0 is raised to 1 second. registry_ is declared before figures_, so it exists when
// Figures registers into it.
MetricsExporter::MetricsExporter(std::size_t rateWindowSeconds)
    : rateWindowSeconds_(std::max<std::size_t>(rateWindowSeconds, 1)),
      registry_(std::make_shared<prometheus::Registry>()),
      figures_(std::make_unique<Figures>(*registry_)) {}

// Defined here, where Figures and Exposer are complete types, so the unique_ptrs can destroy them.
MetricsExporter::~MetricsExporter() = default;

// The exposer's constructor throws when it cannot start on `address`, and its message is returned.
// The registry is registered only after a successful start.
std::string MetricsExporter::Listen(const std::string& address) {
  try {
    exposer_ = std::make_unique<prometheus::Exposer>(std::vector<std::string>{
        "listening_ports", address,
        "num_threads", std::to_string(kWorkers),
        "request_timeout_ms", std::to_string(kRequestTimeoutMs),
        "listen_backlog", std::to_string(kListenBacklog),
        "connection_queue", std::to_string(kConnectionQueue),
        "enable_keep_alive", "no"});
  } catch (const std::exception& e) {
    return e.what();
  }
  exposer_->RegisterCollectable(registry_);
  return {};
}

// Returns 0 before a successful Listen() or when no port is reported; otherwise the first bound
// port, which tells the real port when port 0 was asked for.
int MetricsExporter::Port() const {
  if (!exposer_) return 0;
  const auto ports = exposer_->GetListeningPorts();
  return ports.empty() ? 0 : ports.front();
}

// Each metric is set on its own. A scrape running at the same time can therefore see some figures
// from this call and some from the previous one.
void MetricsExporter::Update(const StreamMonitor& m) {
  Figures& f = *figures_;
  CounterTo(f.datagrams, static_cast<double>(m.Datagrams()));
  CounterTo(f.bytes, static_cast<double>(m.Bytes()));
  for (const auto& [pid, packets] : m.PacketsPerPid()) {
    const prometheus::Labels labels{{"pid", Printf("0x%04X", pid)}, {"table", TableOfPid(m, pid)}};
    CounterTo(f.pidPackets.Add(labels), static_cast<double>(packets));
    // Bytes per PID are not measured but derived from the packet count times the fixed TS packet
    // size.
    CounterTo(f.pidBytes.Add(labels), static_cast<double>(packets * ts::kPacketBytes));
  }
  // Good sections are the total minus the bad ones: 500 sections with 12 bad give 488 good and 12
  // bad.
  CounterTo(f.sections.Add({{"crc", "good"}}), static_cast<double>(m.Sections() - m.BadSections()));
  CounterTo(f.sections.Add({{"crc", "bad"}}), static_cast<double>(m.BadSections()));
  for (int k = 0; k < kFaultKindCount; ++k) {
    CounterTo(*f.faultsByKind[static_cast<std::size_t>(k)],
              static_cast<double>(m.Faults().CountOf(static_cast<FaultKind>(k))));
  }
  // Averages over the last rateWindowSeconds_ completed seconds, so the current partial second
  // never shows; until one second is over the gauge reads 0.
  f.rate.Add({{"stream", "all"}}).Set(m.Rate().RecentBytesPerSecond(rateWindowSeconds_));
  f.rate.Add({{"stream", "ads"}}).Set(m.AdRate().RecentBytesPerSecond(rateWindowSeconds_));
  // A table's version series is only created once its version is known, so no series exists before
  // that.
  if (const auto v = m.Versions().AdVersion()) f.version.Add({{"table", "ads"}}).Set(*v);
  if (const auto v = m.Versions().ChannelVersion()) f.version.Add({{"table", "channels"}}).Set(*v);
  CounterTo(f.versionChanges, static_cast<double>(m.Versions().ChangeCount()));
  // The timing summary is recomputed from the monitor on every update.
  const TimingSummary t = TimingSummary::Of(m);
  f.pass.Set(OrNan(t.passLast));
  f.acquisition.Add({{"table", "ads"}, {"from", "join"}}).Set(OrNan(t.adAcquisition));
  f.acquisition.Add({{"table", "channels"}, {"from", "join"}}).Set(OrNan(t.channelAcquisition));
  f.acquisition.Add({{"table", "all"}, {"from", "join"}}).Set(OrNan(t.allAcquisition));
  // "last_pass" counts from the start of the latest full ad pass rather than from joining.
  f.acquisition.Add({{"table", "all"}, {"from", "last_pass"}}).Set(OrNan(t.lastPassAcquisition));
  // A table never seen has been silent since joining: an alert on silence sees it too.
  const auto sinceJoin = m.SecondsSinceJoin();
  // With no ad section yet 40 s after joining, this reads 40, and the value keeps rising until one
  // arrives.
  f.sinceLast.Add({{"table", "ads"}}).Set(OrNan(m.SecondsSinceLastAd() ? m.SecondsSinceLastAd() : sinceJoin));
  f.sinceLast.Add({{"table", "channels"}})
      .Set(OrNan(m.SecondsSinceLastChannel() ? m.SecondsSinceLastChannel() : sinceJoin));
  f.sinceDatagram.Set(OrNan(m.SecondsSinceLastDatagram()));
  // Sets a series for each PID present in the map. Series are never removed here, so a PID that
  // leaves the map keeps showing its last count.
  for (const auto& [pid, list] : m.SendersPerPid()) {
    f.senders.Add({{"pid", Printf("0x%04X", pid)}, {"table", TableOfPid(m, pid)}})
        .Set(static_cast<double>(list.size()));
  }
}

}  // namespace stbmon
