#pragma once

#include "common/recordform.h"

#include <QString>
#include <QWidget>

#include <array>
#include <span>
#include <string>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::admin {

// One text box of a source or agent window: a QLineEdit, or a multi-line TextArea for a note.
// Box 0 holds the name, box 14 the number the record got from its counter.
struct EntryField
{
    std::size_t box; // index in the window's txtbox
    const char* caption;
    const char* column; // empty: the window fills the box itself
    const char* tag;    // field class; empty: a read-out
    int maxlength;
    bool note = false; // a long free text on several lines, across the window
};

// What tells the source window from the agent window.
struct EntryKind
{
    QString title;        // "Source Entry"
    QString noun;         // "source", as the messages name a record
    QString addcaption;   // "&Add source"
    std::string select;   // the record set's query
    std::string counter;  // the sysinfo column that numbers new records
    std::string idcolumn; // where a new record's number goes
    common::CounterTexts texts;
    QString findcaption; // the find window's prompt
    QString findsql;     // its list: the names in the first column
    common::RecordForm::AfterSave aftersave;
};

// The sources' and agents' maintenance windows: a record bar over the program's shared record
// set, a name that never changes once saved, a number taken from a counter of sysinfo when a
// new record is saved, and the character rules of the name and the telephone numbers.
class EntryWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::size_t kName = 0;
    static constexpr std::size_t kNumber = 14;

    // Add, Save, Cancel, |<, <, Edit, >, >|, Find, Exit
    std::array<QPushButton*, 10> cmdbutton{};
    // Beside the record bar; disabled on a file that keeps no history.
    QPushButton* cmdhistory = nullptr;
    QLabel* lblreccount;

    // The telephone and fax boxes, each held to the characters a number may have: telephone,
    // alternate telephone, fax, alternate fax.
    std::array<std::size_t, 4> phoneboxes() const;

protected:
    EntryWindow(common::Program& program, EntryKind kind, QWidget* parent);

    // Makes `field`'s box in `txtbox` with its caption label beside it; returns the label.
    QLabel* addbox(const EntryField& field, std::span<QWidget*> txtbox);
    // Lays out one more captioned control; returns the label.
    QLabel* addfield(const QString& caption, QWidget* control);
    // After the fields: adds the button row, opens the program's record set on the records
    // and shows the first. Throws db::Error.
    void open(std::span<QWidget* const> txtbox, std::span<const EntryField> fields);

    common::Program& program() const { return program_; }
    common::RecordForm& form() const { return *form_; }
    // A single-line box of the window's txtbox.
    QLineEdit* line(std::size_t box) const;

    // The window's own controls: filled for each record shown, opened when an entry starts,
    // and written when it is saved. False from completeentry refuses the save; it has told
    // the user why.
    virtual void showrecord() {}
    virtual void startentry() {}
    virtual bool completeentry() { return true; }

    void closeEvent(QCloseEvent* event) override;

private:
    void buildbar();
    void addentry();
    void editentry();
    void saveentry();
    void cancelentry();
    void findentry();
    void viewhistory();
    void showhistorystate();
    bool valid();
    bool refuse(std::size_t box, const QString& text);

    common::Program& program_;
    EntryKind kind_;
    QGridLayout* grid_;
    int row_ = 0;
    int column_ = 0;
    std::span<QWidget* const> txtbox_;
    std::span<const EntryField> fields_;
    std::string namecolumn_;
    common::RecordForm* form_ = nullptr;
};

} // namespace vtr::admin
