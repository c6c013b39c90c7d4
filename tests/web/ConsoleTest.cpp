/*
 * Checks the console's security and page serving through ConsoleFixture. The fixture hands HTTP
 * requests straight to the console and can move its clock forward. The tests cover login and the
 * session cookie, the password file and its mode, 401 for every API path without a session, the
 * anti-forgery token, per-client rate limits for logins and requests, session idle expiry, the
 * /api/air report and the static pages. Almost every test builds its own fixture, so sessions and
 * rate-limit buckets never carry over between tests or cases.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TestFiles.h"
#include "tests/web/ConsoleTestSupport.h"
#include "web/PasswordFile.h"

namespace {

using webtest::ConsoleFixture;
using webtest::HeaderOf;
using webtest::Request;

TEST(ConsoleLogin, RightPasswordOpensASessionTheBrowserCannotReadNorSendAcrossSites) {
  ConsoleFixture console;
  console.LogIn();
  EXPECT_FALSE(console.Csrf().empty());
  // Logs in a second time only to read the Set-Cookie header. HttpOnly hides the cookie from
  // scripts, and SameSite=Strict keeps other sites from sending it.
  const std::string cookie =
      HeaderOf(console.Send(Request("POST", "/api/login", {}, R"({"password":"correct horse"})")), "Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
  EXPECT_EQ(console.Get("/api/catalogue").status, 200);
}

TEST(ConsoleLogin, BehindAProxyWithTlsTheCookieTravelsOverTlsOnly) {
  ConsoleFixture console;
  const web::HttpRequest plain = Request("POST", "/api/login", {}, R"({"password":"correct horse"})");
  EXPECT_EQ(HeaderOf(console.Send(plain), "Set-Cookie").find("Secure"), std::string::npos);
  web::HttpRequest proxied = plain;
  proxied.headers["x-forwarded-proto"] = "https";
  // Secure is added only when the x-forwarded-proto header says https.
  EXPECT_NE(HeaderOf(console.Send(proxied), "Set-Cookie").find("; Secure"), std::string::npos);
}

TEST(ConsoleLogin, RefusedLogins) {
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"wrong password", R"({"password":"wrong horse"})", 401},
      {"empty password", R"({"password":""})", 401},
      {"no password field", R"({})", 401},
      {"not JSON", "password=correct horse", 401},
  };
  // A fresh fixture for each case keeps the failed attempts from reaching the login rate limit.
  for (const Case& c : cases) {
    ConsoleFixture console;
    const web::HttpResponse response = console.Send(Request("POST", "/api/login", {}, c.body));
    EXPECT_EQ(response.status, c.status) << c.what;
    EXPECT_TRUE(HeaderOf(response, "Set-Cookie").empty()) << c.what;
  }
}

TEST(ConsoleLogin, WithoutAPasswordFileEveryLoginIsRefusedAndSaysHowToSetOne) {
  ConsoleFixture console;
  // Without a password file the console answers 503, not 401, and names the option that creates
  // the file.
  std::filesystem::remove(console.PasswordFile());
  const web::HttpResponse response = console.Send(Request("POST", "/api/login", {}, R"({"password":"x"})"));
  EXPECT_EQ(response.status, 503);
  EXPECT_NE(response.body.find("--set-password"), std::string::npos);
}

TEST(ConsoleLogin, GuessingIsBoundedPerClient) {
  ConsoleFixture console;
  int refusedForRate = 0;
  // Of ten wrong guesses, the first kLoginBurst get 401 and the rest get 429. After 60 seconds the
  // next guess is checked again, giving 401 rather than 429.
  for (int i = 0; i < 10; ++i) {
    if (console.Send(Request("POST", "/api/login", {}, R"({"password":"guess"})")).status == 429) ++refusedForRate;
  }
  EXPECT_EQ(refusedForRate, 10 - static_cast<int>(web::Console::kLoginBurst));
  console.Advance(std::chrono::seconds(60));
  EXPECT_EQ(console.Send(Request("POST", "/api/login", {}, R"({"password":"guess"})")).status, 401);
}

TEST(ConsoleLogin, PasswordFileHoldsOnlyASaltedHashReadableByItsOwner) {
  ConsoleFixture console;
  const std::string stored = testsupport::ReadFile(console.PasswordFile());
  // The file must not contain the plain password, only a hash with a "pbkdf2-sha256$" prefix, and
  // its mode must be 0600.
  EXPECT_EQ(stored.find(ConsoleFixture::kPassword), std::string::npos);
  EXPECT_TRUE(stored.starts_with("pbkdf2-sha256$"));
  struct stat info{};
  ASSERT_EQ(::stat(console.PasswordFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The same password twice: two salts, two hashes.
  EXPECT_NE(web::HashPassword("same password", 1000), web::HashPassword("same password", 1000));
  EXPECT_TRUE(web::VerifyPassword(ConsoleFixture::kPassword, stored));
}

TEST(ConsoleLogin, AWidelyReadablePasswordFileIsNarrowedWhenSetAgain) {
  ConsoleFixture console;
  // The file is widened to 0644 first, and saving it again must bring it back to 0600.
  ASSERT_EQ(::chmod(console.PasswordFile().c_str(), 0644), 0);
  ASSERT_TRUE(web::SavePasswordFile(console.PasswordFile(), *web::HashPassword("another one", 1000)).Ok());
  struct stat info{};
  ASSERT_EQ(::stat(console.PasswordFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ConsoleAccess, EveryApiRequestWithoutAValidLoginGets401) {
  const std::pair<const char*, const char*> requests[] = {
      {"GET", "/api/session"},          {"GET", "/api/catalogue"},         {"GET", "/api/catalogue/entry"},
      {"GET", "/api/picture"},          {"GET", "/api/channels"},          {"GET", "/api/air"},
      {"GET", "/api/unknown"},          {"POST", "/api/catalogue/fields"}, {"POST", "/api/catalogue/upload"},
      {"POST", "/api/catalogue/delete"}, {"POST", "/api/channels/add"},    {"POST", "/api/logout"},
  };
  // The three cookies are none, a forged value and an empty value. Every path, including unknown
  // ones and logout, gets 401, so nothing about the API shows before login.
  for (const auto& cookie : {std::string(), std::string("headend_session=forged"),
                             std::string("headend_session=")}) {
    ConsoleFixture console;
    for (const auto& [method, path] : requests) {
      EXPECT_EQ(console.Send(Request(method, path, {{"cookie", cookie}}, "{}")).status, 401) << method << " " << path << " cookie '" << cookie << "'";
    }
  }
}

TEST(ConsoleAccess, ASessionIdleTooLongEnds) {
  ConsoleFixture console;
  console.LogIn();
  // The second wait alone is one second longer than kSessionIdle. The session therefore ends
  // whether or not the request at the halfway point renewed it.
  console.Advance(std::chrono::duration_cast<std::chrono::seconds>(web::SessionStore::kSessionIdle) / 2);
  EXPECT_EQ(console.Get("/api/air").status, 200);
  console.Advance(std::chrono::duration_cast<std::chrono::seconds>(web::SessionStore::kSessionIdle) +
                  std::chrono::seconds(1));
  EXPECT_EQ(console.Get("/api/air").status, 401);
}

TEST(ConsoleAccess, LogoutEndsTheSession) {
  ConsoleFixture console;
  console.LogIn();
  EXPECT_EQ(console.Post("/api/logout", nlohmann::json::object()).status, 200);
  EXPECT_EQ(console.Get("/api/air").status, 401);
}

TEST(ConsoleAccess, AChangeWithoutTheAntiForgeryTokenIsRefusedAndChangesNothing) {
  struct Case {
    const char* what;
    std::string token;
    std::string origin;
  };
  // The "<csrf>" marker is replaced by the session's real token below. That case checks that a
  // foreign Origin is refused even when the token is correct.
  const Case cases[] = {
      {"no token", "", ""},
      {"another token", std::string(64, 'a'), ""},
      {"the right token from another site", "<csrf>", "http://evil.example"},
  };
  for (const Case& c : cases) {
    ConsoleFixture console;
    console.LogIn();
    const std::string before = testsupport::ReadFile(console.CatalogueFile());
    const nlohmann::json catalogue = ConsoleFixture::Json(console.Get("/api/catalogue"));
    // Uses the first entry of the third type as a real target, so a request that got through would
    // change the file.
    const nlohmann::json entry = catalogue["types"][2]["entries"][0];
    web::HttpRequest request = Request(
        "POST", "/api/catalogue/fields", {{"cookie", console.Cookie()}, {"host", "127.0.0.1:8088"}},
        nlohmann::json{{"number", entry["number"]}, {"revision", entry["revision"]}, {"fields", {{"posX", "7"}}}}
            .dump());
    if (!c.token.empty()) request.headers["x-csrf-token"] = c.token == "<csrf>" ? console.Csrf() : c.token;
    if (!c.origin.empty()) request.headers["origin"] = c.origin;
    EXPECT_EQ(console.Send(request).status, 403) << c.what;
    // Beyond the 403, the catalogue file must be unchanged.
    EXPECT_EQ(testsupport::ReadFile(console.CatalogueFile()), before) << c.what;
  }
}

TEST(ConsoleAccess, RequestsAreBoundedPerClient) {
  ConsoleFixture console;
  console.LogIn();
  int answered = 0;
  // 300 requests from one client must run into the limit, and no more than kRequestBurst may be
  // answered.
  for (int i = 0; i < 300; ++i) {
    if (console.Get("/api/air").status == 200) ++answered;
  }
  EXPECT_LT(answered, 300);
  EXPECT_LE(answered, static_cast<int>(web::Console::kRequestBurst));
  web::HttpRequest other = Request("GET", "/api/air", {{"cookie", console.Cookie()}});
  // A second client address is answered at once, which shows the bucket is kept per client. Two
  // seconds later the first client is answered again.
  other.client = "10.0.0.2";
  EXPECT_EQ(console.Send(other).status, 200);
  console.Advance(std::chrono::seconds(2));
  EXPECT_EQ(console.Get("/api/air").status, 200);
}

TEST(ConsoleAir, SaysWhatABoxReceivesOnlyWhenTheAirIsWatched) {
  ConsoleFixture console;
  console.LogIn();
  const nlohmann::json unwatched = ConsoleFixture::Json(console.Get("/api/air"));
  // Without a box reporter, "box" is null and the plakor state reads "none".
  EXPECT_TRUE(unwatched["box"].is_null());
  EXPECT_EQ(unwatched["plakor"]["state"], "none");
  // This fixture gets a reporter, and /api/air passes its group through as it is.
  ConsoleFixture watched(ConsoleFixture::BoxReport([] { return nlohmann::json{{"group", "224.1.1.1:10001"}}; }));
  watched.LogIn();
  EXPECT_EQ(ConsoleFixture::Json(watched.Get("/api/air"))["box"]["group"], "224.1.1.1:10001");
}

TEST(ConsoleStatic, OnlyTheConsolesOwnPagesAreServed) {
  ConsoleFixture console;
  struct Case {
    const char* path;
    int status;
  };
  // Only the listed pages are served. Path climbs, a /static prefix, system paths, a trailing
  // slash and the shared frame itself all get 404.
  const Case cases[] = {
      {"/", 200},
      {"/catalogue.html", 200},
      {"/channels.html", 200},
      {"/air.html", 200},
      {"/console.js", 200},
      {"/../CMakeLists.txt", 404},
      {"/static/console.js", 404},
      {"/etc/passwd", 404},
      {"/catalogue.html/", 404},
      {"/console.html", 404},  // the frame the pages share, not a page
  };
  for (const Case& c : cases) {
    const web::HttpResponse response = console.Send(Request("GET", c.path));
    EXPECT_EQ(response.status, c.status) << c.path;
    // The nosniff header is checked on every response, the 404s included.
    EXPECT_EQ(HeaderOf(response, "X-Content-Type-Options"), "nosniff") << c.path;
  }
}

TEST(ConsoleStatic, EveryPageIsTheSharedFrameWithItsOwnTitleAndScript) {
  ConsoleFixture console;
  struct Case {
    const char* path;
    const char* title;
    const char* script;
  };
  const Case cases[] = {
      {"/", "<title>Ad catalogue · head-end console</title>", "<script src=\"/catalogue.js\" defer>"},
      {"/catalogue.html", "<title>Ad catalogue · head-end console</title>", "<script src=\"/catalogue.js\" defer>"},
      {"/channels.html", "<title>Channel list · head-end console</title>", "<script src=\"/channels.js\" defer>"},
      {"/air.html", "<title>On the air · head-end console</title>", "<script src=\"/air.js\" defer>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const web::HttpResponse response = console.Send(Request("GET", c.path));
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.contentType, "text/html; charset=utf-8");
    EXPECT_NE(response.body.find(c.title), std::string::npos);
    EXPECT_NE(response.body.find(c.script), std::string::npos);
    EXPECT_NE(response.body.find("<a href=\"/channels.html\">Channel list</a>"), std::string::npos);
    // No "{{" may be left in a served page.
    EXPECT_EQ(response.body.find("{{"), std::string::npos);
  }
}

}  // namespace
