/*
 * Runs seeded random sequences of a program's actions against a fresh World, checking its
 * invariants after every step. EnabledActions picks the actions in play, SequenceSeed turns a run
 * seed and index into a sequence seed, GenerateSteps draws weighted steps from it, and RunSteps
 * plays them until the first failed check or thrown exception. RunProgram ties these together. On
 * the first failure it shrinks the prefix up to the failing step with ShrinkSteps, replays it once
 * more for the printed texts, and prints a command that regenerates the same sequence.
 */
#include "tests/simulation/Simulation.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <ostream>

namespace sim {

int Rng::Below(int n) {
  // A non-positive n returns 0 instead of dividing by zero, so Between(lo, lo) and Percent(0)
  // still draw but give fixed results.
  if (n <= 0) return 0;
  return static_cast<int>(engine_() % static_cast<std::uint64_t>(n));
}

std::uint64_t SequenceSeed(std::uint64_t runSeed, std::uint64_t index) {
  // splitmix64: neighbouring indexes give unrelated sequences.
  std::uint64_t z = runSeed + (index + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t ClockSeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // The clock is mixed first so that nearby start times give unrelated seeds. The modulo keeps the
  // result below 10^12, at most twelve digits.
  return SequenceSeed(static_cast<std::uint64_t>(
                          std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                      0) %
         1000000000000ULL;  // short enough to type back
}

// Later rules override earlier ones: known faults are switched off unless allActions is set, then
// `enable` turns a name back on, then `disable` turns it off. A name in both sets ends up off.
std::vector<bool> EnabledActions(const Program& program, const RunOptions& options) {
  std::vector<bool> enabled(program.actions.size(), true);
  for (std::size_t i = 0; i < program.actions.size(); ++i) {
    const std::string& name = program.actions[i].name;
    if (!options.allActions) {
      for (const KnownFault& known : KnownFaults()) {
        if (known.program == program.name && known.action == name) enabled[i] = false;
      }
    }
    if (options.enable.contains(name)) enabled[i] = true;
    if (options.disable.contains(name)) enabled[i] = false;
  }
  return enabled;
}

std::vector<Step> GenerateSteps(const Program& program, const std::vector<bool>& enabled,
                                std::uint64_t sequenceSeed, std::size_t count) {
  // Only enabled actions count toward the total. With no enabled weight, the result is an empty
  // sequence.
  int total = 0;
  for (std::size_t i = 0; i < program.actions.size(); ++i) {
    if (enabled[i]) total += program.actions[i].weight;
  }
  std::vector<Step> steps;
  if (total == 0) return steps;
  Rng rng(sequenceSeed);
  for (std::size_t n = 0; n < count; ++n) {
    // Weighted choice by subtraction. With weights 3, 1, 2 and the second action off, total is 5.
    // A pick of 4 is not below 3, so it becomes 1; the second action is skipped; 1 is below 2, so
    // the third action is chosen.
    int pick = rng.Below(total);
    std::size_t action = 0;
    for (std::size_t i = 0; i < program.actions.size(); ++i) {
      if (!enabled[i]) continue;
      if (pick < program.actions[i].weight) {
        action = i;
        break;
      }
      pick -= program.actions[i].weight;
    }
    // Each step gets its own draw to seed its arguments, so a step's arguments do not depend on
    // which other steps stay in the sequence after shrinking.
    steps.push_back({action, rng.Next()});
  }
  return steps;
}

SequenceResult RunSteps(const Program& program, const std::vector<Step>& steps) {
  SequenceResult result;
  const std::unique_ptr<World> world = program.makeWorld();
  // Checked before any step, so a world that is broken from the start fails with stepsRun 0.
  if (auto failure = world->Check(result.checks)) {
    result.failure = failure;
    return result;
  }
  const bool trace = std::getenv("HEADEND_SIMULATION_TRACE") != nullptr;
  for (const Step& step : steps) {
    // Seeded from the step alone, so the same step does the same thing wherever it sits in a
    // shrunk sequence.
    Rng rng(step.arg);
    const auto start = std::chrono::steady_clock::now();
    try {
      result.done.push_back(world->Do(step.action, rng));
    } catch (const std::exception& error) {
      // A step that throws is a failure of its own, shrunk and replayed like any other.
      result.done.push_back(program.actions[step.action].name + ": threw");
      // The throwing step is counted, so the prefix kept by RunProgram includes it.
      ++result.stepsRun;
      result.failure = CheckFailure{"a step throws", error.what()};
      return result;
    }
    if (trace) {
      std::cerr << "step " << result.stepsRun + 1 << " " << program.actions[step.action].name << " "
                << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
                << " ms: " << result.done.back() << "\n";
    }
    ++result.stepsRun;
    if (auto failure = world->Check(result.checks)) {
      result.failure = failure;
      return result;
    }
  }
  return result;
}

std::vector<Step> ShrinkSteps(const Program& program, std::vector<Step> steps,
                              const std::string& check, Figures& figures) {
  // Dropping one step can make another droppable, hence repeated rounds. The loop stops early
  // after a round that drops nothing.
  constexpr int kMaxRounds = 4;  // each round tries dropping every step once
  for (int round = 0; round < kMaxRounds; ++round) {
    bool dropped = false;
    // Walks from the end so that erasing index i leaves the indexes still to try unchanged.
    for (std::size_t i = steps.size(); i-- > 0;) {
      std::vector<Step> shorter = steps;
      shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
      const SequenceResult again = RunSteps(program, shorter);
      ++figures.sequences;
      figures.steps += again.stepsRun;
      figures.checks += again.checks;
      // Only a failure of the same check counts. A shorter sequence that fails some other
      // invariant is not kept.
      if (again.failure && again.failure->check == check) {
        shorter.resize(again.stepsRun);  // what follows the failure is not needed
        steps = std::move(shorter);
        dropped = true;
        // Truncation may leave fewer steps than i. The clamp makes the next i-- land on the new
        // last step.
        if (i > steps.size()) i = steps.size();
      }
    }
    if (!dropped) break;
  }
  return steps;
}

namespace {

// Texts of the boxes' code page shown as escapes, so the report stays plain text.
std::string Printable(const std::string& text) {
  // Bytes outside printable ASCII become lowercase \x escapes, for example byte 0xE9 becomes
  // "\xe9".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

void PrintSequence(const Program& program, const std::vector<Step>& steps,
                   const SequenceResult& result, std::ostream& out) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    out << "  " << (i + 1) << ". " << program.actions[steps[i].action].name;
    // Guarded because a sequence that stopped early has fewer texts than steps.
    if (i < result.done.size() && !result.done[i].empty()) out << ": " << Printable(result.done[i]);
    out << "\n";
  }
}

}  // namespace

bool RunProgram(const Program& program, const RunOptions& options, Figures& figures,
                std::ostream& out) {
  const std::vector<bool> enabled = EnabledActions(program, options);
  out << "simulation " << program.name << ": seed " << options.seed << ", up to "
      << options.sequences << " sequences of " << options.stepsPerSequence << " steps\n";
  std::vector<std::string> off;
  for (std::size_t i = 0; i < enabled.size(); ++i) {
    if (!enabled[i]) off.push_back(program.actions[i].name);
  }
  if (!off.empty()) {
    out << "  actions off:";
    for (const std::string& name : off) out << " " << name;
    out << "\n";
  }
  out.flush();
  const auto start = std::chrono::steady_clock::now();
  bool passed = true;
  // Indexes start at firstSequence and each seed depends only on the run seed and the index. So
  // "--sequence N --sequences 1" regenerates exactly sequence N.
  for (std::size_t index = options.firstSequence; index < options.firstSequence + options.sequences; ++index) {
    // The budget is checked only between sequences, so one long sequence can overrun it. A zero
    // budget means no time bound.
    if (options.timeBudget.count() > 0 &&
        std::chrono::steady_clock::now() - start >= options.timeBudget) {
      break;
    }
    const std::uint64_t sequenceSeed = SequenceSeed(options.seed, index);
    const std::vector<Step> steps =
        GenerateSteps(program, enabled, sequenceSeed, options.stepsPerSequence);
    const SequenceResult result = RunSteps(program, steps);
    ++figures.sequences;
    figures.steps += result.stepsRun;
    figures.checks += result.checks;
    if (!result.failure) continue;
    passed = false;
    ++figures.failures;
    out << "FAILED " << program.name << ", seed " << options.seed << ", sequence " << index
        << " (sequence seed " << sequenceSeed << "), step " << result.stepsRun << ": "
        << result.failure->check << ": " << Printable(result.failure->message) << "\n";
    // The prefix up to and including the failing step. Steps after the failure never ran.
    std::vector<Step> shortest(steps.begin(),
                               steps.begin() + static_cast<std::ptrdiff_t>(result.stepsRun));
    if (options.shrink) shortest = ShrinkSteps(program, shortest, result.failure->check, figures);
    // Rerun to get each step's text and the check that the shrunk sequence fails.
    const SequenceResult replay = RunSteps(program, shortest);
    out << "  shortest failing sequence (" << shortest.size() << " steps)";
    if (replay.failure) out << ", " << replay.failure->check << ": " << Printable(replay.failure->message);
    out << "\n";
    PrintSequence(program, shortest, replay, out);
    out << "  replay: headend_simulation --program " << program.name << " --seed " << options.seed
        << " --sequence " << index << " --sequences 1 --steps " << options.stepsPerSequence;
    for (const std::string& name : options.enable) out << " --enable " << name;
    for (const std::string& name : options.disable) out << " --disable " << name;
    out << (options.allActions ? " --all-actions" : "") << "\n";
    out.flush();
    break;  // one failure is enough to read
  }
  return passed;
}

}  // namespace sim
