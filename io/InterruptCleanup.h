#pragma once
// Cleans up after unfinished documents when the process is interrupted (SIGINT, SIGTERM,
// SIGHUP): their temporary files are removed and targets written in place are emptied, so that
// an interrupted run leaves the old documents, an empty one where it wrote in place, and
// nothing else. What to clean is kept in a fixed number of slots that the signal handler reads
// without a lock.

#include <string>

namespace io {

namespace interrupt {

// How many documents may be covered at the same time; enough for one per worker.
inline constexpr int kTemporaryFileSlots = 64;

// Covers path until Release; returns its slot, or -1 when every slot is taken or the name is
// too long to keep (the file is then left behind by an interruption). Thread-safe.
int Cover(const std::string& path);
// Covers a target written in place until Release: the handler stops the writes through
// writeFd (it then names the null device) and empties the file through keptFd, a descriptor
// of the same file that stays open after writeFd. Returns the slot, or -1. Thread-safe.
int CoverInPlace(int writeFd, int keptFd);
// Stops covering the slot that Cover or CoverInPlace returned; -1 is ignored. Call it once the file
// has been renamed or removed, and before a covered descriptor is closed. Thread-safe.
void Release(int slot);

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except for a signal that is ignored
// (a run under nohup keeps ignoring SIGHUP). The handler removes every covered temporary file and
// empties every covered target, then the signal takes its default course, so the process ends as
// interrupted.
void InstallHandlers();

// Ignores SIGPIPE and SIGXFSZ, which would end the process in the middle of a document: a
// reader of the messages that went away (`| head`) is no reason to stop converting, and a
// document past the file-size limit (`ulimit -f`) is a write that fails with EFBIG, reported
// and cleaned up as every failed write is.
void IgnoreWriteSignals();

}  // namespace interrupt

}  // namespace io
