#pragma once

#include <functional>

#include "web/DataFolders.h"
#include "web/HttpExchange.h"

namespace web {

// GET /api/air: what each sender publishes of what it sends (its status
// file in its data folder), judged as the windows judge it, and what a box
// receives when the air is watched ("box": null when it is not).
HttpResponse GetAir(const DataFolders& folders, const std::function<nlohmann::json()>& boxReport = {});

}  // namespace web
