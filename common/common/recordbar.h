#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <span>

class QPushButton;

// Button masks: character i ("1" enabled, anything else disabled) is the state of
// cmdbutton[i]. The record bar is New, Save, Cancel, |<, <, Edit, >, >|, Find, Exit.

namespace vtr::common {

// Where each button of the ten-button record bar sits in a window's cmdbutton. A window may
// give a place a command of its own (User Maintenance's Disable at kFind).
namespace recordbar {
inline constexpr std::size_t kNew = 0;
inline constexpr std::size_t kSave = 1;
inline constexpr std::size_t kCancel = 2;
inline constexpr std::size_t kFirst = 3;
inline constexpr std::size_t kPrevious = 4;
inline constexpr std::size_t kEdit = 5;
inline constexpr std::size_t kNext = 6;
inline constexpr std::size_t kLast = 7;
inline constexpr std::size_t kFind = 8;
inline constexpr std::size_t kExit = 9;
} // namespace recordbar

// Indexes of the buttons that move to the first, previous, next and last record.
struct MoveButtons
{
    std::size_t first;
    std::size_t previous;
    std::size_t next;
    std::size_t last;
};

inline constexpr MoveButtons kRecordBarMoves{recordbar::kFirst, recordbar::kPrevious,
                                             recordbar::kNext, recordbar::kLast};

// While a new or existing record is being edited.
inline const QString kEditingMask = QStringLiteral("0110000000");

// The masks of a button row that moves through records, one for each situation.
struct RecordMasks
{
    QString editing; // a new or existing record is being edited
    QString first;   // the first of several records
    QString middle;  // neither the first nor the last
    QString last;    // the last of several records
    QString single;  // exactly one record
    QString none;    // no records

    // The mask at 1-based `position` of `count` records. Empty when the position is outside
    // the records, which leaves the buttons as they are.
    QString browsing(int position, int count) const;
};

// The standard masks of the ten-button record bar.
const RecordMasks& recordbarmasks();

// The record bar's navigation mask at 1-based `position` of `count` records.
QString recordbarmask(int position, int count);

// Applies `mask` (blanks around it ignored) to the window's button row and paints the
// result at once. Buttons beyond the mask's end keep their state.
void setbuttons(std::span<QPushButton* const> cmdbutton, QStringView mask);

} // namespace vtr::common
