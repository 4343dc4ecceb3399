#pragma once
// Removes the temporary files of unfinished documents when the process is interrupted
// (SIGINT, SIGTERM, SIGHUP), so that an interrupted run leaves the old documents and nothing
// else. Names are kept in a fixed number of slots that the signal handler reads without a lock.

#include <string>

namespace interrupt {

// How many temporary files may be covered at the same time; enough for one per worker.
inline constexpr int kTemporaryFileSlots = 64;

// Covers path until Release; returns its slot, or -1 when every slot is taken or the name is
// too long to keep (the file is then left behind by an interruption). Thread-safe.
int Cover(const std::string& path);
// Stops covering the slot that Cover returned; -1 is ignored. Call it once the file has been
// renamed or removed. Thread-safe.
void Release(int slot);

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except for a signal that is ignored
// (a run under nohup keeps ignoring SIGHUP). The handler removes every covered file, then the
// signal takes its default course, so the process ends as interrupted.
void InstallHandlers();

// Ignores SIGPIPE and SIGXFSZ, which would end the process in the middle of a document: a
// reader of the messages that went away (`| head`) is no reason to stop converting, and a
// document past the file-size limit (`ulimit -f`) is a write that fails with EFBIG, reported
// and cleaned up as every failed write is.
void IgnoreWriteSignals();

}  // namespace interrupt
