#pragma once
// The icon of points in a styled KMZ: a white disc with a dark rim, as PNG, so that an
// IconStyle's colour tints the disc to the class's colour and the rim keeps it apart from
// any background.

#include <string>

// The PNG file's bytes, the same every time.
const std::string& PointIconPng();
