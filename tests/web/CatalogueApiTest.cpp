/*
 * Exercises the catalogue part of the console over HTTP after logging in. The tests cover the
 * listing in Unicode, field edits stored as GBK in the catalogue file, rename, channel tick,
 * delete, upload and picture serving. Every change carries a revision taken from the listing, and
 * a hand edit of the file between listing and posting makes the change fail with 409. Helpers read
 * the catalogue file directly, through IniSnapshot or as raw bytes, to see what was really stored.
 * They check that every refusal leaves the file byte for byte unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text/GbkCodec.h"
#include "plakor/config/CatalogueNotes.h"
#include "plakor/config/IniSnapshot.h"
#include "tests/support/TestFiles.h"
#include "tests/web/ConsoleTestSupport.h"
#include "web/CatalogueApi.h"

namespace {

using nlohmann::json;
using webtest::ConsoleFixture;

// value() throws when the text cannot be encoded, so only text that GBK can hold is passed here.
std::string Gbk(std::string_view utf8) { return text::EncodeGbk(utf8).value(); }

class CatalogueApi : public ::testing::Test {
 protected:
  void SetUp() override { console.LogIn(); }

  // Entry n as the catalogue shows it now.
  json Entry(int number) {
    // Each call fetches a fresh listing, so the revision returned reflects the file as it is at
    // that moment.
    const json catalogue = ConsoleFixture::Json(console.Get("/api/catalogue"));
    for (const json& type : catalogue["types"]) {
      for (const json& entry : type["entries"]) {
        if (entry["number"] == number) return entry;
      }
    }
    // When the entry is missing, the test is marked failed but keeps running, and callers receive
    // a null json.
    ADD_FAILURE() << "no entry " << number;
    return {};
  }
  // Reads key `key` of section "pic-N" from the file itself; entry 1 gives "pic-1". Text comes
  // back as the stored GBK bytes, and the status is not checked.
  std::string Stored(int number, std::string_view key) {
    int status = 0;
    return plakor::IniSnapshot::FromFile(console.CatalogueFile())
        .GetString("pic-" + std::to_string(number), key, status);
  }
  std::string CatalogueBytes() { return testsupport::ReadFile(console.CatalogueFile()); }
  // A colleague's edit of the file with a text editor.
  void EditByHand(std::string_view from, std::string_view to) {
    // Only the first occurrence of `from` is replaced. The ASSERT ends only this helper, not the
    // calling test.
    std::string bytes = CatalogueBytes();
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    testsupport::WriteFile(console.CatalogueFile(), bytes);
  }
  // The sample welcome.jpg serves both as an upload body and as the bytes expected back from
  // /api/picture.
  std::string Picture() { return testsupport::ReadFile(console.Folders().plakor + "/welcome.jpg"); }

  ConsoleFixture console;
};

TEST_F(CatalogueApi, ShowsTheEntriesByTypeInUnicode) {
  const json catalogue = ConsoleFixture::Json(console.Get("/api/catalogue"));
  EXPECT_EQ(catalogue["state"], "readable");
  ASSERT_EQ(catalogue["types"].size(), 5u);
  EXPECT_EQ(catalogue["types"][2]["name"], "PowerOn Adv");
  const json welcome = Entry(1);
  EXPECT_EQ(welcome["text1"], "欢迎收看");
  EXPECT_EQ(welcome["posX"], 100);
  EXPECT_FALSE(catalogue["channels"].empty());
}

TEST_F(CatalogueApi, AChangedFieldIsStoredAsGbkAndTheVersionMoves) {
  const json entry = Entry(1);
  const int versionBefore = plakor::IniSnapshot::FromFile(console.CatalogueFile()).GetInt("system", "ad_version");
  const web::HttpResponse response = console.Post(
      "/api/catalogue/fields",
      {{"number", 1}, {"revision", entry["revision"]}, {"fields", {{"text1", "新年快乐"}, {"posX", "0042"}}}});
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_EQ(Stored(1, "text1"), Gbk("新年快乐"));
  EXPECT_EQ(Stored(1, "pos_x"), "42");
  EXPECT_EQ(plakor::IniSnapshot::FromFile(console.CatalogueFile()).GetInt("system", "ad_version"), versionBefore + 1);
  // The answer's revision carries the next change.
  const web::HttpResponse next = console.Post(
      "/api/catalogue/fields",
      {{"number", 1}, {"revision", ConsoleFixture::Json(response)["revision"]}, {"fields", {{"duration", 30}}}});
  EXPECT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(Stored(1, "duration"), "30");
}

TEST_F(CatalogueApi, RefusedFieldsLeaveTheFileAsItWas) {
  struct Case {
    json fields;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {{{"text1", "😀"}}, 422, "Text 1" + std::string(plakor::kGbkRefusedText)},
      {{{"text2", "two\nlines"}}, 422, "Text 2: a line break cannot be stored; not saved."},
      {{{"text1", std::string(256, 'x')}}, 422, "Text 1: at most 255 bytes; not saved."},
      {{{"posX", "65536"}}, 422, "Position X"},
      {{{"posY", "-1"}}, 422, "Position Y"},
      {{{"duration", ""}}, 422, "Duration: type a number; not saved."},
      {{{"stbType", 3}}, 422, "STB type"},
      {json::object(), 400, "no fields"},
  };
  for (const Case& c : cases) {
    // The file and a fresh revision are read per case, so each refusal comes from the field itself
    // and not from a stale revision left by an earlier case.
    const std::string before = CatalogueBytes();
    const web::HttpResponse response =
        console.Post("/api/catalogue/fields", {{"number", 1}, {"revision", Entry(1)["revision"]}, {"fields", c.fields}});
    EXPECT_EQ(response.status, c.status) << c.fields.dump();
    EXPECT_NE(ConsoleFixture::Json(response)["error"].get<std::string>().find(c.said), std::string::npos)
        << response.body;
    EXPECT_EQ(CatalogueBytes(), before) << c.fields.dump();
  }
}

TEST_F(CatalogueApi, AHandEditBetweenLoadAndSaveIsRefusedWithWhatChanged) {
  const json shown = Entry(1);
  // Changes pos_x from 100 to 120 after the listing was taken. The 409 must name pos_x both in the
  // text and in the "changed" array, and must keep the hand edit.
  EditByHand("pos_x=100", "pos_x=120");
  const std::string edited = CatalogueBytes();
  const web::HttpResponse response = console.Post(
      "/api/catalogue/fields", {{"number", 1}, {"revision", shown["revision"]}, {"fields", {{"text1", "mine"}}}});
  EXPECT_EQ(response.status, 409);
  const json said = ConsoleFixture::Json(response);
  EXPECT_NE(said["error"].get<std::string>().find(plakor::kEntryChangedText), std::string::npos);
  EXPECT_NE(said["error"].get<std::string>().find("pos_x"), std::string::npos) << said.dump();
  EXPECT_EQ(said["changed"], json::array({"pos_x"}));
  EXPECT_EQ(CatalogueBytes(), edited);
}

TEST_F(CatalogueApi, EveryKindOfChangeMakesTheSameCheck) {
  const std::pair<const char*, json> changes[] = {
      {"/api/catalogue/rename", {{"name", "renamed"}}},
      {"/api/catalogue/channel", {{"position", 1}, {"on", true}}},
      {"/api/catalogue/delete", json::object()},
  };
  for (const auto& [path, extra] : changes) {
    const json shown = Entry(1);
    // Each round inserts one more '1' after the first "duration=". The entry therefore differs
    // from the listing taken just before, so the refused delete leaves entry 1 in place for the
    // next round.
    EditByHand("duration=", "duration=1");
    const std::string edited = CatalogueBytes();
    json body = extra;
    body["number"] = 1;
    body["revision"] = shown["revision"];
    EXPECT_EQ(console.Post(path, body).status, 409) << path;
    EXPECT_EQ(CatalogueBytes(), edited) << path;
  }
}

TEST_F(CatalogueApi, RenameTickAndDeleteOnTheEntryShown) {
  json entry = Entry(1);
  // Rename, tick and delete are chained. The channel change uses the revision from the rename's
  // answer, and the delete reads a fresh one from the listing.
  web::HttpResponse response =
      console.Post("/api/catalogue/rename", {{"number", 1}, {"revision", entry["revision"]}, {"name", "开机广告"}});
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_EQ(Stored(1, "name"), Gbk("开机广告"));
  response = console.Post("/api/catalogue/channel", {{"number", 1},
                                                     {"revision", ConsoleFixture::Json(response)["revision"]},
                                                     {"position", 3},
                                                     {"on", true}});
  ASSERT_EQ(response.status, 200) << response.body;
  // This is a loose check: some '3' must appear in the channel list of entry 1.
  EXPECT_NE(Entry(1)["channels"].dump().find('3'), std::string::npos);
  const int total = plakor::IniSnapshot::FromFile(console.CatalogueFile()).GetInt("system", "total_pic");
  response = console.Post("/api/catalogue/delete", {{"number", 1}, {"revision", Entry(1)["revision"]}});
  ASSERT_EQ(response.status, 200) << response.body;
  // A successful delete lowers total_pic in the system section by exactly one.
  EXPECT_EQ(plakor::IniSnapshot::FromFile(console.CatalogueFile()).GetInt("system", "total_pic"), total - 1);
}

TEST_F(CatalogueApi, AnUploadedPictureKeepsItsGbkNameInTheFolderAndTheFile) {
  const web::HttpResponse response =
      console.PostBytes("/api/catalogue/upload", {{"type", "0"}, {"file", "新闻频道.jpg"}}, Picture());
  ASSERT_EQ(response.status, 200) << response.body;
  const int number = ConsoleFixture::Json(response)["number"];
  EXPECT_TRUE(std::filesystem::exists(console.Folders().plakor + "/" + Gbk("新闻频道.jpg")));
  EXPECT_EQ(Stored(number, "name"), Gbk("新闻频道.jpg"));
  EXPECT_EQ(Stored(number, "path"), Gbk("新闻频道.jpg"));
  EXPECT_EQ(Entry(number)["name"], "新闻频道.jpg");
  const web::HttpResponse picture = console.Get("/api/picture", {{"n", std::to_string(number)}});
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.contentType, "image/jpeg");
  EXPECT_EQ(picture.body, Picture());
}

TEST_F(CatalogueApi, RefusedUploadsStoreNothing) {
  struct Case {
    const char* what;
    std::string file;
    std::string bytes;
    int status;
  };
  const std::string jpeg = Picture();
  std::string tooLarge = jpeg;
  // The picture is padded with zeros to one byte over kMaxUploadBytes. The body still starts as a
  // JPEG, so the 413 can only come from the size.
  tooLarge.resize(web::kMaxUploadBytes + 1, '\0');
  // Status codes: 413 for size, 409 for a name already in the folder, and 422 for content that is
  // not a picture or a name that is refused.
  const Case cases[] = {
      {"over the bound", "big.jpg", tooLarge, 413},
      {"not a picture", "notes.jpg", "plain text", 422},
      {"a name GBK cannot hold", "😀.jpg", jpeg, 422},
      {"a path instead of a name", "../escape.jpg", jpeg, 422},
      {"a hidden name", ".hidden.jpg", jpeg, 422},
      {"the name of a file already there", "welcome.jpg", jpeg, 409},
  };
  for (const Case& c : cases) {
    const std::string catalogue = CatalogueBytes();
    std::size_t files = 0;
    // Counting folder entries before and after shows that no file, not even a partial one, is left
    // behind by a refused upload.
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(console.Folders().plakor)) ++files;
    const web::HttpResponse response =
        console.PostBytes("/api/catalogue/upload", {{"type", "0"}, {"file", c.file}}, c.bytes);
    EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
    EXPECT_EQ(CatalogueBytes(), catalogue) << c.what;
    std::size_t after = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(console.Folders().plakor)) ++after;
    EXPECT_EQ(after, files) << c.what;
  }
  // The upload named welcome.jpg, refused with 409, must not have overwritten the existing
  // picture.
  EXPECT_EQ(testsupport::ReadFile(console.Folders().plakor + "/welcome.jpg"), jpeg);
}

TEST_F(CatalogueApi, APictureOutsideTheDataFoldersIsNeverServed) {
  // Puts a real picture just outside the data folder and a symlink to it inside. Only the location
  // can then cause a refusal, not the content.
  const std::string outside = std::filesystem::path(console.Folders().plakor).parent_path() / "outside.jpg";
  testsupport::WriteFile(outside, Picture());
  std::filesystem::create_symlink(outside, console.Folders().plakor + "/link.jpg");
  // The four paths are a relative climb out of the folder, the absolute path of the outside file,
  // the symlink, and a system file. Each is put in entry 1 in turn and then restored, so the next
  // EditByHand finds "path=welcome.jpg" again.
  for (const std::string& path : {std::string("../outside.jpg"), outside, std::string("link.jpg"),
                                  std::string("/etc/hostname")}) {
    EditByHand("path=welcome.jpg", "path=" + path);
    const web::HttpResponse response = console.Get("/api/picture", {{"n", "1"}});
    EXPECT_EQ(response.status, 403) << path;
    // Searches for the first 16 bytes of the picture, so a 403 that still carried the file content
    // would be caught.
    EXPECT_EQ(response.body.find(Picture().substr(0, 16)), std::string::npos) << path;
    EditByHand("path=" + path, "path=welcome.jpg");
  }
  // The restored entry is served again, which shows the 403s came from the paths and not from a
  // broken entry.
  EXPECT_EQ(console.Get("/api/picture", {{"n", "1"}}).status, 200);
}

TEST_F(CatalogueApi, AForgedRevisionIsRefused) {
  // None of these values was issued by a listing; one is not even a string. Each is refused as a
  // bad request before any field is checked.
  for (const json& revision : {json("zz"), json(""), json(12), json("00")}) {
    const web::HttpResponse response =
        console.Post("/api/catalogue/fields", {{"number", 1}, {"revision", revision}, {"fields", {{"posX", 1}}}});
    EXPECT_EQ(response.status, 400) << revision.dump();
  }
}

}  // namespace
