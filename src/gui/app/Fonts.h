#pragma once
// Fonts the forms are designed with, mapped to families this platform ships.

namespace qel {

// The forms' Japanese design font "ＭＳ Ｐゴシック" is drawn with IPA P Gothic
// (metric-compatible), and "Tahoma" with a close sans-serif face. Call once
// after the QApplication exists.
void installFontSubstitutions();

} // namespace qel
