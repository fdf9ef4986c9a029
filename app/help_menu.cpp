// The Help menu: the user guide, the About box, and the update check on demand
// (update_ui.cpp).

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

#include "app/brisane_app.hpp"
#include "app/project_page.hpp"
#include "app/user_guide.hpp"

namespace brisane {

void brisaneApp::build_help_menu(QMenuBar* bar) {
    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("help_menu");
    guide_action = help->addAction("User &Guide");
    guide_action->setObjectName("guide_action");
    guide_action->setShortcut(QKeySequence(Qt::Key_F1));
    guide_action->setShortcutContext(Qt::WindowShortcut);
    addAction(guide_action);
    connect(guide_action, &QAction::triggered, this, [this] { show_user_guide(); });
    help->addSeparator();
    about_action = help->addAction("&About Brisane Design Tool");
    about_action->setObjectName("about_action");
    connect(about_action, &QAction::triggered, this,
            [this] { services.dialogs->show_about(this, CURRENT_VERSION); });
    check_updates_action = help->addAction("Check for &Updates");
    check_updates_action->setObjectName("check_updates_action");
    connect(check_updates_action, &QAction::triggered, this, [this] { check_for_updates_now(); });
}

// Beside the window, not over it: the guide stays open while the user works.
void brisaneApp::show_user_guide() {
    if (user_guide_ == nullptr) {
        user_guide_ = make_user_guide(this, project_page_->project().units).release();
        user_guide_->setAttribute(Qt::WA_DeleteOnClose);
        user_guide_->setWindowFlag(Qt::Window);
    }
    user_guide_->show();
    user_guide_->raise();
    user_guide_->activateWindow();
}

}  // namespace brisane
