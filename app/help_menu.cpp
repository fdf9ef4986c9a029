// The Help menu: the About box, and the update check on demand (update_ui.cpp).

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/brisane_app.hpp"

namespace brisane {

void brisaneApp::build_help_menu(QMenuBar* bar) {
    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("help_menu");
    about_action = help->addAction("&About Brisane Design Tool");
    about_action->setObjectName("about_action");
    connect(about_action, &QAction::triggered, this,
            [this] { services.dialogs->show_about(this, CURRENT_VERSION); });
    check_updates_action = help->addAction("Check for &Updates");
    check_updates_action->setObjectName("check_updates_action");
    connect(check_updates_action, &QAction::triggered, this, [this] { check_for_updates_now(); });
}

}  // namespace brisane
