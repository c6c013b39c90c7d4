#include "web/StaticPages.h"

#include <array>
#include <string_view>

#include "common/files/BoundedFileReader.h"

namespace web {
namespace {

constexpr std::string_view kFrameFile = "console.html";
constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kScript = "text/javascript; charset=utf-8";

// What a path serves. Every page is the one frame (its head, the header
// with the navigation, the login form) with the page's title and script
// filled in; the other files go out as they are.
struct Served {
  std::string_view path;  // as requested
  std::string_view file;  // in the static folder
  std::string_view type;
  std::string_view title = {};  // a page's: empty for a file served as it is
  std::string_view script = {};
};

constexpr std::array kServed = {
    Served{"/", kFrameFile, kHtml, "Ad catalogue", "catalogue.js"},
    Served{"/catalogue.html", kFrameFile, kHtml, "Ad catalogue", "catalogue.js"},
    Served{"/channels.html", kFrameFile, kHtml, "Channel list", "channels.js"},
    Served{"/air.html", kFrameFile, kHtml, "On the air", "air.js"},
    Served{"/console.css", "console.css", "text/css; charset=utf-8"},
    Served{"/console.js", "console.js", kScript},
    Served{"/catalogue.js", "catalogue.js", kScript},
    Served{"/channels.js", "channels.js", kScript},
    Served{"/air.js", "air.js", kScript},
};

constexpr std::string_view kTitleMark = "{{title}}";
constexpr std::string_view kScriptMark = "{{script}}";

constexpr std::size_t kMaxPageBytes = 1024 * 1024;

bool FillMark(std::string& frame, std::string_view mark, std::string_view value) {
  const std::size_t at = frame.find(mark);
  if (at == std::string::npos) return false;
  frame.replace(at, mark.size(), value);
  return true;
}

}  // namespace

HttpResponse GetStaticPage(const std::string& staticFolder, const std::string& path) {
  for (const Served& served : kServed) {
    if (served.path != path) continue;
    HttpResponse response;
    if (!files::ReadWholeFile(staticFolder + "/" + std::string(served.file), kMaxPageBytes, response.body).Ok()) {
      return ErrorResponse(500, "the console's page " + std::string(served.file) + " is missing");
    }
    if (!served.title.empty() &&
        (!FillMark(response.body, kTitleMark, served.title) || !FillMark(response.body, kScriptMark, served.script))) {
      return ErrorResponse(500, "the console's page " + std::string(served.file) + " has no place for " +
                                    std::string(served.path) + "'s title and script");
    }
    response.contentType = std::string(served.type);
    return response;
  }
  return ErrorResponse(404, "not found");
}

}  // namespace web
