#pragma once

#include <QWidget>

#include <array>

class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::admin {

// The administrator's main menu. It hides while one of its windows is open; closing that
// window brings it back. Closing the menu closes the database and ends the program.
class frmmenu : public QWidget
{
    Q_OBJECT

public:
    explicit frmmenu(common::Program& program, QWidget* parent = nullptr);

    // Indexed as the menu has always numbered them; there is no button 15.
    std::array<QPushButton*, 20> cmdbutton{};

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry;
    static const std::array<Entry, 19>& entries();
    void buildLayout();
    template <typename Window> void openwindow();
    // Opens the lookup list at `List` of lookuplists().
    template <std::size_t List> void openlist();
    void showwindow(QWidget* window);
    void repair();
    void about();
    void exit();

    common::Program& program_;
};

} // namespace vtr::admin
