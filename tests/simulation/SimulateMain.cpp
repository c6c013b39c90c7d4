// headend_simulation: the operator simulation run by hand, longer than the
// test does, or replaying a seed.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "tests/simulation/Simulation.h"

namespace {

// Exit status 2, used below for bad arguments, goes with the usage text printed to stderr.
constexpr std::string_view kUsage =
    "usage: headend_simulation [--program plakor|tidewell|both] [--seed N] [--sequences N]\n"
    "                          [--sequence FIRST] [--steps N] [--seconds N] [--all-actions]\n"
    "                          [--enable ACTION]...\n"
    "                          [--disable ACTION]... [--no-shrink] [--list]\n"
    "Plays random operator sequences against the cores and checks the invariants after\n"
    "every step. Without --seed the seed comes from the clock; the same seed replays\n"
    "the same sequences. Exit status 0: every invariant held; 1: one failed.\n";

// Accepts only a whole decimal string: "" and "12x" are rejected, "12" gives 12.
bool ReadCount(const char* text, std::uint64_t& out) {
  char* end = nullptr;
  out = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

// VmHWM of this process: the simulation's memory stays bounded over a long run.
long PeakResidentKb() {
  // VmHWM is given in kB. Where the line or the file is missing, the answer is -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  sim::RunOptions options;
  options.seed = sim::ClockSeed();
  // The defaults: a clock seed and 20 sequences; every other option keeps what RunOptions gives
  // it.
  options.sequences = 20;
  std::string program = "both";
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Reads the number after the option and steps i past it. A missing or malformed number prints
    // usage and exits with 2.
    const auto value = [&](std::uint64_t& out) {
      if (i + 1 >= argc || !ReadCount(argv[i + 1], out)) {
        std::cerr << "headend_simulation: " << arg << " needs a number\n" << kUsage;
        std::exit(2);
      }
      ++i;
    };
    std::uint64_t number = 0;
    if (arg == "--seed") {
      value(options.seed);
    } else if (arg == "--sequences") {
      value(number);
      options.sequences = number;
    } else if (arg == "--sequence") {
      value(number);
      options.firstSequence = number;
    } else if (arg == "--steps") {
      value(number);
      options.stepsPerSequence = number;
    } else if (arg == "--seconds") {
      value(number);
      options.timeBudget = std::chrono::seconds(number);
    } else if (arg == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (arg == "--enable" && i + 1 < argc) {
      options.enable.insert(argv[++i]);
    } else if (arg == "--disable" && i + 1 < argc) {
      options.disable.insert(argv[++i]);
    } else if (arg == "--all-actions") {
      options.allActions = true;
    } else if (arg == "--no-shrink") {
      options.shrink = false;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "headend_simulation: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  std::vector<sim::Program> programs;
  if (program == "plakor" || program == "both") programs.push_back(sim::PlakorProgram());
  // "both" runs plakor first, then tidewell. Any other name gives an empty list and exit status 2.
  if (program == "tidewell" || program == "both") programs.push_back(sim::TidewellProgram());
  if (programs.empty()) {
    std::cerr << "headend_simulation: no program " << program << "\n" << kUsage;
    return 2;
  }
  // --list prints the actions and the faults that are off by default, then exits without running
  // anything.
  if (list) {
    for (const sim::Program& p : programs) {
      for (const sim::ActionSpec& action : p.actions) std::cout << p.name << " " << action.name << "\n";
    }
    for (const sim::KnownFault& known : sim::KnownFaults()) {
      std::cout << "off by default: " << known.program << " " << known.action << ": " << known.fault << "\n";
    }
    return 0;
  }
  bool passed = true;
  sim::Figures figures;
  // RunProgram is called before the &&, so a failure in the first program does not skip the
  // second; both add to the same figures.
  for (const sim::Program& p : programs) passed = sim::RunProgram(p, options, figures, std::cout) && passed;
  // The seed is printed so that a failing run can be replayed with --seed.
  std::cout << "simulation: " << figures.sequences << " sequences, " << figures.steps << " steps, "
            << figures.checks << " checks, " << figures.failures << " failed (seed " << options.seed
            << "), peak memory " << PeakResidentKb() << " KB\n";
  return passed ? 0 : 1;
}
