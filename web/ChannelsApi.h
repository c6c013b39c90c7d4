#pragma once

#include "web/DataFolders.h"
#include "web/HttpExchange.h"

namespace web {

// The channel list (config.txt) through tidewell's ChannelEdit checks and
// ChannelListStore saves. The list is shown with a revision (a print of the
// file's bytes); a change carries it back and is refused (409) when the
// file changed since.

// GET /api/channels
HttpResponse GetChannels(const DataFolders& folders);
// POST /api/channels/add {revision, channel: {...}, confirm}
HttpResponse AddChannel(const DataFolders& folders, const nlohmann::json& body);
// POST /api/channels/modify {revision, row, channel: {...}}
HttpResponse ModifyChannel(const DataFolders& folders, const nlohmann::json& body);
// POST /api/channels/delete {revision, row}
HttpResponse DeleteChannel(const DataFolders& folders, const nlohmann::json& body);
// POST /api/channels/settings {revision, sendPeriodMs, orderByNumber}
HttpResponse ChangeChannelSettings(const DataFolders& folders, const nlohmann::json& body);

}  // namespace web
