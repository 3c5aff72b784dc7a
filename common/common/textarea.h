#pragma once

#include <QPlainTextEdit>

namespace vtr::common {

// A multi-line text box with a vertical scroll bar that takes at most `maxlength` characters,
// as its column holds: what is typed or pasted beyond that is dropped.
class TextArea : public QPlainTextEdit
{
public:
    explicit TextArea(int maxlength, QWidget* parent = nullptr);

    int maxLength() const { return maxlength_; }

private:
    void keepwithin();

    int maxlength_;
};

} // namespace vtr::common
