#pragma once

// Seeded operator simulation: random sequences of what operators and the
// world around them do, with named invariants checked after every step.
// A failing sequence is shrunk by dropping steps and printed with its seed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The one source of randomness of a step; the same seed gives the same draws.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t Next() { return engine_(); }
  // 0 .. n-1; 0 when n <= 0.
  int Below(int n);
  // lo .. hi, both included; an empty range is a fault of the caller.
  int Between(int lo, int hi) {
    if (hi < lo) throw std::invalid_argument("Rng::Between: empty range");
    return lo + Below(hi - lo + 1);
  }
  bool Percent(int chance) { return Below(100) < chance; }

 private:
  std::mt19937_64 engine_;
};

// A named invariant that did not hold.
struct CheckFailure {
  std::string check;
  std::string message;
};

// One program's head-end as the simulation sees it: fresh for every sequence.
class World {
 public:
  virtual ~World() = default;
  // Does action `action` with its arguments drawn from `rng`; returns what
  // was done, for the printed sequence.
  virtual std::string Do(std::size_t action, Rng& rng) = 0;
  // Runs every invariant, counting each one made; the first that fails.
  virtual std::optional<CheckFailure> Check(std::uint64_t& checksMade) = 0;
};

struct ActionSpec {
  std::string name;
  int weight = 1;
};

// One program: its actions (by index) and how to make its world.
struct Program {
  std::string name;
  std::vector<ActionSpec> actions;
  std::function<std::unique_ptr<World>()> makeWorld;
};

// An action that breaks an invariant today because of a fault being mended
// elsewhere: off in the default set until that fault is mended.
struct KnownFault {
  std::string program;
  std::string action;
  std::string fault;
};
const std::vector<KnownFault>& KnownFaults();

struct Step {
  std::size_t action = 0;
  std::uint64_t arg = 0;  // seeds the action's own draws
};

// Running totals, printed at the end.
struct Figures {
  std::uint64_t sequences = 0;
  std::uint64_t steps = 0;
  std::uint64_t checks = 0;
  std::uint64_t failures = 0;
};

struct RunOptions {
  std::uint64_t seed = 0;
  std::size_t stepsPerSequence = 40;
  std::size_t sequences = 10;
  std::size_t firstSequence = 0;       // replays start at the failing one
  std::chrono::seconds timeBudget{0};  // 0: no bound but the counts
  bool allActions = false;             // the known faults' actions too
  std::set<std::string> enable;        // besides the default set
  std::set<std::string> disable;
  bool shrink = true;
};

// Which actions of `program` run under `options`.
std::vector<bool> EnabledActions(const Program& program, const RunOptions& options);

// The steps a sequence seed gives.
std::vector<Step> GenerateSteps(const Program& program, const std::vector<bool>& enabled,
                                std::uint64_t sequenceSeed, std::size_t count);

struct SequenceResult {
  std::size_t stepsRun = 0;
  std::uint64_t checks = 0;
  std::optional<CheckFailure> failure;
  std::vector<std::string> done;  // what each step did
};

// Runs `steps` on a fresh world, checking after each; stops at the first failure.
SequenceResult RunSteps(const Program& program, const std::vector<Step>& steps);

// Drops steps as long as the sequence still fails the same check.
std::vector<Step> ShrinkSteps(const Program& program, std::vector<Step> steps,
                              const std::string& check, Figures& figures);

// Sequence seed `index` of a run seed.
std::uint64_t SequenceSeed(std::uint64_t runSeed, std::uint64_t index);

// Runs `options.sequences` sequences (or until the time budget is spent),
// printing the seed first and, for a failure, the shortest sequence that
// still fails. True when no invariant failed.
bool RunProgram(const Program& program, const RunOptions& options, Figures& figures,
                std::ostream& out);

// A seed from the clock.
std::uint64_t ClockSeed();

// The programs the simulation knows.
Program PlakorProgram();
Program TidewellProgram();

}  // namespace sim
