#include "web/StaticPages.h"

#include <array>
#include <string_view>

#include "common/files/BoundedFileReader.h"

namespace web {
namespace {

struct File {
  std::string_view path;  // as requested
  std::string_view file;  // in the static folder
  std::string_view type;
};

constexpr std::array kFiles = {
    File{"/console.css", "console.css", "text/css; charset=utf-8"},
    File{"/console.js", "console.js", "text/javascript; charset=utf-8"},
    File{"/catalogue.js", "catalogue.js", "text/javascript; charset=utf-8"},
    File{"/channels.js", "channels.js", "text/javascript; charset=utf-8"},
    File{"/air.js", "air.js", "text/javascript; charset=utf-8"},
};

// Every page is the one frame (its head, the header with the navigation,
// the login form) with the page's title and script filled in.
struct Page {
  std::string_view path;
  std::string_view title;
  std::string_view script;
};

constexpr std::array kPages = {
    Page{"/", "Ad catalogue", "catalogue.js"},
    Page{"/catalogue.html", "Ad catalogue", "catalogue.js"},
    Page{"/channels.html", "Channel list", "channels.js"},
    Page{"/air.html", "On the air", "air.js"},
};

constexpr std::string_view kFrameFile = "console.html";
constexpr std::string_view kTitleMark = "{{title}}";
constexpr std::string_view kScriptMark = "{{script}}";

constexpr std::size_t kMaxPageBytes = 1024 * 1024;

bool FillMark(std::string& frame, std::string_view mark, std::string_view value) {
  const std::size_t at = frame.find(mark);
  if (at == std::string::npos) return false;
  frame.replace(at, mark.size(), value);
  return true;
}

HttpResponse Missing(std::string_view file) {
  return ErrorResponse(500, "the console's page " + std::string(file) + " is missing");
}

}  // namespace

HttpResponse GetStaticPage(const std::string& staticFolder, const std::string& path) {
  HttpResponse response;
  for (const File& file : kFiles) {
    if (file.path != path) continue;
    if (!files::ReadWholeFile(staticFolder + "/" + std::string(file.file), kMaxPageBytes, response.body).Ok()) {
      return Missing(file.file);
    }
    response.contentType = std::string(file.type);
    return response;
  }
  for (const Page& page : kPages) {
    if (page.path != path) continue;
    if (!files::ReadWholeFile(staticFolder + "/" + std::string(kFrameFile), kMaxPageBytes, response.body).Ok()) {
      return Missing(kFrameFile);
    }
    if (!FillMark(response.body, kTitleMark, page.title) || !FillMark(response.body, kScriptMark, page.script)) {
      return ErrorResponse(500, "the console's page " + std::string(kFrameFile) + " has no place for " +
                                    std::string(page.path) + "'s title and script");
    }
    response.contentType = "text/html; charset=utf-8";
    return response;
  }
  return ErrorResponse(404, "not found");
}

}  // namespace web
