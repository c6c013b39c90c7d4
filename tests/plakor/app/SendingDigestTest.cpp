// plakor --headless's journal: each ad's "Sending :" line once, a summary a minute.
#include "plakor/app/SendingDigest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LineRecorder.h"

namespace plakor {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// Time comes only from now_, which only Send advances, so the test decides exactly when a minute
// has passed.
class SendingDigestTest : public testing::Test {
 protected:
  // `passes` passes over the ads, one second apart.
  void Send(int passes, const std::vector<std::string>& ads) {
    for (int p = 0; p < passes; ++p) {
      for (const std::string& ad : ads) digest_.AddLine("Sending :" + ad + " ...");
      now_ += seconds(1);
    }
  }

  Clock::time_point now_{};
  testsupport::LineRecorder recorder_;
  SendingDigest digest_{recorder_, [this] { return now_; }};
};

TEST_F(SendingDigestTest, EachAdOnceThenASummaryAMinute) {
  // Each ad's line is written only when first seen; after that a single summary is written once 60
  // s have passed, counting the sends and the distinct ads.
  Send(61, {"a.jpg", "b.gif", "c.bmp"});
  EXPECT_EQ(recorder_.Lines(), (std::vector<std::string>{"Sending :a.jpg ...", "Sending :b.gif ...",
                                                         "Sending :c.bmp ...",
                                                         "in the last 60 s: 181 ad sends, 3 different ad(s)"}));
}

TEST_F(SendingDigestTest, AnotherLineMakesTheAdsToldAgainAndPassesAtOnce) {
  Send(2, {"a.jpg"});
  // A line that is not a Sending line passes through at once and clears which ads were told, so
  // a.jpg is written again after it.
  digest_.AddLine("Reloaded: the new ads are on the air, ad_version 4");
  Send(2, {"a.jpg", "d.jpg"});
  EXPECT_EQ(recorder_.Lines(),
            (std::vector<std::string>{"Sending :a.jpg ...", "Reloaded: the new ads are on the air, ad_version 4",
                                      "Sending :a.jpg ...", "Sending :d.jpg ..."}));
}

}  // namespace
}  // namespace plakor
