#pragma once
// The window's links to the outside world: dialogs, the clock, the update
// endpoint and the start of the hand-over script. Production values are built in;
// tests replace them.

#include <QList>
#include <QString>
#include <QUrl>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/outcome.hpp"
#include "project/project.hpp"
#include "update/manifest.hpp"
#include "update/package_download.hpp"

class QMessageBox;
class QWidget;

namespace brisane {

// What to do with a project's unsaved changes before it is closed or replaced.
enum class UnsavedChoice { save, discard, cancel };
// A question's answer where Cancel, and Escape, leave everything as it was.
enum class Answer { yes, no, cancel };

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual void show_error(QWidget* parent, const QString& title, const QString& text);
    virtual void show_info(QWidget* parent, const QString& title, const QString& text);
    // The chosen path, or an empty text when the user cancels.
    virtual QString ask_save_path(QWidget* parent, const QString& initial_name,
                                  const QString& default_suffix, const QString& filter);
    // The chosen existing file, or an empty text when the user cancels.
    virtual QString ask_open_path(QWidget* parent, const QString& filter);
    // A question answered Yes (true) or No (false); Enter gives Yes when `default_yes`.
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                            bool default_yes = false);
    // Yes, No or Cancel; Escape is Cancel, Enter Yes when `default_yes`, else No.
    virtual Answer ask_yes_no_cancel(QWidget* parent, const QString& title, const QString& text,
                                     bool default_yes = false);
    // Save, Discard or Cancel for the unsaved changes that `text` describes.
    virtual UnsavedChoice ask_unsaved_changes(QWidget* parent, const QString& text);
    // Help > About for the program of `version`.
    virtual void show_about(QWidget* parent, const std::string& version);
    // The project's details as the user left them in the "Project Details" dialog, or
    // nullopt when the dialog is cancelled.
    virtual std::optional<ProjectDetails> ask_project_details(QWidget* parent,
                                                              const ProjectDetails& details);

    // Where the next file dialog starts: the folder of the last file opened or saved
    // through one since the program started, else the user's documents folder.
    QString start_folder() const;
    // Keeps the folder of a file that was opened or written, for the next dialog to start
    // in. A dialog's choice alone is not kept: a folder that refused the save (a system
    // folder, a full disk) is not where the next dialog should start.
    void file_used(const QString& path);
    // The next dialog starts in the user's documents folder.
    void start_in_documents();

  private:
    QString last_folder_;  // lives as long as the program: nothing is kept between runs
};

// The places beside a file dialog's folders: the documents folder, and the example
// projects installed in `program_folder`, one click away.
QList<QUrl> file_dialog_places(const QString& program_folder);

// The example projects' folder of the installation the program runs from.
QString installed_examples_folder();
// Whether `path` is one of them: a template, which is never written.
bool is_installed_example(const std::filesystem::path& path);

// The questions that Dialogs asks, built apart from their showing so that their
// buttons can be looked at: each button has a mnemonic, and No (Yes when `default_yes`)
// or Save is the default.
std::unique_ptr<QMessageBox> yes_no_box(QWidget* parent, const QString& title, const QString& text,
                                        bool default_yes = false);
std::unique_ptr<QMessageBox> unsaved_changes_box(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> yes_no_cancel_box(QWidget* parent, const QString& title,
                                               const QString& text, bool default_yes = false);

struct UpdateEndpoint {
    std::string manifest_url;    // empty: no check is made (tests only)
    std::string public_key_b64;  // raw 32-byte Ed25519 key, base64
    std::string ca_file;         // empty: the system's trust store
    // How long the server may take: tests shorten the waits.
    HttpSettings manifest_limits = manifest_http_settings({});
    HttpSettings package_limits = package_http_settings({});
};

struct Services {
    std::shared_ptr<Dialogs> dialogs;
    std::function<std::tm()> local_clock;
    UpdateEndpoint update;
    // Starts "update.bat" in `folder` without waiting; the failure says why it cannot start.
    std::function<Outcome<std::monostate>(const std::filesystem::path& folder)> start_handover;
    // Ends the main loop (the hand-over quits the program).
    std::function<void()> quit;

    static Services production();
};

}  // namespace brisane
