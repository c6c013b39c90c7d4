#pragma once

#include <cstdio>

#include "plakor/app/CommandLine.h"

namespace plakor {

// Builds the stream as a run does and writes one pass, in wire order and
// with the continuity counter from 0, as raw TS packets into the dump file
// ("-": standard output); no socket, no pacing. Nothing else goes to
// standard output: problems and the closing summary ("wrote N packets, M
// sections, K ads to FILE") go to `err`. 0 on success, 1 when nothing could
// be built or written.
int RunDumpTs(const CommandLine& options, std::FILE* err);

}  // namespace plakor
