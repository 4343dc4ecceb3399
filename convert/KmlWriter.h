#pragma once
// Writes the geometry store of a loaded layer as a KML 2.2 document: one line-string
// placemark per part, all sharing one line style.

#include <string>
#include <string_view>

#include "convert/Utf8Stream.h"

class CGeometryStore;

// Writes the document for store (borrowed, unchanged) to kmlPath. True once it is complete on
// disk. False when the file cannot be written or any write fails; an existing file at kmlPath
// is then as it was (or, where it had to be written in place, emptied) and nothing is left
// beside it. On failure, error (when given) receives the errno value that tells why, or 0.
bool WriteKmlDocument(const std::string& kmlPath, CGeometryStore* store, int* error = nullptr);

// Writes text, narrow text in the user's code page, to stream as UTF-8. False once the stream
// has failed or the text is not valid in the code page.
bool WriteUtf8(CUtf8Stream& stream, std::string_view text);

// Text the writer formats itself in its on-disk form: ASCII with CR LF line ends, such as
// coordinate lines. It needs neither a conversion nor a line-end translation.
struct DiskAscii {
    std::string_view bytes;
};

// Writes text to stream as it is: ASCII is its own UTF-8. False once the stream has failed.
bool WriteUtf8(CUtf8Stream& stream, DiskAscii text);
