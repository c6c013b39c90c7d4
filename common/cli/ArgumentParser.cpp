/*
 * Registers options as lists of names, each with either a flag callback or a value handler. It
 * then walks the arguments once, calling each option's callback and stopping at the first fault
 * with an error text. Both Parse overloads funnel into the one template ParseAll, which reads a
 * null char pointer as empty text. When two options share a name, Find returns the one registered
 * first.
 */
#include "common/cli/ArgumentParser.h"

#include <cstring>
#include <optional>

namespace cli {

void ArgumentParser::AddFlag(std::vector<std::string> names, std::function<void()> onSeen) {
  options_.push_back(Option{std::move(names), false, std::move(onSeen), {}});
}

void ArgumentParser::AddValue(std::vector<std::string> names, ValueHandler onValue) {
  options_.push_back(Option{std::move(names), true, {}, std::move(onValue)});
}

// The lambda captures `into` by reference, so the string must outlive every Parse call made on
// this parser.
void ArgumentParser::AddValue(std::vector<std::string> names, std::string& into) {
  AddValue(std::move(names), [&into](const std::string& value) {
    into = value;
    return std::string();
  });
}

const ArgumentParser::Option* ArgumentParser::Find(std::string_view name) const {
  for (const Option& option : options_) {
    for (const std::string& known : option.names) {
      if (known == name) return &option;
    }
  }
  return nullptr;
}

namespace {

// An argument's text; nullopt for a null pointer in an argv array.
std::optional<std::string_view> TextOf(const char* argument) {
  if (argument == nullptr) return std::nullopt;
  return std::string_view(argument);
}

std::optional<std::string_view> TextOf(std::string_view argument) { return argument; }

}  // namespace

template <class Argument>
std::string ArgumentParser::ParseAll(std::span<const Argument> arguments) const {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A null argv entry becomes "", which then fails the leading-dash check and is reported as an
    // unexpected argument.
    const std::string_view arg = TextOf(arguments[i]).value_or("");
    // "--" ends the options; no program takes other arguments.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) return "unexpected argument '" + std::string(arg) + "'";
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    // Only long options split at "=": "--data-dir=/x" gives name "--data-dir" and value "/x",
    // while "-h=x" is looked up whole and is unknown.
    if (arg.starts_with("--")) {
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    // A lone "-" or any text without a leading dash is a positional argument, and no program
    // accepts one.
    if (!arg.starts_with("-") || arg == "-") {
      return "unexpected argument '" + std::string(arg) + "'";
    }
    const Option* option = Find(name);
    if (option == nullptr) return "unknown option '" + std::string(name) + "'";
    if (!option->takesValue) {
      if (inlineValue) return "option '" + std::string(name) + "' takes no value";
      option->onFlag();
      continue;
    }
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size() && TextOf(arguments[i + 1])) {
      value = *TextOf(arguments[++i]);
    } else {
      return "option '" + std::string(name) + "' needs a value";
    }
    // A handler's refusal is prefixed with the name as typed, which may be an alias.
    if (std::string refused = option->onValue(value); !refused.empty()) {
      return std::string(name) + ": " + refused;
    }
  }
  return {};
}

std::string ArgumentParser::Parse(std::span<const char* const> arguments) const {
  return ParseAll(arguments);
}

std::string ArgumentParser::Parse(std::span<const std::string_view> arguments) const {
  return ParseAll(arguments);
}

// Both reporters flush, so the message is out before the caller returns the exit status.
int ReportUsageError(std::string_view program, std::string_view error, std::FILE* err) {
  const std::string text = std::string(program) + ": " + std::string(error) + "\nTry '" +
                           std::string(program) + " --help'.\n";
  std::fputs(text.c_str(), err);
  std::fflush(err);
  return kExitUsage;
}

int ReportFailure(std::string_view program, std::string_view error, std::FILE* err) {
  const std::string text = std::string(program) + ": " + std::string(error) + "\n";
  std::fputs(text.c_str(), err);
  std::fflush(err);
  return kExitFailure;
}

std::string FileErrorText(std::string_view what, std::string_view path, int errnoValue) {
  return std::string(what) + " " + std::string(path) + ": " + std::strerror(errnoValue);
}

}  // namespace cli
