#pragma once

#include <memory>
#include <string>

#include "plakor/ui/shell/CMainFrame.h"

namespace plakor::ui {

// The whole window on `dataFolder`: the frame, then the catalogue pane (which
// loads adv_config.ini), the channel pane (which reads config.txt) and the
// ad editor, then the first run. `setup.installPanes` is replaced.
std::unique_ptr<CMainFrame> OpenPlakorWindow(const std::string& dataFolder, FrameSetup setup = {});

}  // namespace plakor::ui
