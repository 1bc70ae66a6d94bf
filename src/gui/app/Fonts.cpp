/*
 * Maps the family names the forms were designed with onto families installed here, through Qt's
 * process-wide substitution table. When the named family is missing, Qt tries each substitute list
 * in order.
 */
#include "gui/app/Fonts.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace qel {

void installFontSubstitutions() {
    // The proportional IPA P Gothic comes first, then IPAex, then the fixed-pitch IPA Gothic as a
    // last resort.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               QStringList{QStringLiteral("IPAPGothic"),
                                           QStringLiteral("IPAexGothic"),
                                           QStringLiteral("IPAGothic")});
    // The list's fixed-pitch font: IPA Gothic is monospaced and holds the
    // Japanese explanations.
    QFont::insertSubstitutions(QStringLiteral("Terminal"),
                               QStringList{QStringLiteral("IPAGothic"),
                                           QStringLiteral("DejaVu Sans Mono")});
    // This is the family that the English captions put on the operation buttons. A Japanese face
    // is the second choice when the first is not installed.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), QStringList{QStringLiteral("DejaVu Sans"),
                                                                     QStringLiteral("IPAPGothic")});
}

} // namespace qel
