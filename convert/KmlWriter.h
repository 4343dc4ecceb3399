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
// beside it.
bool WriteKmlDocument(const std::string& kmlPath, CGeometryStore* store);

// Writes text, narrow text in the user's code page, to stream as UTF-8. False once the stream
// has failed or the text is not valid in the code page.
bool WriteUtf8(CUtf8Stream& stream, std::string_view text);
