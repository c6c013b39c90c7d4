#pragma once

#include "web/DataFolders.h"
#include "web/HttpExchange.h"

namespace web {

// The ad catalogue (adv_config.ini) through the same Qt-free rules as the
// plakor window. Every change carries the revision of the entry it was
// made on and is refused (409, with what changed) when [pic-N] no longer
// holds it.

// GET /api/catalogue: the entries by ad type, and the channels to tick.
HttpResponse GetCatalogue(const DataFolders& folders);
// GET /api/catalogue/entry?n=N: one entry with what its picture check says.
HttpResponse GetCatalogueEntry(const DataFolders& folders, const HttpRequest& request);
// POST /api/catalogue/fields {number, revision, fields: {posX, posY, duration, text1, text2, stbType}}
HttpResponse ChangeEntryFields(const DataFolders& folders, const nlohmann::json& body);
// POST /api/catalogue/rename {number, revision, name}
HttpResponse RenameEntry(const DataFolders& folders, const nlohmann::json& body);
// POST /api/catalogue/channel {number, revision, position, on}
HttpResponse TickEntryChannel(const DataFolders& folders, const nlohmann::json& body);
// POST /api/catalogue/delete {number, revision}
HttpResponse DeleteEntry(const DataFolders& folders, const nlohmann::json& body);
// POST /api/catalogue/upload?type=T&file=NAME, the picture's bytes as the body.
HttpResponse UploadPicture(const DataFolders& folders, const HttpRequest& request);
// GET /api/picture?n=N: the entry's picture, only from inside the data folders.
HttpResponse GetPicture(const DataFolders& folders, const HttpRequest& request);

// Largest picture taken by an upload.
inline constexpr std::size_t kMaxUploadBytes = 4 * 1024 * 1024;

}  // namespace web
