/*
 * Builds a web console over copies of the sample Plakor and Tidewell folders in a temporary
 * directory, with a stored password and a clock the test moves, and hands requests straight to the
 * console's Handle. LogIn keeps the session cookie and anti-forgery token from the login response.
 * Get, Post and PostBytes then send both, so they act as the logged-in operator only after LogIn
 * has run. Request builds loopback requests, and HeaderOf reads response headers.
 */
#include "tests/web/ConsoleTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "web/PasswordFile.h"

namespace webtest {

ConsoleFixture::ConsoleFixture(BoxReport boxReport) {
  folders_.plakor = root_.File("plakor");
  folders_.tidewell = root_.File("tidewell");
  std::filesystem::copy(SAMPLE_PLAKOR_DIR, folders_.plakor);
  std::filesystem::copy(SAMPLE_TIDEWELL_DIR, folders_.tidewell);
  const auto stored = web::HashPassword(kPassword, 1000);
  EXPECT_TRUE(stored);
  // value_or("") still writes a password file when hashing fails; the EXPECT above marks the test
  // failed instead of stopping the constructor.
  EXPECT_TRUE(web::SavePasswordFile(PasswordFile(), stored.value_or("")).Ok());
  // The clock lambda reads now_ through this, so Advance moves the console's time. console_ is
  // declared after now_ and is destroyed before it.
  console_ = std::make_unique<web::Console>(
      web::ConsoleSetup{folders_, PasswordFile(), WEB_PAGES_DIR, [this] { return now_; }, std::move(boxReport)});
}

web::HttpResponse ConsoleFixture::Send(web::HttpRequest request) {
  // Request already sets the loopback client; this fills it for requests a test builds by hand
  // with an empty client.
  if (request.client.empty()) request.client = "127.0.0.1";
  return console_->Handle(request);
}

void ConsoleFixture::LogIn() {
  const web::HttpResponse response = Send(Request("POST", "/api/login", {}, nlohmann::json{{"password", kPassword}}.dump()));
  ASSERT_EQ(response.status, 200) << response.body;
  const std::string cookie = HeaderOf(response, "Set-Cookie");
  // Keeps only the name=value part before the first ';', dropping the cookie's attributes. With no
  // ';', find gives npos and the whole header is kept.
  cookie_ = cookie.substr(0, cookie.find(';'));
  csrf_ = Json(response).at("csrf").get<std::string>();
}

web::HttpResponse ConsoleFixture::Get(const std::string& path, std::map<std::string, std::string> query) {
  web::HttpRequest request = Request("GET", path, {{"cookie", cookie_}});
  request.query = std::move(query);
  return Send(request);
}

web::HttpResponse ConsoleFixture::Post(const std::string& path, const nlohmann::json& body) {
  return Send(Request("POST", path, {{"cookie", cookie_}, {"x-csrf-token", csrf_}}, body.dump()));
}

web::HttpResponse ConsoleFixture::PostBytes(const std::string& path, std::map<std::string, std::string> query,
                                            std::string body) {
  web::HttpRequest request = Request("POST", path, {{"cookie", cookie_}, {"x-csrf-token", csrf_}}, std::move(body));
  request.query = std::move(query);
  return Send(request);
}

nlohmann::json ConsoleFixture::Json(const web::HttpResponse& response) {
  // With exceptions off, bad JSON yields a discarded value rather than throwing; the failure
  // message shows the raw body.
  nlohmann::json parsed = nlohmann::json::parse(response.body, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << response.body;
  return parsed;
}

web::HttpRequest Request(std::string method, std::string path, std::map<std::string, std::string> headers,
                         std::string body) {
  web::HttpRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  request.headers = std::move(headers);
  request.body = std::move(body);
  request.client = "127.0.0.1";
  return request;
}

std::string HeaderOf(const web::HttpResponse& response, std::string_view name) {
  // The first header whose name matches exactly (case counts) wins.
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace webtest
