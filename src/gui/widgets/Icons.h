#pragma once
// The program's pictures, drawn in code: the window icon and the three icons
// of the visible menu (options, language, version).

#include <QIcon>
#include <QPixmap>

namespace qel {

QIcon programIcon();
// The program's icon as one picture of the given edge length.
QPixmap programPixmap(int size);
QIcon optionsIcon();
QIcon languageIcon();
QIcon versionIcon();

} // namespace qel
