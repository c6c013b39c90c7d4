// Peak memory of the headless sender (the plakor program itself) against
// the section bytes it holds: a catalogue of 50 ads of 550 KB and one of
// 255 ads of the largest picture, each run until its first datagram is on
// the group, then its VmHWM read from /proc.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/engine/EngineBenchSupport.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/StreamBuilder.h"

// The spawned program is given this process's environment through environ.
extern char** environ;

namespace {

// The port is written into adv_config.ini and bound by the receiving socket, so the program's
// datagrams reach the poll below.
constexpr std::uint16_t kPort = 10061;

// Writes a catalogue of `ads` ads that all point to one picture of pictureBytes. It builds the
// stream here only to learn its section bytes, then runs plakor --headless on the same folder and
// reads the child's VmHWM once its first datagram arrives.
void Measure(int ads, std::size_t pictureBytes) {
  using namespace plakor;
  char pattern[] = "/tmp/plakor-memory-bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  const std::string dir = pattern;
  {
    std::vector<char> picture(pictureBytes);
    // The bytes follow i*131+7, truncated to char, so the picture is not one repeated byte.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 131 + 7);
    std::ofstream(dir + "/picture.jpg", std::ios::binary)
        .write(picture.data(), static_cast<std::streamsize>(picture.size()));
    std::ofstream ini(dir + "/adv_config.ini", std::ios::binary);
    ini << "[system]\r\ntotal_pic=" << ads << "\r\nad_version=1\r\nbitrate=100\r\nport=" << kPort
        << "\r\n";
    for (int n = 1; n <= ads; ++n) ini << "[pic-" << n << "]\r\npath=picture.jpg\r\n";
  }
  AdStream stream;
  FilePictureReader pictures(dir);
  BuildAdStream(IniSnapshot::FromFile(dir + "/adv_config.ini"), pictures, stream, platform::NoLines());
  const double sectionMb = static_cast<double>(stream.SectionBytes()) / (1024.0 * 1024.0);
  const std::size_t sectionBytes = stream.SectionBytes();
  // The in-process stream is released once its size is kept; only the child's memory is reported.
  stream = AdStream{};

  files::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kPort);
  ip_mreq join{};
  join.imr_multiaddr.s_addr = ::inet_addr("224.1.1.1");
  join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local);
  ::setsockopt(fd.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output goes to /dev/null.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = PLAKOR_BINARY;
  std::vector<char*> argv = {program.data(), const_cast<char*>("--headless"),
                             const_cast<char*>("--data-dir"), const_cast<char*>(dir.c_str()),
                             nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::printf("headless memory: cannot run %s\n", program.c_str());
    return;
  }
  posix_spawn_file_actions_destroy(&actions);
  pollfd p{fd.Get(), POLLIN, 0};
  // The wait is bounded at 60 seconds. On timeout onAir is false, and the peak is still read and
  // printed with a note.
  const bool onAir = ::poll(&p, 1, 60000) == 1;
  // VmHWM is read before SIGTERM and waitpid, while the child's /proc entry still exists.
  const double peak = bench::VmHwmMegabytes(pid);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(dir);
  std::printf("%4d ads of %7zu bytes: section bytes %6.1f MB (%zu), headless peak %6.1f MB%s\n",
              ads, pictureBytes, sectionMb, sectionBytes, peak, onAir ? "" : " (never on the air)");
}

}  // namespace

int main() {
  std::printf("peak memory of plakor --headless against the section bytes it sends\n");
  // With one ad of 1000 bytes, the section bytes are small, so the peak shows mostly the program's
  // own overhead.
  Measure(1, 1000);  // what the program needs besides its sections
  Measure(50, 550 * 1024);
  Measure(plakor::kMaxAds, plakor::kMaxPictureBytes);
  return 0;
}
