#include "web/StaticPages.h"

#include <array>
#include <string_view>

#include "common/files/BoundedFileReader.h"

namespace web {
namespace {

struct Page {
  std::string_view path;  // as requested
  std::string_view file;  // in the static folder
  std::string_view type;
};

constexpr std::array kPages = {
    Page{"/", "catalogue.html", "text/html; charset=utf-8"},
    Page{"/catalogue.html", "catalogue.html", "text/html; charset=utf-8"},
    Page{"/channels.html", "channels.html", "text/html; charset=utf-8"},
    Page{"/air.html", "air.html", "text/html; charset=utf-8"},
    Page{"/console.css", "console.css", "text/css; charset=utf-8"},
    Page{"/console.js", "console.js", "text/javascript; charset=utf-8"},
    Page{"/catalogue.js", "catalogue.js", "text/javascript; charset=utf-8"},
    Page{"/channels.js", "channels.js", "text/javascript; charset=utf-8"},
    Page{"/air.js", "air.js", "text/javascript; charset=utf-8"},
};

constexpr std::size_t kMaxPageBytes = 1024 * 1024;

}  // namespace

HttpResponse GetStaticPage(const std::string& staticFolder, const std::string& path) {
  for (const Page& page : kPages) {
    if (page.path != path) continue;
    HttpResponse response;
    const std::string file = staticFolder + "/" + std::string(page.file);
    if (!files::ReadWholeFile(file, kMaxPageBytes, response.body).Ok()) {
      return ErrorResponse(500, "the console's page " + std::string(page.file) + " is missing");
    }
    response.contentType = std::string(page.type);
    return response;
  }
  return ErrorResponse(404, "not found");
}

}  // namespace web
