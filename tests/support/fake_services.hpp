/*
 * A test sets the answers on a FakeWorld, passes its services() to the code under test, then reads
 * what that code asked for and did. Messages and questions share one list in the order they came
 * up, while the file dialogs are recorded in lists of their own. An answer is not used up by being
 * given: it stays in force until the test changes it.
 */
#pragma once
// Services for tests: dialogs that record instead of blocking, a fixed clock, no
// update check unless a test asks for one, and a recorded hand-over.

#include <QString>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services.hpp"

namespace brisane::testing {

struct ShownDialog {
    std::string kind;  // "error", "info", "question", "unsaved" or "about"
    std::string title;
    std::string text;
    bool default_yes = false;  // a question's answer under Enter
};

class FakeDialogs : public Dialogs {
public:
    void show_error(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({"error", title.toStdString(), text.toStdString()});
    }
    void show_info(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({"info", title.toStdString(), text.toStdString()});
    }
    // The request is recorded even when the answer is a cancel. `save_path` comes back exactly as
    // the test set it, without the suggested name or suffix applied.
    QString ask_save_path(QWidget*, const QString& initial_name, const QString& default_suffix,
                          const QString& filter) override {
        asked.push_back({initial_name.toStdString(), default_suffix.toStdString(), filter.toStdString()});
        return QString::fromStdString(save_path);
    }

    QString ask_open_path(QWidget*, const QString& filter) override {
        open_filters.push_back(filter.toStdString());
        return QString::fromStdString(open_path);
    }
    // Cancel can only come from `answer`; while that is empty, `yes` decides between the other
    // two. `default_yes` is recorded but has no influence on the reply.
    Answer ask_yes_no_cancel(QWidget*, const QString& title, const QString& text,
                             bool default_yes) override {
        shown.push_back({"question", title.toStdString(), text.toStdString(), default_yes});
        return answer.value_or(yes ? Answer::yes : Answer::no);
    }
    // Looks at `yes` alone, so an `answer` set for the three-way question has no effect here.
    bool ask_yes_no(QWidget*, const QString& title, const QString& text,
                    bool default_yes) override {
        shown.push_back({"question", title.toStdString(), text.toStdString(), default_yes});
        return yes;
    }
    std::optional<ProjectDetails> ask_project_details(QWidget*,
                                                      const ProjectDetails& details) override {
        // The text stays empty because the details go to `details_given`; both lists grow
        // together, so the second "details" entry here belongs to the second element there.
        shown.push_back({"details", "Project Details", {}});
        details_given.push_back(details);
        return details_answer;
    }
    void show_about(QWidget*, const std::string& version) override {
        shown.push_back({"about", "About Brisane Design Tool", version});
    }
    UnsavedChoice ask_unsaved_changes(QWidget*, const QString& text) override {
        shown.push_back({"unsaved", "Unsaved Changes", text.toStdString()});
        return unsaved_choice;
    }

    struct SaveRequest {
        std::string initial_name, default_suffix, filter;
    };
    std::vector<ShownDialog> shown;
    std::vector<SaveRequest> asked;
    std::string save_path;  // what the save dialog answers; empty = cancelled
    std::vector<std::string> open_filters;
    std::string open_path;  // what the open dialog answers; empty = cancelled
    bool yes = true;        // the answer to every yes/no question
    std::optional<Answer> answer;  // to a Yes/No/Cancel question; none: as `yes` says
    std::vector<ProjectDetails> details_given;     // what each details dialog showed
    std::optional<ProjectDetails> details_answer;  // nullopt: the dialog is cancelled
    UnsavedChoice unsaved_choice = UnsavedChoice::cancel;
};

// std::tm counts years from 1900 and months from 0, so 2026 and 12 are stored as 126 and 11.
// Fields not given here, such as the weekday, stay zero.
inline std::tm fixed_time(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

struct FakeWorld {
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::vector<std::filesystem::path> handovers;
    int quits = 0;
    bool handover_starts = true;

    // The hand-over and quit callbacks hold a pointer to this object, so it must outlive the
    // returned Services and stay where it is. The dialogs are shared, so the test's pointer and
    // the program's see the same records.
    Services services() {
        Services s;
        s.dialogs = dialogs;
        s.local_clock = [] { return fixed_time(2026, 12, 20, 9, 5); };
        s.update = UpdateEndpoint{"", "", ""};
        s.start_handover = [this](const std::filesystem::path& folder) -> Outcome<std::monostate> {
            // Recorded before the outcome is chosen, so a failed start counts as an attempt too.
            handovers.push_back(folder);
            if (!handover_starts) return Failure{"the interpreter could not be started"};
            return std::monostate{};
        };
        s.quit = [this] { ++quits; };
        return s;
    }
};

}  // namespace brisane::testing
