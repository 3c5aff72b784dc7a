#pragma once

#include <QComboBox>
#include <QHash>

namespace vtr::client {

// A drop-down list that takes no typed text. A value it does not hold (changed outside the
// system) is still shown, as an extra entry that lasts until another value is shown, so a
// save writes it back unchanged.
class ListField : public QComboBox
{
public:
    explicit ListField(QWidget* parent = nullptr);

    // Replaces the entries.
    void setentries(const QStringList& entries);
    // Shows `value`; the blank entry for an empty one.
    void showvalue(const QString& value);

private:
    // The first entry of each text: browsing looks a value up on every move.
    QHash<QString, int> indexof_;
    int extra_ = -1;
};

} // namespace vtr::client
