#pragma once

#include <QString>

class QComboBox;
class QLineEdit;

// What the program puts into a box is read from its start, as the user reads it; where it
// does not fit the box, hovering over the box shows it whole.

namespace vtr::common {

void showvalue(QLineEdit& box, const QString& text);
// After the program has chosen or set `list`'s entry.
void showvalue(QComboBox& list);

} // namespace vtr::common
