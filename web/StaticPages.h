#pragma once

#include <string>

#include "web/HttpExchange.h"

namespace web {

// The console's own pages, from its folder of static files. Only the names
// the console ships are served: no path from the request reaches the disk.
HttpResponse GetStaticPage(const std::string& staticFolder, const std::string& path);

}  // namespace web
