#pragma once

#include <QFontMetrics>

namespace plakor::ui {

// Dialog-unit positions of the resource templates, in pixels of a font: a
// horizontal unit is a quarter of the average character width, a vertical
// one an eighth of the character height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFontMetrics& metrics)
      : baseX_(metrics.horizontalAdvance(QStringLiteral(
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                   52.0),
        baseY_(metrics.height()) {}

  int X(int units) const { return static_cast<int>(units * baseX_ / 4.0 + 0.5); }
  int Y(int units) const { return static_cast<int>(units * baseY_ / 8.0 + 0.5); }

 private:
  double baseX_;
  double baseY_;
};

}  // namespace plakor::ui
