#include "app/page_widgets.hpp"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/theme.hpp"

namespace brisane {

namespace {

QLabel* heading(QWidget* parent, const QString& text, int pixels) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font("Arial", pixels, true));
    return label;
}

}  // namespace

namespace {

// Asking for a family that is not installed sends Qt through a slow fallback
// search for every new font; resolve each family once to one that is there.
QString installed_family(const QString& wanted) {
    static QHash<QString, QString> resolved;
    if (auto it = resolved.constFind(wanted); it != resolved.constEnd()) return *it;
    static const QHash<QString, QStringList> alternatives = {
        {"Arial", {"Liberation Sans", "Arimo", "Nimbus Sans", "Helvetica", "DejaVu Sans"}},
        {"Segoe UI", {"Noto Sans", "Open Sans", "DejaVu Sans", "Liberation Sans"}},
        {"Consolas", {"Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono", "Noto Mono"}},
    };
    // families() is one pass over the database; hasFamily() asks fontconfig each time.
    static const QStringList installed = QFontDatabase::families();
    QString family = wanted;
    if (!installed.contains(wanted)) {
        const bool fixed = wanted == "Consolas";
        family =
            QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont)
                .family();
        for (const QString& candidate : alternatives.value(wanted)) {
            if (installed.contains(candidate)) {
                family = candidate;
                break;
            }
        }
    }
    resolved.insert(wanted, family);
    return family;
}

}  // namespace

QFont ui_font(const QString& family, int pixels, bool bold) {
    QFont font(installed_family(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* page_heading(QWidget* parent, const QString& text) {
    return heading(parent, text, 22);
}

QLabel* block_heading(QWidget* parent, const QString& text) {
    return heading(parent, text, 18);
}

QPushButton* action_button(QWidget* parent, const QString& text, const char* object_name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    fill_button(button, ACTION_GREEN);
    button->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    return button;
}

void add_space(QVBoxLayout* column, int pixels) {
    if (pixels <= 0) return;
    const int yielding = pixels / 2;
    column->addSpacing(pixels - yielding);
    column->addSpacerItem(new QSpacerItem(0, yielding, QSizePolicy::Minimum, QSizePolicy::Maximum));
}

void stack(QVBoxLayout* column, QWidget* widget, int above, int below, Qt::Alignment align) {
    add_space(column, above);
    column->addWidget(widget, 0, align);
    add_space(column, below);
}

QWidget* page_block(QWidget* page, QVBoxLayout* column, const char* name, int space) {
    auto* block = new QWidget(page);
    block->setObjectName(name);
    stack(column, block, space, space, {});
    return block;
}

QLabel* padded_label(QWidget* parent, const QString& text, int left, int right) {
    auto* label = new QLabel(text, parent);
    label->setContentsMargins(left, 0, right, 0);
    return label;
}

QGridLayout* headed_grid(QWidget* block, const QString& heading, int side_margin) {
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(side_margin, 0, side_margin, 0);
    auto* title = block_heading(block, heading);
    title->setContentsMargins(10, 5, 10, 10);
    grid->addWidget(title, 0, 0, 1, 4, Qt::AlignLeft);
    return grid;
}

QVBoxLayout* headed_column(QWidget* block, const QString& heading, int side_margin) {
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(side_margin, 0, side_margin, 0);
    column->setSpacing(0);
    auto* title = block_heading(block, heading);
    title->setContentsMargins(10, 0, 10, 0);
    column->addWidget(title, 0, Qt::AlignLeft);
    return column;
}

QLineEdit* space_tag_row(QWidget* block, QGridLayout* grid, const char* object_name) {
    grid->addWidget(padded_label(block, "Space Tag:", 15, 5), 1, 0, Qt::AlignLeft);
    auto* entry = new QLineEdit(block);
    entry->setObjectName(object_name);
    entry->setFixedWidth(160);
    entry->setMinimumHeight(CONTROL_HEIGHT);
    grid->addWidget(entry, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    return entry;
}

QPlainTextEdit* result_box(QWidget* parent, const char* object_name, int width, int height) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(object_name);
    box->setFixedSize(width, height);
    QFont font = ui_font("Consolas", 12);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    box->setFont(font);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control instead of typing a tab into the summary.
    box->setTabChangesFocus(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, RESULT_BACKGROUND);
    box->setPalette(palette);
    return box;
}

}  // namespace brisane
