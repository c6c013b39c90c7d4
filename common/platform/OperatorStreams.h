#pragma once

#include <string>
#include <string_view>

namespace platform {

// What the operator reads of a headless program: status lines on standard
// output, problems on standard error as "PROGRAM: TEXT". Under the journal
// each line starts with the "<N>" priority journald reads.

// The syslog priorities the lines carry under the journal.
enum class Priority : int {
  kError = 3,
  kWarning = 4,
  kStatus = 6,
};

// Whether the standard streams go to the journal: systemd sets
// $JOURNAL_STREAM to "DEVICE:INODE" of the stream it takes, and a child
// inherits the variable even when its stderr goes elsewhere
// ("prog > file"), so stderr must be that very stream.
bool UnderJournal();

// Whether `value` ("DEVICE:INODE") names the file open on `fd`.
bool JournalStreamNames(const char* value, int fd);

// "<N>" under the journal, else empty.
std::string PriorityPrefix(Priority priority);

// Under the journal, makes every line written through stdout start with
// "<6>" and every line through stderr with "<3>", unless the line brings
// its own "<N>". Call first thing in main, before anything is written.
// Elsewhere it does nothing.
void MarkStandardStreamsForJournal();

// One warning line on stderr, at once: "<4>" under the journal, then
// "PROGRAM: TEXT".
void WarnOnStderr(std::string_view program, std::string_view text);

}  // namespace platform
