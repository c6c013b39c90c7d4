// The actions that break an invariant today because of a fault being mended
// elsewhere. They are off in the default set; each goes back on once its
// fault is mended (or run them all with --all-actions).

#include "tests/simulation/Simulation.h"

namespace sim {

const std::vector<KnownFault>& KnownFaults() {
  static const std::vector<KnownFault> faults = {
      {"plakor", "replace-picture",
       "nothing-written-unasked: the engine raises ad_version by writing adv_config.ini"},
      {"plakor", "hand-edit-same-version",
       "nothing-written-unasked: the engine raises ad_version by writing adv_config.ini"},
      {"plakor", "delete-ad",
       "nothing-written-unasked: a delete renumbers without a new version, and the engine "
       "raises it by writing adv_config.ini"},
      {"plakor", "reload-storm",
       "ads-come-round: a reload starts the pass again from the first ad, so under frequent "
       "reloads the last ads are never sent"},
      {"plakor", "slow-writer",
       "air-kept-on-bad-reload: a reload during an in-place write puts the half-read "
       "catalogue on the air"},
      {"plakor", "plant-link",
       "nothing-written-outside: a save writes through a link planted in the data folder"},
      {"tidewell", "plant-link",
       "nothing-written-outside: a save writes through a link planted in the data folder"},
      {"tidewell", "hand-unknown-key", "save-keeps-lines: a save drops the lines the reader skipped"},
      {"tidewell", "hand-bad-line", "save-keeps-lines: a save drops the lines the reader refused"},
      {"tidewell", "hand-after-end", "save-keeps-lines: a save drops the records after @end#"},
      {"tidewell", "hand-cut-short",
       "save-keeps-lines: after a partial read the next save writes the table over the file"},
      {"tidewell", "hand-edit",
       "save-keeps-lines: a save writes the window's table over a hand edit it never read"},
      {"tidewell", "restart",
       "one-content-per-version: a restart starts from the file's @version, behind the air's, "
       "and sends a new content under a version already on the air"},
      {"tidewell", "kill-mid-save",
       "one-content-per-version: the killed window is started again (see restart)"},
  };
  return faults;
}

}  // namespace sim
