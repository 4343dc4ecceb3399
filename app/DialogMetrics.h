#pragma once
// The dialog font and the conversion of dialog units to pixels from that font's metrics.

#include <QFont>
#include <QFontMetrics>
#include <QRect>

#include "app/DialogTemplate.h"

// Pixels per four horizontal and per eight vertical dialog units.
struct DialogBaseUnits {
    int cx;
    int cy;
};

// The template's font; faces that are not installed fall back to a Korean-capable one.
QFont MakeDialogFont(const DialogFont& font);

// Horizontal: the average width of the Latin letters; vertical: the font's line height.
DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics);

// Each of position and size scaled on its own, rounding to the nearest pixel.
QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units);
