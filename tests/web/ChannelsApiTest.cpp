/*
 * Exercises the channel-list part of the console over HTTP. The listing is shown in Unicode with a
 * revision. Add, delete, modify and settings changes are written into the channel list file as
 * GBK, with the fields separated by ':'. Refused changes and hand edits made after the listing
 * leave the file unchanged. A channel added beyond what the six sections can carry is kept but
 * marked as not on the air. Each change sends the revision from a fresh List() call, except where
 * a test holds on to an older one on purpose.
 */
#include <gtest/gtest.h>

#include "common/text/GbkCodec.h"
#include "tests/support/TestFiles.h"
#include "tests/web/ConsoleTestSupport.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelSections.h"

namespace {

using nlohmann::json;
using webtest::ConsoleFixture;

class ChannelsApi : public ::testing::Test {
 protected:
  void SetUp() override { console.LogIn(); }

  json List() { return ConsoleFixture::Json(console.Get("/api/channels")); }
  std::string FileBytes() { return testsupport::ReadFile(console.ChannelListFile()); }
  // Only number, name and address vary between tests; port 5000, group 1, an empty remark and hd
  // false are fixed.
  static json Channel(int number, std::string name, std::string address) {
    return {{"number", number}, {"name", std::move(name)}, {"address", std::move(address)},
            {"port", 5000},     {"remark", ""},            {"group", 1},
            {"hd", false}};
  }

