#include <gtest/gtest.h>

#include <iostream>

#include "tests/simulation/Simulation.h"

namespace sim {
namespace {

// Bounded for make test: a fixed number of sequences, cut short by the time
// budget on a slow (sanitizer) build. Longer runs: headend_simulation.
#ifdef HEADEND_SIMULATION_SANITIZED
constexpr std::size_t kSequences = 6;
constexpr std::size_t kSteps = 25;
constexpr std::chrono::seconds kBudget{20};
#else
constexpr std::size_t kSequences = 25;
constexpr std::size_t kSteps = 40;
constexpr std::chrono::seconds kBudget{20};
#endif

void RunBounded(const Program& program) {
  RunOptions options;
  options.seed = ClockSeed();
  options.sequences = kSequences;
  options.stepsPerSequence = kSteps;
  options.timeBudget = kBudget;
  Figures figures;
  // Straight to the output, so that the seed is there even if a step hangs.
  const bool passed = RunProgram(program, options, figures, std::cout);
  std::cout << "simulation " << program.name << ": " << figures.sequences << " sequences, "
            << figures.steps << " steps, " << figures.checks << " checks" << std::endl;
  EXPECT_TRUE(passed) << "the failing sequence, its seed and its replay are printed above";
  EXPECT_GT(figures.steps, 0U);
}

TEST(OperatorSimulation, PlakorKeepsItsInvariants) { RunBounded(PlakorProgram()); }

TEST(OperatorSimulation, TidewellKeepsItsInvariants) { RunBounded(TidewellProgram()); }

// The same seed gives the same steps, so a printed seed replays.
TEST(OperatorSimulation, ASeedReplaysItsSteps) {
  for (const Program& program : {PlakorProgram(), TidewellProgram()}) {
    const std::vector<bool> all(program.actions.size(), true);
    const auto first = GenerateSteps(program, all, 42, 30);
    const auto again = GenerateSteps(program, all, 42, 30);
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(first[i].action, again[i].action);
      EXPECT_EQ(first[i].arg, again[i].arg);
    }
  }
}

// Every action of the known faults' list names an action of its program.
TEST(OperatorSimulation, TheKnownFaultsNameRealActions) {
  for (const KnownFault& known : KnownFaults()) {
    const Program program = known.program == "plakor" ? PlakorProgram() : TidewellProgram();
    bool found = false;
    for (const ActionSpec& action : program.actions) found = found || action.name == known.action;
    EXPECT_TRUE(found) << known.program << " " << known.action;
  }
}

}  // namespace
}  // namespace sim
