/*
 * Checks the console's command-line parsing, namely its defaults and which --listen and
 * --watch-group values are accepted. It also checks the strict UTF-8 test that decides whether
 * stored file names are shown as they are or converted from GBK. The last test makes sure an entry
 * identity survives the trip into a revision string and back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "web/ConsoleCommandLine.h"
#include "web/EntryRevision.h"
#include "web/ShownText.h"

namespace {

// Takes a vector so that the cases can pass arguments as a braced list.
web::ConsoleCommandLine Parse(std::vector<const char*> arguments) {
  return web::ParseConsoleCommandLine(arguments);
}

TEST(ConsoleCommandLine, DefaultsAreTheServicesFoldersAndTheLoopback) {
  const web::ConsoleCommandLine line = Parse({});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.plakorFolder, "/var/lib/plakor");
  EXPECT_EQ(line.options.tidewellFolder, "/var/lib/tidewell");
  EXPECT_EQ(line.options.listen, "127.0.0.1:8088");
  EXPECT_FALSE(line.options.watchGroup);
}

TEST(ConsoleCommandLine, Values) {
  struct Case {
    std::vector<const char*> arguments;
    bool taken;
  };
  // --listen needs a numeric address and a port: 0 and 65536 are refused, as are a host name and a
  // missing port. --watch-group needs a multicast address with a port. An option without its
  // value, or an unknown option, is also an error.
  const Case cases[] = {
      {{"--listen", "0.0.0.0:80"}, true},
      {{"--listen=[::1]:8088"}, true},
      {{"--listen", "localhost:8088"}, false},
      {{"--listen", "127.0.0.1"}, false},
      {{"--listen", "127.0.0.1:0"}, false},
      {{"--listen", "127.0.0.1:65536"}, false},
      {{"--watch-group", "224.1.1.1:10001"}, true},
      {{"--watch-group", "10.0.0.1:10001"}, false},
      {{"--watch-group", "224.1.1.1"}, false},
      {{"--plakor-dir"}, false},
      {{"--unknown"}, false},
  };
  for (const Case& c : cases) {
    // An argument counts as taken exactly when the parser reports no error.
    EXPECT_EQ(Parse(c.arguments).error.empty(), c.taken) << c.arguments[0] << " " << (c.arguments.size() > 1 ? c.arguments[1] : "");
  }
}

TEST(ShownText, Utf8IsToldFromGbk) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  // Overlong forms, surrogates, cut sequences and code points above U+10FFFF all count as not
  // UTF-8, so GBK bytes are not mistaken for it.
  const Case cases[] = {
      {"plain", true},
      {"\xE6\x96\xB0\xE9\x97\xBB", true},   // 新闻 in UTF-8
      {"\xD0\xC2\xCE\xC5", false},          // 新闻 in GBK
      {"\xC0\xAF", false},                  // an overlong '/'
      {"\xED\xA0\x80", false},              // a surrogate
      {"\xE6\x96", false},                  // cut short
      {"\xF4\x90\x80\x80", false},          // past U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(web::IsUtf8(c.bytes), c.utf8) << c.bytes;
  // A name that is not UTF-8 is decoded from GBK before it is shown.
  EXPECT_EQ(web::ShownFileName("\xD0\xC2\xCE\xC5"), "新闻");
}

TEST(EntryRevision, GivesBackTheEntryItWasMadeOf) {
  // The path is non-UTF-8 bytes, the name is empty and the keys end with an empty string, and all
  // of these must come back unchanged.
  const plakor::EntryIdentity identity{7, "\xD0\xC2.jpg", "", std::vector<std::string>{"path=x", "pos_x=1", ""}};
  const auto back = web::IdentityOfRevision(web::RevisionOf(identity));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->number, 7);
  EXPECT_EQ(back->path, identity.path);
  EXPECT_EQ(back->name, "");
  EXPECT_EQ(back->keys, identity.keys);
}

}  // namespace