  ConsoleFixture console;
};

TEST_F(ChannelsApi, ShowsTheTableInUnicodeWithARevision) {
  const json list = List();
  ASSERT_FALSE(list["channels"].empty());
  EXPECT_EQ(list["channels"][0]["name"], "CCTV-1 综合");
  EXPECT_EQ(list["channels"][0]["onAir"], true);
  EXPECT_FALSE(list["revision"].get<std::string>().empty());
}

TEST_F(ChannelsApi, AnAddedChannelIsStoredAsGbk) {
  const web::HttpResponse response =
      console.Post("/api/channels/add", {{"revision", List()["revision"]}, {"channel", Channel(900, "东方卫视", "224.9.9.9")}});
  ASSERT_EQ(response.status, 200) << response.body;
  // Shows the stored order number:name:address:port, with the name in GBK bytes.
  EXPECT_NE(FileBytes().find(":900:" + text::EncodeGbk("东方卫视").value() + ":224.9.9.9:5000:"), std::string::npos);
}

TEST_F(ChannelsApi, RefusedAddsLeaveTheFileAsItWas) {
  struct Case {
    json channel;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {Channel(900, "😀", "224.9.9.9"), 422, "GBK"},
      {Channel(900, "a:b", "224.9.9.9"), 422, "cannot hold ':' or '#'"},
      {Channel(900, "ok", "10.0.0.1"), 422, ""},
      {Channel(0, "ok", "224.9.9.9"), 422, ""},
      {Channel(900, "ok", "224.1.1.5"), 409, "has been exist"},  // asked first, as the window asks
  };
  for (const Case& c : cases) {
    const std::string before = FileBytes();
    // A fresh revision for each case makes sure the outcome comes from the channel and not from
    // the revision.
    const web::HttpResponse response = console.Post("/api/channels/add", {{"revision", List()["revision"]}, {"channel", c.channel}});
    EXPECT_EQ(response.status, c.status) << c.channel.dump() << response.body;
    EXPECT_NE(response.body.find(c.said), std::string::npos) << response.body;
    EXPECT_EQ(FileBytes(), before) << c.channel.dump();
  }
  // Confirmed, the same address goes in.
  EXPECT_EQ(console.Post("/api/channels/add", {{"revision", List()["revision"]},
                                               {"channel", Channel(900, "ok", "224.1.1.5")},
                                               {"confirm", true}})
                .status,
            200);
}

TEST_F(ChannelsApi, AHandEditBetweenLoadAndSaveIsRefused) {
  const json shown = List();
  std::string bytes = FileBytes();
  // Swaps the 10 bytes "@freq:200#" for another 10 of the same length. Every change kind must then
  // fail with 409 against the older listing and keep the hand-edited bytes.
  bytes.replace(bytes.find("@freq:200#"), 10, "@freq:300#");
  testsupport::WriteFile(console.ChannelListFile(), bytes);
  for (const auto& [path, body] : {std::pair<const char*, json>{"/api/channels/add", {{"channel", Channel(900, "x", "224.9.9.9")}}},
                                   {"/api/channels/delete", {{"row", 0}}},
                                   {"/api/channels/modify", {{"row", 0}, {"channel", Channel(901, "y", "224.9.9.8")}}},
                                   {"/api/channels/settings", {{"sendPeriodMs", 500}}}}) {
    json request = body;
    request["revision"] = shown["revision"];
    const web::HttpResponse response = console.Post(path, request);
    EXPECT_EQ(response.status, 409) << path;
    EXPECT_NE(response.body.find("changed by someone else"), std::string::npos) << response.body;
    EXPECT_EQ(FileBytes(), bytes) << path;
  }
}

TEST_F(ChannelsApi, DeleteModifyAndTheSendPeriod) {
  const std::size_t count = List()["channels"].size();
  // Every step reads List() again, so each change carries the revision written by the step before
  // it.
  ASSERT_EQ(console.Post("/api/channels/delete", {{"revision", List()["revision"]}, {"row", 0}}).status, 200);
  EXPECT_EQ(List()["channels"].size(), count - 1);
  ASSERT_EQ(console.Post("/api/channels/modify",
                         {{"revision", List()["revision"]}, {"row", 0}, {"channel", Channel(777, "改了", "224.7.7.7")}})
                .status,
            200);
  EXPECT_NE(FileBytes().find(":777:"), std::string::npos);
  ASSERT_EQ(console.Post("/api/channels/settings", {{"revision", List()["revision"]}, {"sendPeriodMs", 500}}).status, 200);
  EXPECT_EQ(List()["sendPeriodMs"], 500);
  const web::HttpResponse refused =
      console.Post("/api/channels/settings", {{"revision", List()["revision"]}, {"sendPeriodMs", 5}});
  EXPECT_EQ(refused.status, 422);
  EXPECT_NE(refused.body.find("Send Rate(ms)"), std::string::npos);
}

TEST_F(ChannelsApi, AChannelAddedBeyondTheSixSectionsIsMarkedNotOnAir) {
  // A list that fills the six sections exactly, with long names.
  tidewell::ChannelList full;
  // Adds channels numbered 1000 and up, with 100-character names and distinct addresses, until one
  // no longer fits, then removes that last one. For example, i=205 gives 224.5.1.6. The list then
  // fills the sections exactly.
  for (int i = 0;; ++i) {
    tidewell::ChannelEntry entry{1000 + i, std::string(100, 'N'), "224.5." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1),
                                 5000, "", 1, 0};
    full.Append(entry);
    if (tidewell::ChannelsThatFit(full.Entries()) < full.Count()) {
      full.Erase(full.Count() - 1);
      break;
    }
  }
  // Saved straight to the file, bypassing the API, so the test starts from a list that fills the
  // space completely.
  ASSERT_EQ(tidewell::SaveChannelList(console.ChannelListFile(), full), tidewell::SaveResult::kSaved);
  const json before = List();
  EXPECT_EQ(before["notice"], "");
  // One more long-named channel is still accepted. Only it is marked off the air, while the first
  // channel stays on. The notice counts 1 of Count+1, and "said" carries the warning.
  const web::HttpResponse response = console.Post(
      "/api/channels/add", {{"revision", before["revision"]}, {"channel", Channel(9000, std::string(100, 'M'), "224.9.9.9")}});
  ASSERT_EQ(response.status, 200) << response.body;
  const json after = ConsoleFixture::Json(response);
  EXPECT_EQ(after["channels"].back()["onAir"], false);
  EXPECT_EQ(after["channels"][0]["onAir"], true);
  EXPECT_NE(after["notice"].get<std::string>().find("1 of " + std::to_string(full.Count() + 1)), std::string::npos)
      << after["notice"];
  ASSERT_FALSE(after["said"].empty());
  EXPECT_NE(after["said"][0].get<std::string>().find("will not go on the air"), std::string::npos);
}

}  // namespace
