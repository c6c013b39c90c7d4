#pragma once

#include <memory>
#include <string>

#include "web/Console.h"

struct mg_context;
struct mg_connection;

namespace web {

// Binds the console to the HTTP library: requests are read off the socket
// (the body bounded), handed to the console and its answer written back.
class HttpServer {
 public:
  // Bodies above this are refused before they are read (413).
  static constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024 + 64 * 1024;

  HttpServer(Console& console, std::string listen) : console_(console), listen_(std::move(listen)) {}
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Empty when listening; else why not.
  std::string Start();

 private:
  static int OnRequest(::mg_connection* connection, void* self);

  Console& console_;
  std::string listen_;
  mg_context* context_ = nullptr;
};

}  // namespace web
