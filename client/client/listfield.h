#pragma once

#include <QComboBox>
#include <QHash>

namespace vtr::client {

// A drop-down list that takes no typed text. A value it does not hold (changed outside the
// system) is still shown, as an extra entry that lasts until another value is shown, so a
// save writes it back unchanged. It is as wide as its minimum contents length and an icon,
// whatever its entries.
class ListField : public QComboBox
{
public:
    explicit ListField(QWidget* parent = nullptr);

    // What AdjustToMinimumContentsLengthWithIcon gives, without setting it: setting a size
    // policy builds the drop-down part at once, a third of what making the list costs, when
    // it may never be opened.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
