#pragma once
// The update area of the navigation panel, below the version label: the new-version notice
// and "Update Now", made hidden at start and shown once a newer version is announced, and the
// download's bar, which takes the button's place. It shows; the window's update actions
// (update_ui.cpp) decide.

#include <QObject>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace brisane {

class UpdatePanel : public QObject {
    Q_OBJECT

  public:
    // The area stands in `column`, the panel's stack, just below `above`.
    UpdatePanel(QWidget& panel, QVBoxLayout& column, QWidget& above);

    // The notice "Version {version} available!" and "Update Now"; false, and nothing
    // changes, once an offer has been shown this run.
    bool show_offer(const std::string& version);
    void focus_offer();
    // The bar takes the button's place, keeping its 10 px above and below; false when a
    // download was begun already.
    bool show_download();
    void show_progress(std::uint64_t count, std::uint64_t total);
    // The button again, 10 px below the full bar: the staged update waits for a press.
    void offer_staged();
    // The button goes, with its space above, as the staged update is handed over.
    void take_staged_offer();

  signals:
    void update_pressed();

  private:
    QWidget& panel_;
    QVBoxLayout& column_;
    QWidget& above_;
    QLabel* new_ver_label = nullptr;
    QPushButton* update_btn = nullptr;
    QProgressBar* upd_progress = nullptr;
    bool offered_ = false;
};

}  // namespace brisane
