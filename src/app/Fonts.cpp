/*
 * Registers fallback families for the Japanese design font and for Tahoma, so forms designed with
 * them find installed fonts; Qt tries each list in order.
 */
#include "app/Fonts.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace qel {

void installFontSubstitutions() {
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               QStringList{QStringLiteral("IPAPGothic"),
                                           QStringLiteral("IPAexGothic"),
                                           QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), QStringList{QStringLiteral("DejaVu Sans"),
                                                                     QStringLiteral("IPAPGothic")});
}

} // namespace qel
