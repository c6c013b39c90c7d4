#pragma once

#include <string>
#include <vector>

namespace plakor {

// The files a run of the folder's stream reads: adv_config.ini and the
// picture of every ad it names (as the engine resolves them). What
// `--follow` watches.
std::vector<std::string> FollowedFiles(const std::string& dataFolder);

}  // namespace plakor
