// headend-web: the web console of one head-end.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "common/cli/ArgumentParser.h"
#include "common/cli/Version.h"
#include "web/AirWatch.h"
#include "web/CivetServer.h"
#include "web/Console.h"
#include "web/ConsoleCommandLine.h"
#include "web/PasswordFile.h"

namespace {

constexpr std::string_view kProgram = "headend-web";

// Reads one line from standard input, without echo on a terminal.
std::string ReadSecretLine(const char* prompt) {
  // Echo is switched off only on a terminal; piped input is read as it comes, with no prompt.
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::fputs(prompt, stderr);
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  // The saved settings are restored even when getline failed, so the terminal is left echoing.
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
  }
  return line;
}

int SetPassword(const web::ConsoleOptions& options) {
  const std::string password = ReadSecretLine("New password: ");
  // The second entry is asked for only on a terminal, so a password can be piped in once.
  if (::isatty(STDIN_FILENO) != 0 && ReadSecretLine("Again: ") != password) {
    return cli::ReportFailure(kProgram, "the two passwords differ; nothing was stored");
  }
  if (const std::string refusal = web::CheckNewPassword(password); !refusal.empty()) {
    return cli::ReportFailure(kProgram, refusal + "; nothing was stored");
  }
  // Hashed with kPasswordIterations; a failed random source stores nothing.
  const auto stored = web::HashPassword(password);
  if (!stored) return cli::ReportFailure(kProgram, "no random bytes for the salt; nothing was stored");
  const files::SaveOutcome saved = web::SavePasswordFile(options.passwordFile, *stored);
  if (!saved.Ok()) return cli::ReportFailure(kProgram, saved.Describe(options.passwordFile));
  std::printf("%s: the password's hash is stored in %s\n", kProgram.data(), options.passwordFile.c_str());
  return 0;
}

// A staticFolder given on the command line wins, then the installed pages when that folder exists,
// else the source tree's pages.
std::string StaticFolder(const web::ConsoleOptions& options) {
  if (!options.staticFolder.empty()) return options.staticFolder;
  if (std::filesystem::is_directory(HEADEND_WEB_INSTALLED_PAGES)) return HEADEND_WEB_INSTALLED_PAGES;
  return HEADEND_WEB_SOURCE_PAGES;
}

}  // namespace

int main(int argc, char** argv) {
  const web::ConsoleCommandLine line =
      web::ParseConsoleCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  // A usage error stops the program before any option is acted on.
  if (!line.error.empty()) return cli::ReportUsageError(kProgram, line.error);
  const web::ConsoleOptions& options = line.options;
  // Help wins over version when both are given.
  if (options.help) {
    std::fputs(web::ConsoleUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(cli::VersionLine(kProgram).c_str());
    return 0;
  }
  // Setting the password runs before the data folders are checked, so it needs neither folder.
  if (options.setPassword) return SetPassword(options);
  for (const std::string& folder : {options.plakorFolder, options.tidewellFolder}) {
    if (!std::filesystem::is_directory(folder)) {
      return cli::ReportFailure(kProgram, "the data folder " + folder + " is not a folder");
    }
  }
  // A missing password file only warns; the console still starts.
  if (!web::ReadPasswordFile(options.passwordFile)) {
    std::fprintf(stderr, "%s: no password in %s yet: every login is refused until headend-web --set-password\n",
                 kProgram.data(), options.passwordFile.c_str());
  }

  // Stopped by SIGINT or SIGTERM, taken here rather than by a handler.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  // The signals are blocked before any server or watch thread exists, so threads started later
  // inherit the mask and the sigwait below receives both signals.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  std::unique_ptr<web::AirWatch> watch;
  if (options.watchGroup) {
    watch = std::make_unique<web::AirWatch>(options.watchGroup->first, options.watchGroup->second);
    // A group that cannot be joined is said on the air page; the console still serves.
    if (const std::string error = watch->Start(); !error.empty()) {
      std::fprintf(stderr, "%s: %s\n", kProgram.data(), error.c_str());
    }
  }
  // The report lambda holds watch by reference; watch is declared first, so it is destroyed after
  // console and the lambda never outlives it.
  web::Console console({{options.plakorFolder, options.tidewellFolder},
                        options.passwordFile,
                        StaticFolder(options),
                        {},
                        watch ? std::function<nlohmann::json()>([&watch] { return watch->Report(); })
                              : std::function<nlohmann::json()>()});
  web::HttpServer server(console, options.listen);
  if (const std::string error = server.Start(); !error.empty()) return cli::ReportFailure(kProgram, error);
  std::printf("%s: serving the console on http://%s/\n", kProgram.data(), options.listen.c_str());
  // Flushed so the line shows at once when stdout is a pipe or a file.
  std::fflush(stdout);
  int signal = 0;
  // Blocks until SIGINT or SIGTERM; returning then destroys server, console and watch in that
  // order.
  sigwait(&stops, &signal);
  return 0;
}
