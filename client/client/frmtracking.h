#pragma once

#include "client/trackingrecord.h"

#include "db/recordset.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
class RecordForm;
} // namespace vtr::common

namespace vtr::client {

class ListField;
class MaskEdBox;

// The desk's working window: one tracking record at a time, browsed, added and edited under
// the record lock. Shown without being modal; its Exit (or closing it while browsing) ends it.
// While a record is being added or edited it cannot be closed but by Save or Cancel.
class frmtracking : public QDialog
{
    Q_OBJECT

public:
    explicit frmtracking(common::Program& program, QWidget* parent = nullptr);
    ~frmtracking() override;

    // Opens browsing on the record numbered `record`, not the first; call it before show().
    void openat(std::int64_t record) { startat_ = record; }

    // Bound boxes: line edits, but txtbox[4] (the description) is a multi-line TextArea.
    std::array<QWidget*, 28> txtbox;
    std::array<ListField*, 11> cmbbox;
    std::array<MaskEdBox*, 22> mskdate;
    QLineEdit* txtsource;
    QPushButton* cmdsource;
    QPushButton* cmdsourcedetails;
    QCheckBox* chkbox;
    QPushButton* cmdprtrecord;
    QPushButton* cmdaddnote;
    QPushButton* cmdviewnote;
    // Disabled on a file that keeps no history.
    QPushButton* cmdhistory;
    // New Record, Save, Cancel, |<, <, Edit, >, >|, Find, Exit
    std::array<QPushButton*, 10> cmdbutton;
    QLabel* lblreccount;
    std::array<QLabel*, 50> lblfield;

    // Escape or the window's frame: ends the window as Exit does, but only while browsing.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Builder;

    void bindfields();
    void opening();
    void filllists();
    void filllist(const char* sql, std::size_t index);
    void showrecord();
    void clearfields();
    void showbrowsing();
    void showoverdue(bool onrecord);

    bool checklogin();
    bool checkrecordlock();
    // Offers to release the lock of a holder whose session stopped answering.
    enum class StaleLock { Live, Kept, Released };
    StaleLock offerrelease(const QString& holder);
    bool lockrecord();
    void unlockrecord();
    bool checkdates();
    bool checknumbers();
    bool refusefield(QWidget* field, const QString& text);
    Entry entry() const;

    void newrecord();
    void saverecord();
    void cancelrecord();
    void editrecord();
    void findbyreference();
    void exitwindow();
    void picksource();
    void sourcedetails();
    void printrecord();
    void addnote();
    void viewnotes();
    void viewhistory();

    db::Recordset& rows() const;
    QString recordnumber() const;

    common::Program& program_;
    common::RecordForm* form_ = nullptr;
    std::optional<db::Recordset> account_;
    std::optional<SourceNames> sourcenames_;
    bool activated_ = false;
    bool editing_ = false;
    std::int64_t editedid_ = 0; // the record locked for the edit
    std::optional<std::int64_t> startat_;
};

} // namespace vtr::client
