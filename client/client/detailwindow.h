#pragma once

#include "db/recordset.h"

#include <QDialog>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>

class QFormLayout;
class QLabel;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::client {

// One read-only box of a detail window: txtbox(box) shows `column`, captioned by
// lblinfo(label).
struct DetailField
{
    int box;
    int label;
    const char* caption;
    const char* column;
    bool multiline = false;
};

// What makes one detail window: its table, the column that selects its row, its fields and
// the report its Print button runs with the text of txtbox(0).
struct DetailShape
{
    QString title;
    const char* table;
    const char* selectedBy;
    std::span<const DetailField> fields;
    QString printCaption;
    QString reportFile;
};

// A modal, read-only window over one row. Every time it is shown, and again whenever a
// window it opened over itself closes, it shows the row afresh (activation).
class DetailWindow : public QDialog
{
    Q_OBJECT

public:
    // The box that shows the row's number, at the top right.
    static constexpr int kIdBox = 14;

    // The text box `index` shows: a single line, or a note.
    QString boxtext(int index) const;

    std::array<QWidget*, 17> txtbox{};
    std::map<int, QLabel*> lblinfo;
    std::array<QPushButton*, 1> cmdbutton{}; // E&xit
    QPushButton* cmdprint;

    void done(int result) override;

protected:
    DetailWindow(common::Program& program, const DetailShape& shape, QWidget* parent);

    // Makes the rows whose selecting column equals `value` (as text compares, without regard
    // to letter case) the window's record set; the window shows the first. Throws db::Error.
    void select(const QString& value);
    // The shown row's value, or null when the record set holds no row.
    db::Value field(const char* column) const;
    // What a window adds to the activation steps, after its boxes are filled.
    virtual void activated() {}
    // Shows `window` modally over this one, then runs the activation steps again.
    void showover(QDialog& window);
    void showEvent(QShowEvent* event) override;

    common::Program& program_;
    // The single-line boxes, above the notes.
    QFormLayout* lines_;

private:
    void activate();
    // The activation steps, a failure shown in a message.
    void reactivate();
    void print();

    const DetailShape& shape_;
    std::optional<db::Recordset> rs_;
};

} // namespace vtr::client
