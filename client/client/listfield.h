#pragma once

#include <QComboBox>

namespace vtr::client {

// A drop-down list that takes no typed text. A value it does not hold (changed outside the
// system) is still shown, as an extra entry that lasts until another value is shown, so a
// save writes it back unchanged.
class ListField : public QComboBox
{
public:
    explicit ListField(QWidget* parent = nullptr);

    // Shows `value`; the blank entry for an empty one.
    void showvalue(const QString& value);

private:
    int extra_ = -1;
};

} // namespace vtr::client
