#pragma once

namespace plakor {

// The status lines that open and close a run, the same in the window and
// headless; the warnings list knows them as routine.
inline constexpr const char* kStartLine = "Start running advertise ...";
inline constexpr const char* kStopLine = "Stop running advertise ...";

}  // namespace plakor
