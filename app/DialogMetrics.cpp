#include "app/DialogMetrics.h"

#include <QStringList>

namespace {

// Faces tried after the template's own, so that Hangul and Latin labels both render.
const QStringList kKoreanFallbackFaces{"Gulim", "NanumGothic", "Noto Sans CJK KR", "UnDotum",
                                       "Baekmuk Gulim"};

// number * numerator / denominator rounded to the nearest integer, halves away from zero.
int MulDiv(int number, int numerator, int denominator) {
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    const long long rounded = product >= 0 ? product + half : product - half;
    return static_cast<int>(rounded / denominator);
}

}  // namespace

QFont MakeDialogFont(const DialogFont& font) {
    QFont result;
    result.setFamilies(QStringList{QString::fromUtf8(font.faceName)} + kKoreanFallbackFaces);
    result.setPointSize(font.pointSize);
    // Weights share the 100-900 scale; 0 means the normal weight.
    result.setWeight(font.weight == 0 ? QFont::Normal : static_cast<QFont::Weight>(font.weight));
    result.setItalic(font.italic);
    return result;
}

DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics) {
    static const QString kLetters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int averageWidth = (metrics.horizontalAdvance(kLetters) / 26 + 1) / 2;
    return {averageWidth, metrics.height()};
}

QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units) {
    return QRect(MulDiv(rect.x, units.cx, 4), MulDiv(rect.y, units.cy, 8),
                 MulDiv(rect.cx, units.cx, 4), MulDiv(rect.cy, units.cy, 8));
}
