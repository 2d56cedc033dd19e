#pragma once
// The screen themes as Qt palettes over the Fusion style; theme 99 is the plain system
// style with its own palette.

#include <QColor>

namespace tavernix::ui {

void ApplyThemePalette(int theme);
// The window colour of a theme (for tests and the screenshots).
QColor ThemeWindowColor(int theme);

} // namespace tavernix::ui
