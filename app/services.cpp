/*
 * Shows the program's messages, questions and file dialogs as modal windows, and puts together the
 * services of the running program. The file dialogs share last_folder_: each starts there, but
 * none sets it, so a caller must pass the path it used to file_used() for the next dialog to open
 * in the same folder. The question boxes are built by free functions without being run; the ask_
 * methods run them and turn the pressed button into an answer.
 */
#include "app/services.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include "app/about_dialog.hpp"
#include "app/project_details_dialog.hpp"
#include "core/clock.hpp"
#include "update/handover.hpp"

namespace brisane {
namespace {

// A modal message box whose text is shown as it stands, never read as markup: the texts
// quote names, files and servers that the program does not control.
QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void Dialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
    // With OK as the only button, Escape and closing the window amount to the same answer, so the
    // result is dropped.
    ask(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Dialogs::show_info(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QString Dialogs::start_folder() const {
    if (!last_folder_.isEmpty()) return last_folder_;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void Dialogs::file_used(const QString& path) {
    // Keeps the folder, not the file: "/a/b/room.pdf" leaves "/a/b". An empty path, as a cancelled
    // dialog returns, changes nothing.
    if (!path.isEmpty()) last_folder_ = QFileInfo(path).absolutePath();
}

void Dialogs::start_in_documents() {
    // Replaces a folder remembered earlier, whereas start_folder() falls back on the documents
    // only when none is remembered.
    last_folder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString installed_examples_folder() {
    // The folder beside the executable; the application object must exist before its path can be
    // asked for.
    return QDir(QCoreApplication::applicationDirPath()).filePath("examples");
}

// True only for a file directly in the examples folder, not in a folder below it. Canonical paths
// are compared, so links and ".." on the way do not matter. The examples folder must exist for
// this: a missing folder has an empty canonical path, and two missing folders would count as the
// same.
bool is_installed_example(const std::filesystem::path& path) {
    if (path.empty()) return false;
    const QString folder = QFileInfo(QString::fromStdU16String(path.u16string())).absolutePath();
    const QFileInfo examples(installed_examples_folder());
    return examples.exists() &&
           QFileInfo(folder).canonicalFilePath() == examples.canonicalFilePath();
}

QList<QUrl> file_dialog_places(const QString& program_folder) {
    QList<QUrl> places = {
        QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))};
    const QDir examples(QDir(program_folder).filePath("examples"));
    // Listed only when it is there, so that the side bar has no dead entry.
    if (examples.exists()) places.append(QUrl::fromLocalFile(examples.absolutePath()));
    return places;
}

namespace {

// A file dialog in the folder last used, with the documents and the examples beside it.
void place(QFileDialog& dialog, const QString& folder) {
    dialog.setDirectory(folder);
    dialog.setSidebarUrls(file_dialog_places(QCoreApplication::applicationDirPath()));
}

QString chosen_file(QFileDialog& dialog) {
    // An empty text stands for a cancelled dialog; callers test for it before they use the path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

QString Dialogs::ask_save_path(QWidget* parent, const QString& initial_name,
                               const QString& default_suffix, const QString& filter) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // Added when the typed name has no suffix: with "pdf", "room" becomes "room.pdf".
    dialog.setDefaultSuffix(default_suffix);
    place(dialog, start_folder());
    // Comes after the folder is set, because a bare name is taken within the dialog's current
    // folder.
    dialog.selectFile(initial_name);
    return chosen_file(dialog);
}

QString Dialogs::ask_open_path(QWidget* parent, const QString& filter) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog accepts only a file that exists, so a mistyped name is not returned.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    place(dialog, start_folder());
    return chosen_file(dialog);
}

namespace {

std::unique_ptr<QMessageBox> message_box(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& title, const QString& text) {
    // Made without buttons, as add_button() adds them with their own texts. The caller owns the
    // box although it has a parent: a box deleted first takes itself off its parent's list, so it
    // must go before the parent does.
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);  // as ask() above: the texts quote outside names
    return box;
}

// A standard button with its own text, which holds the button's mnemonic.
void add_button(QMessageBox& box, QMessageBox::StandardButton which, const QString& text) {
    // Only the text is replaced; exec() still returns the value of the standard button, which the
    // callers compare with.
    box.addButton(which)->setText(text);
}

}  // namespace

std::unique_ptr<QMessageBox> yes_no_box(QWidget* parent, const QString& title, const QString& text,
                                        bool default_yes) {
    auto box = message_box(parent, QMessageBox::Question, title, text);
    add_button(*box, QMessageBox::Yes, "&Yes");
    add_button(*box, QMessageBox::No, "&No");
    box->setDefaultButton(default_yes ? QMessageBox::Yes : QMessageBox::No);
    // Escape or closing the window means No, even where Yes is the default for Enter.
    box->setEscapeButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QMessageBox> unsaved_changes_box(QWidget* parent, const QString& text) {
    auto box = message_box(parent, QMessageBox::Warning, "Unsaved Changes", text);
    add_button(*box, QMessageBox::Save, "&Save");
    add_button(*box, QMessageBox::Discard, "&Discard");
    add_button(*box, QMessageBox::Cancel, "&Cancel");
    box->setDefaultButton(QMessageBox::Save);
    // Escape or closing the window must neither save nor drop the changes, so it counts as Cancel.
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

std::unique_ptr<QMessageBox> yes_no_cancel_box(QWidget* parent, const QString& title,
                                               const QString& text, bool default_yes) {
    auto box = message_box(parent, QMessageBox::Question, title, text);
    add_button(*box, QMessageBox::Yes, "&Yes");
    add_button(*box, QMessageBox::No, "&No");
    add_button(*box, QMessageBox::Cancel, "&Cancel");
    box->setDefaultButton(default_yes ? QMessageBox::Yes : QMessageBox::No);
    // Here Escape is kept apart from No, so that the caller can tell a refusal from giving up the
    // action.
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

Answer Dialogs::ask_yes_no_cancel(QWidget* parent, const QString& title, const QString& text,
                                  bool default_yes) {
    const int answer = yes_no_cancel_box(parent, title, text, default_yes)->exec();
    if (answer == QMessageBox::Yes) return Answer::yes;
    if (answer == QMessageBox::No) return Answer::no;
    // Whatever is neither Yes nor No ends as cancel.
    return Answer::cancel;
}

bool Dialogs::ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                         bool default_yes) {
    // The box is a temporary that lives to the end of this expression, so it is still there while
    // exec() waits for the answer.
    return yes_no_box(parent, title, text, default_yes)->exec() == QMessageBox::Yes;
}

std::optional<ProjectDetails> Dialogs::ask_project_details(QWidget* parent,
                                                           const ProjectDetails& details) {
    ProjectDetailsDialog dialog(details, parent);
    // A cancelled dialog gives no value at all, which differs from details that were accepted
    // unchanged or left blank.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.details();
}

UnsavedChoice Dialogs::ask_unsaved_changes(QWidget* parent, const QString& text) {
    const int answer = unsaved_changes_box(parent, text)->exec();
    if (answer == QMessageBox::Save) return UnsavedChoice::save;
    if (answer == QMessageBox::Discard) return UnsavedChoice::discard;
    return UnsavedChoice::cancel;
}

void Dialogs::show_about(QWidget* parent, const std::string& version) {
    make_about_dialog(parent, version)->exec();
}

Services Services::production() {
    Services s;
    // Held by a shared pointer, so copies of these services use the same Dialogs and with it the
    // same last folder.
    s.dialogs = std::make_shared<Dialogs>();
    s.local_clock = local_time_now;
    s.update = UpdateEndpoint{BRISANE_UPDATE_URL, BRISANE_UPDATE_PUBLIC_KEY, ""};
    s.start_handover = start_handover_script;
    s.quit = [] { QCoreApplication::quit(); };
    return s;
}

}  // namespace brisane
