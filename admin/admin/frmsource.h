#pragma once

#include "admin/entrywindow.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::admin {

// "Source Entry": the image sources, in number order. A new source takes its number from
// sysinfo's nextsource; a source's name never changes once saved, and sources are never
// deleted. Each source names its agent, picked by company, and its graphic type and target
// range from their lists.
class frmsource : public EntryWindow
{
    Q_OBJECT

public:
    // Opens the program's shared record set on the sources and reads the two lists.
    // Throws db::Error.
    explicit frmsource(common::Program& program, QWidget* parent = nullptr);

    // name, address 1-3, county, postcode, telephone, alt. telephone, fax, alt. fax, email,
    // alt. email, note 1 and 2 (multi-line TextAreas, the others QLineEdits), the source
    // number (read-out)
    std::array<QWidget*, 15> txtbox{};
    // captions in the order the window shows them
    std::array<QLabel*, 18> lblinfo{};
    QLineEdit* txtagent; // the agent's company; filled only by the picker
    QPushButton* cmdagent;
    QComboBox* combgfx; // graphic type
    QComboBox* cmbage;  // target range

protected:
    void showrecord() override;
    void startentry() override;
    bool completeentry() override;

private:
    void pickagent();
    void clearentry();
};

} // namespace vtr::admin
