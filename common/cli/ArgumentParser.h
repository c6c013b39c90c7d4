#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit status of a bad command line, the same in every program.
inline constexpr int kExitUsage = 2;
// Exit status of a run that failed, or of a setting that cannot be honoured.
inline constexpr int kExitFailure = 1;

// The one command-line reader of the three programs. Options are long
// ("--name"), take their value as the next argument or after "=", and may
// have short aliases ("-h"); "--" ends the options. Every check a program makes on a value reports
// through the same error path, so all programs speak alike.
class ArgumentParser {
 public:
  // Returns an error text for a value it refuses, empty when the value is good.
  using ValueHandler = std::function<std::string(const std::string& value)>;

  // An option without a value; "--name=x" is refused.
  void AddFlag(std::vector<std::string> names, std::function<void()> onSeen);
  // An option with a value ("--name VALUE" or "--name=VALUE").
  void AddValue(std::vector<std::string> names, ValueHandler onValue);
  // Shorthand: stores the value as given.
  void AddValue(std::vector<std::string> names, std::string& into);

  // Parses argv[1..]; empty when every argument was taken, else what was wrong
  // (the first fault; later arguments are not looked at).
  std::string Parse(std::span<const char* const> arguments) const;
  std::string Parse(std::span<const std::string_view> arguments) const;

 private:
  struct Option {
    std::vector<std::string> names;
    bool takesValue = false;
    std::function<void()> onFlag;
    ValueHandler onValue;
  };
  const Option* Find(std::string_view name) const;
  template <class Argument>
  std::string ParseAll(std::span<const Argument> arguments) const;

  std::vector<Option> options_;
};

// "PROG: ERROR" and "Try 'PROG --help'." on `err`; returns kExitUsage.
int ReportUsageError(std::string_view program, std::string_view error, std::FILE* err = stderr);

// "PROG: ERROR" on `err`; returns kExitFailure.
int ReportFailure(std::string_view program, std::string_view error, std::FILE* err = stderr);

// "WHAT PATH: REASON" with the system's reason for `errnoValue`, e.g.
// "cannot create /x/out.ts: No such file or directory".
std::string FileErrorText(std::string_view what, std::string_view path, int errnoValue);

}  // namespace cli
