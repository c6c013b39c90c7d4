#include "app/QueuedStatusPrinter.h"

namespace plakor {
namespace {

// What the stream holds in its own buffer goes out before the queued lines.
int FlushedDescriptor(std::FILE* out) {
  std::fflush(out);
  return ::fileno(out);
}

}  // namespace

QueuedStatusPrinter::QueuedStatusPrinter(std::FILE* out)
    : writer_(FlushedDescriptor(out), "status lines") {}

}  // namespace plakor
