/*
 * Builds the About dialog from fixed text and two run-time facts: the caller's version and the
 * version of the running Qt. One function joins the version to the standards text for the label at
 * the top. Another turns the library table into an HTML list and adds the program's notice for the
 * scrolling box. The strings go into the markup unescaped, so they must already be valid rich
 * text, as "Help &gt; User Guide" is.
 */
#include "app/about_dialog.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtGlobal>
#include <array>

namespace brisane {

namespace {

// Holds pointers to string literals, which lets the table be constexpr. The use text is read in
// mid-sentence, between the name and the licence, so it starts in lower case unless it opens with
// a proper name.
struct Library {
    const char* name;
    const char* use;
    const char* licence;
};

// Every library the program and brisane-calc use, with the licence it is used under.
constexpr std::array<Library, 7> LIBRARIES{{
    {"Qt", "the window, its widgets and the update's HTTPS requests",
     "GNU Lesser General Public License, version 3 (LGPL-3.0). Qt is linked dynamically: "
     "it may be replaced by a modified version of the same libraries."},
    {"libharu", "the PDF report", "zlib/libpng License"},
    {"GNU FriBidi", "right-to-left text in the PDF report",
     "GNU Lesser General Public License, version 2.1 or later (LGPL-2.1-or-later)"},
    {"libzip", "unpacking an update", "BSD 3-Clause License"},
    {"OpenSSL", "secure connections and the update's signature check", "Apache License 2.0"},
    {"nlohmann-json", "project files and the update announcement", "MIT License"},
    {"simdjson", "brisane-calc's batch lines", "Apache License 2.0 (or MIT License)"},
}};

// A namespace-scope QString is constructed during static initialisation, so the functions here
// must not be called from another source file's static initialisers.
const QString kStandards =
    "<p>Quantities after <b>NFPA 2001</b>, Standard on Clean Agent Fire Extinguishing "
    "Systems (HFC-227ea, FK-5-1-12, HFC-125; fire classes A, B and C), and <b>NFPA 12</b>, "
    "Standard on Carbon Dioxide Extinguishing Systems (surface fires and deep-seated "
    "hazards, with compensation for openings that cannot be closed).</p>"
    "<p>Which edition of each standard the built-in tables were taken from is not recorded "
    "with them. Built in: the clean agents' vapour volumes, default design concentrations and "
    "exposure limits (NOAEL, LOAEL), the altitude correction; CO2 flooding factors and minimum "
    "quantities by volume, the deep-seated hazards and the leakage curves. Help &gt; User Guide "
    "lists them with their figures.</p>";

const QString kOwnNotice =
    "<p><b>Brisane Design Tool</b><br>Copyright \u00A9 2026 the makers of Brisane Design "
    "Tool. All rights reserved.</p>"
    "<p>The program is licensed to its users, not sold. It is provided \u201Cas is\u201D, "
    "without warranty of any kind, express or implied. Its results are an aid to design: "
    "a qualified engineer checks every design against the standards and the authority "
    "having jurisdiction before it is used.</p>";

}  // namespace

QString about_heading(std::string_view version) {
    // The length is passed because a string_view need not end in a null character.
    const QString v = QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size()));
    return "<h2>Brisane Design Tool</h2><p>Version " + v + "</p>" + kStandards;
}

QString about_licences() {
    QString html = "<p><b>Libraries used</b></p><ul>";
    for (const Library& library : LIBRARIES) {
        // A copy, since the table is constant and Qt's entry gets qVersion() appended, the version
        // loaded at run time rather than the one compiled against.
        QString name = library.name;
        // The one whose version the running program knows without loading anything.
        if (name == "Qt") name += QString(" ") + qVersion();
        // The libharu entry becomes "<li><b>libharu</b>, the PDF report: zlib/libpng
        // License</li>".
        html += "<li><b>" + name + "</b>, " + library.use + ": " + library.licence + "</li>";
    }
    html += "</ul><p><b>Licence</b></p>" + kOwnNotice;
    return html;
}

// The caller owns the dialog through the returned pointer even when it has a parent. It must be
// destroyed before that parent, which would otherwise delete it as a child.
std::unique_ptr<QDialog> make_about_dialog(QWidget* parent, std::string_view version) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName("about_dialog");
    dialog->setWindowTitle(ABOUT_TITLE);
    dialog->resize(560, 520);
    auto* column = new QVBoxLayout(dialog.get());
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    auto* heading = new QLabel(about_heading(version), dialog.get());
    heading->setObjectName("about_heading");
    heading->setTextFormat(Qt::RichText);
    heading->setWordWrap(true);
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(heading);

    // The licences are long: they scroll in a box of their own, and can be copied.
    auto* licences = new QTextBrowser(dialog.get());
    licences->setObjectName("about_licences");
    licences->setAccessibleName("Libraries and licences");
    licences->setHtml(about_licences());
    // A clicked link would otherwise replace the licences with its target.
    licences->setOpenLinks(false);
    // Only this row stretches, so added height goes to the licences.
    column->addWidget(licences, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog.get());
    buttons->button(QDialogButtonBox::Close)->setText("&Close");
    // Close has the reject role, so the box emits rejected, not accepted; without this connection
    // the button would leave the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    column->addWidget(buttons);
    buttons->button(QDialogButtonBox::Close)->setFocus();
    return dialog;
}

}  // namespace brisane
