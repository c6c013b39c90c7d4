#pragma once

#include "web/DataFolders.h"
#include "web/HttpExchange.h"

namespace web {

// GET /api/air: what each sender publishes of what it sends (its status
// file in its data folder), judged as the windows judge it.
HttpResponse GetAir(const DataFolders& folders);

}  // namespace web
