/*
 * Answers GET /api/air by judging each sender from its status file: the fields read, the file's
 * age and whether the process whose pid the file names still lives. Both senders' results are
 * combined with the box report when a callback supplies one.
 */
#include "web/AirApi.h"

#include <chrono>

#include "common/files/StatusFile.h"
#include "plakor/engine/AdStream.h"
#include "tidewell/BroadcastLoop.h"
#include "web/ShownText.h"

namespace web {
namespace {

using nlohmann::json;

// Values outside the listed states fall back to "none".
std::string_view StateWord(files::PublisherState state) {
  switch (state) {
    case files::PublisherState::kNoStatus: return "none";
    case files::PublisherState::kRunning: return "running";
    case files::PublisherState::kStopped: return "stopped";
    case files::PublisherState::kGone: return "gone";
  }
  return "none";
}

json SenderJson(const std::string& path) {
  const auto fields = files::ReadStatusFile(path);
  const auto age = files::FileAge(path);
  const bool lives = fields && files::ProcessLives(files::StatusValue(*fields, "pid"));
  const files::PublisherState state =
      files::JudgePublisher(fields, age.value_or(std::chrono::seconds::max()), lives);
  json shown = json::object();
  if (fields) {
    // Every key and value is passed through ShownFileName before it is shown.
    for (const auto& [key, value] : *fields) shown[ShownFileName(key)] = ShownFileName(value);
  }
  // ageSeconds is -1 when the file's age could not be read.
  return {{"state", std::string(StateWord(state))},
          {"text", ShownFileName(files::DescribePublishedStatus(state, fields))},
          {"ageSeconds", age ? age->count() : -1},
          {"fields", shown}};
}

}  // namespace

HttpResponse GetAir(const DataFolders& folders, const std::function<nlohmann::json()>& boxReport) {
  // An empty callback, the default, gives "box": null.
  return JsonResponse(200, {{"plakor", SenderJson(folders.plakor + "/" + std::string(plakor::kSenderStatusFileName))},
                            {"tidewell", SenderJson(folders.tidewell + "/" +
                                                    std::string(tidewell::kSenderStatusFileName))},
                            {"box", boxReport ? boxReport() : json(nullptr)}});
}

}  // namespace web
