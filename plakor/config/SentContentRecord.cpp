/*
 * Both calls build a SentRecord with the same format, so loading and storing use one file name and
 * one key.
 */
#include "plakor/config/SentContentRecord.h"

namespace plakor {

files::SentRecord::Loaded LoadSentContent(const std::string& folder) {
  return files::SentRecord(folder, kSentRecordFormat).Load();
}

files::SaveOutcome WriteSentContent(const std::string& folder, const SentContent& content) {
  return files::SentRecord(folder, kSentRecordFormat).Store(content);
}

}  // namespace plakor
