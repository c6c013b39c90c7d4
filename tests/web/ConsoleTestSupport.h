#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/TempDir.h"
#include "web/Console.h"

namespace webtest {

// A console on copies of the sample data folders, a password stored with
// few iterations (the hash's cost is not what is tested) and a clock the
// test moves.
class ConsoleFixture {
 public:
  static constexpr std::string_view kPassword = "correct horse";

  using BoxReport = std::function<nlohmann::json()>;
  explicit ConsoleFixture(BoxReport boxReport = {});

  web::HttpResponse Send(web::HttpRequest request);
  // Logs in; the login's cookie and anti-forgery token are kept for the
  // calls below.
  void LogIn();
  web::HttpResponse Get(const std::string& path, std::map<std::string, std::string> query = {});
  web::HttpResponse Post(const std::string& path, const nlohmann::json& body);
  web::HttpResponse PostBytes(const std::string& path, std::map<std::string, std::string> query, std::string body);

  static nlohmann::json Json(const web::HttpResponse& response);
  void Advance(std::chrono::seconds seconds) { now_ += seconds; }

  const web::DataFolders& Folders() const { return folders_; }
  std::string CatalogueFile() const { return folders_.CatalogueFile(); }
  std::string ChannelListFile() const { return folders_.ChannelListFile(); }
  std::string PasswordFile() const { return root_.File("password"); }
  const std::string& Csrf() const { return csrf_; }
  const std::string& Cookie() const { return cookie_; }

 private:
  testsupport::TempDir root_{"web_tests"};
  web::DataFolders folders_;
  std::chrono::steady_clock::time_point now_{};
  std::unique_ptr<web::Console> console_;
  std::string cookie_;
  std::string csrf_;
};

// A request as the HTTP library hands it over, from the loopback.
web::HttpRequest Request(std::string method, std::string path, std::map<std::string, std::string> headers = {},
                         std::string body = {});

// The value of a response header; empty when absent.
std::string HeaderOf(const web::HttpResponse& response, std::string_view name);

}  // namespace webtest
