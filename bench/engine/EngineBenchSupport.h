#pragma once

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "plakor/engine/AdSection.h"
#include "plakor/engine/AdStream.h"
#include "common/files/UniqueFd.h"
#include "common/sink/DatagramSink.h"
#include "common/sink/Ipv4Address.h"
#include "common/sink/UdpDatagramSink.h"

namespace plakor::bench {

// Seconds per measured run: BENCH_SECONDS, else `fallback`.
inline double BenchSeconds(double fallback) {
  const char* text = std::getenv("BENCH_SECONDS");
  if (text == nullptr) return fallback;
  const double value = std::atof(text);
  return value > 0 ? value : fallback;
}

// The peak resident memory of process `pid`, from /proc; 0 when unknown.
inline double VmHwmMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KB on Linux
}

// A store of `ads` ads of `sections` sections each, every section carrying
// `chunkBytes` picture bytes (full ones by default).
inline AdStream FullStream(int ads, int sections, std::int32_t rate,
                           std::size_t chunkBytes = kChunkBytes) {
  AdStream stream;
  stream.settings.adCount = ads;
  stream.settings.version = 1;
  stream.settings.rate = rate;
  std::array<std::uint8_t, kSectionBufferBytes> buffer{};
  std::array<std::uint8_t, kChunkBytes> chunk{};
  chunk.fill(0x5A);
  for (int i = 0; i < ads; ++i) {
    AdSlot slot;
    slot.loaded = true;
    slot.path = "ad" + std::to_string(i) + ".jpg";
    slot.statusLine = "Sending :" + slot.path + " ...";
    slot.sections = std::make_shared<AdSections>(
        AdSectionsOrigin{.adIndex = i, .adCount = ads, .attributes = slot.attributes});
    for (int k = 0; k < sections; ++k) {
      const std::size_t n = BuildAdSection(slot.attributes, {ads, 1}, i, k, sections - 1,
                                           std::span(chunk).first(chunkBytes), buffer);
      slot.sections->Append(std::span<const std::uint8_t>(buffer).first(n));
    }
    stream.ads.push_back(std::move(slot));
  }
  return stream;
}

// The network sink as a run prepares it (inside the benchmark namespace, lo only).
inline sink::UdpOptions BenchUdpOptions() {
  sink::UdpOptions options;
  options.destination = sink::InetAddr(kDefaultGroup);
  options.port = kDefaultPort;
  options.multicastTtl = sink::kMulticastTtl;
  options.reuseAddress = true;
  return options;
}

// The floor the engine is measured against: one sendto per datagram of
// 564 bytes to the bench group (or to `group`, network order), with nothing
// around it.
class BareMulticastSender {
 public:
  explicit BareMulticastSender(std::uint32_t group = BenchUdpOptions().destination)
      : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sink::UdpOptions options = BenchUdpOptions();
    options.destination = group;
    const unsigned char ttl = static_cast<unsigned char>(options.multicastTtl);
    ::setsockopt(fd_.Get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sockaddr_in any{};  // what the first sendto would bind, known before it
    any.sin_family = AF_INET;
    ::bind(fd_.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any);
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = options.destination;
    to_.sin_port = htons(options.port);
    datagram_.fill(0x47);
  }

  // The address (0: any) and port it sends from.
  sockaddr_in LocalEndpoint() const {
    sockaddr_in local{};
    socklen_t bytes = sizeof local;
    ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&local), &bytes);
    return local;
  }

  void Send() {
    ::sendto(fd_.Get(), datagram_.data(), datagram_.size(), 0,
             reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  files::UniqueFd fd_;
  sockaddr_in to_{};
  std::array<std::uint8_t, 564> datagram_{};
};

inline std::int64_t MonotonicNanos() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The floor's loop: an absolute-deadline sleep and one send per datagram,
// `total` datagrams at `perSecond` from now. Returns when it started (ns).
inline std::int64_t RunPacedFloor(BareMulticastSender& floor, std::int64_t perSecond, std::int64_t total) {
  const std::int64_t startNs = MonotonicNanos();
  for (std::int64_t i = 0; i < total; ++i) {
    const std::int64_t dueNs = startNs + i * 1'000'000'000LL / perSecond;
    const timespec due{static_cast<time_t>(dueNs / 1'000'000'000LL), static_cast<long>(dueNs % 1'000'000'000LL)};
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    floor.Send();
  }
  return startNs;
}

// The kernel's count of UDP datagrams sent in this network namespace
// (OutDatagrams of /proc/net/snmp); what really left the sender.
inline std::uint64_t KernelUdpOutDatagrams() {
  std::FILE* f = std::fopen("/proc/net/snmp", "r");
  if (f == nullptr) return 0;
  char names[1024];
  char values[1024];
  std::uint64_t out = 0;
  while (std::fgets(names, sizeof names, f) != nullptr) {
    if (std::strncmp(names, "Udp:", 4) != 0) continue;
    if (std::fgets(values, sizeof values, f) == nullptr) break;
    int column = 0;
    int wanted = -1;
    for (char* save = nullptr, *t = strtok_r(names, " \n", &save); t != nullptr;
         t = strtok_r(nullptr, " \n", &save), ++column) {
      if (std::strcmp(t, "OutDatagrams") == 0) wanted = column;
    }
    column = 0;
    for (char* save = nullptr, *t = strtok_r(values, " \n", &save); t != nullptr;
         t = strtok_r(nullptr, " \n", &save), ++column) {
      if (column == wanted) out = std::strtoull(t, nullptr, 10);
    }
    break;
  }
  std::fclose(f);
  return out;
}

// Counts what passes through to the socket.
class CountingSink final : public sink::DatagramSink {
 public:
  explicit CountingSink(sink::DatagramSink& to) : to_(to) {}
  int SendDatagram(std::span<const std::uint8_t> d) override {
    ++count;
    return to_.SendDatagram(d);
  }
  std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>> d) override {
    count += d.size();
    return to_.SendDatagrams(d);
  }
  std::uint64_t count = 0;

 private:
  sink::DatagramSink& to_;
};

}  // namespace plakor::bench
