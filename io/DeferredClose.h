#pragma once
// Closes descriptors on a thread of its own, off the path of the conversion that asked: the
// last descriptor of a replaced document's old file, whose blocks the file system frees when
// it is closed (tens of milliseconds for a file of hundreds of megabytes). Every descriptor
// handed over is closed before the process exits.

namespace io {

// Takes fd over; closes it at once where no thread can be started.
void CloseLater(int fd);

}  // namespace io
