#include "app/services.hpp"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "core/clock.hpp"
#include "update/handover.hpp"

namespace brisane {

void Dialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void Dialogs::show_info(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

QString Dialogs::ask_save_path(QWidget* parent, const QString& initial_name,
                               const QString& default_suffix, const QString& filter) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(default_suffix);
    dialog.selectFile(initial_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

Services Services::production() {
    Services s;
    s.dialogs = std::make_shared<Dialogs>();
    s.local_clock = local_time_now;
    s.update = UpdateEndpoint{BRISANE_UPDATE_URL, BRISANE_UPDATE_PUBLIC_KEY, ""};
    s.start_handover = start_handover_script;
    s.quit = [] { QCoreApplication::quit(); };
    return s;
}

}  // namespace brisane
