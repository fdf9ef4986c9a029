// The window as the desktop around it sees it: the class a menu entry matches, a
// disabled button that looks it, and file dialogs that start where the user last was.
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/theme.hpp"
#include "tests/support/contrast.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

namespace fs = std::filesystem;

TEST(Desktop, TheApplicationNamesItselfByTheWindowClassOfItsMenuEntry) {
    const QString before = QCoreApplication::applicationName();
    set_application_identity();
    EXPECT_EQ(QCoreApplication::applicationName(), window_class());
    EXPECT_EQ(QGuiApplication::desktopFileName(), "brisane");
    EXPECT_STRNE(window_class(), "");
    QCoreApplication::setApplicationName(before);
}

using DisabledButtons = WindowTest;

// The middle of a button's face, left of its text.
QColor face_of(QPushButton* button) {
    const QImage image = button->grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

TEST_F(DisabledButtons, LookDisabled) {
    window->show_frame("project");
    QApplication::processEvents();
    ASSERT_FALSE(named<QPushButton>(*window, "project_report_btn")->isEnabled()) << "no rooms yet";
    for (QPushButton* button :
         {named<QPushButton>(*window, "project_report_btn"), named<QPushButton>(*window, "fm_calc_btn"),
          named<QPushButton>(*window, "btn_co2"), named<QPushButton>(*window, "fm_pdf_btn")}) {
        SCOPED_TRACE(button->objectName().toStdString());
        button->setEnabled(true);
        const QColor enabled = face_of(button);
        button->setEnabled(false);
        const QColor disabled = face_of(button);
        // Grey instead of the button's own colour, and no longer standing out from the
        // window as a control to press.
        EXPECT_NE(disabled, enabled);
        EXPECT_LT(disabled.hsvSaturation(), 60) << disabled.name().toStdString();
        EXPECT_GT(enabled.hsvSaturation(), 100) << enabled.name().toStdString();
        EXPECT_LT(contrast_ratio(disabled, window->palette().color(QPalette::Window)),
                  contrast_ratio(enabled, window->palette().color(QPalette::Window)));
    }
}

// Drives a real file dialog: checks the folder it starts in, then chooses `file`.
struct DialogRun {
    QString started_in;
    QList<QUrl> places;
};

DialogRun choose_in_dialog(const QString& file, const std::function<void()>& open) {
    DialogRun run;
    bool seen = false;
    int tries = 0;
    QTimer look;
    // Every turn until the dialog has closed: first the folder it starts in, then the
    // file typed into its name field as a user would, once it shows the file's folder.
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) box->reject();  // "not found"
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        if (!seen) {
            seen = true;
            run.started_in = dialog->directory().absolutePath();
            run.places = dialog->sidebarUrls();
        }
        if (file.isEmpty() || ++tries > 300) {
            dialog->reject();
            return;
        }
        const QFileInfo target(file);
        if (dialog->directory().absolutePath() != target.absolutePath()) {
            dialog->setDirectory(target.absolutePath());
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) return;
        name->setText(target.fileName());
        static_cast<QDialog*>(dialog)->accept();  // as its Open or Save button does
    });
    look.start(10);
    open();
    return run;
}

class FileDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("brisane-dialogs-" + std::to_string(getpid()));
        fs::create_directories(root_ / "projects");
        fs::create_directories(root_ / "reports");
        std::ofstream(root_ / "projects" / "plant.brisane") << "{}";
    }
    void TearDown() override { fs::remove_all(root_); }

    QString path(const char* relative) const {
        return QString::fromStdString((root_ / relative).string());
    }

    fs::path root_;
    Dialogs dialogs_;
};

TEST_F(FileDialogs, StartInTheFolderOfTheLastFileOpenedOrSaved) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(dialogs_.start_folder(), documents);

    // A cancelled dialog leaves the folder as it was.
    choose_in_dialog({}, [&] { EXPECT_EQ(dialogs_.ask_open_path(nullptr, "All (*)"), ""); });
    EXPECT_EQ(dialogs_.start_folder(), documents);

    const QString project = path("projects/plant.brisane");
    QString opened;
    choose_in_dialog(project, [&] { opened = dialogs_.ask_open_path(nullptr, "All (*)"); });
    EXPECT_EQ(opened, project);
    // Chosen is not yet opened: the folder is kept once the file has been read.
    EXPECT_EQ(dialogs_.start_folder(), documents);
    dialogs_.file_used(opened);
    EXPECT_EQ(dialogs_.start_folder(), path("projects"));

    // The next dialog, of another kind, starts there; the file saved moves it on.
    QString saved;
    const DialogRun save = choose_in_dialog(path("reports/Room_Report.pdf"), [&] {
        saved = dialogs_.ask_save_path(nullptr, "Room_Report.pdf", "pdf", "PDF files (*.pdf)");
    });
    EXPECT_EQ(save.started_in, path("projects"));
    EXPECT_EQ(saved.toStdString(), path("reports/Room_Report.pdf").toStdString());
    EXPECT_EQ(dialogs_.start_folder(), path("projects"));
    dialogs_.file_used(saved);
    EXPECT_EQ(dialogs_.start_folder(), path("reports"));

    const DialogRun reopen = choose_in_dialog(
        {}, [&] { dialogs_.ask_open_path(nullptr, "Brisane projects (*.brisane)"); });
    EXPECT_EQ(reopen.started_in, path("reports"));
    EXPECT_TRUE(reopen.places.contains(QUrl::fromLocalFile(documents)));
}

// The example projects beside the program are one click away in every file dialog.
TEST_F(FileDialogs, TheInstalledExamplesAreAmongThePlaces) {
    const QString program = path("projects");  // a program folder without examples
    EXPECT_EQ(file_dialog_places(program).size(), 1);
    fs::create_directories(root_ / "projects" / "examples");
    const QList<QUrl> places = file_dialog_places(program);
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[1], QUrl::fromLocalFile(path("projects/examples")));
    EXPECT_EQ(places[0], QUrl::fromLocalFile(
                             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
}

}  // namespace
}  // namespace brisane::testing
