#include "app/page_widgets.hpp"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/theme.hpp"
#include "core/design_check.hpp"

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

QColor level_colour(CheckLevel level) {
    switch (level) {
        case CheckLevel::ok:
            return QColor("#7bc67e");
        case CheckLevel::note:
            return QColor("#72b7f2");
        case CheckLevel::warning:
            return QColor("#ffb454");
    }
    return QColor("#ffb454");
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
    column->addSpacerItem(new QSpacerItem(0, pixels, QSizePolicy::Minimum, QSizePolicy::Maximum));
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

QCheckBox* occupied_box(QWidget* parent, const char* object_name) {
    auto* box = new QCheckBox("Normally occupied", parent);
    box->setObjectName(object_name);
    box->setChecked(true);
    box->setMinimumHeight(CONTROL_HEIGHT);
    return box;
}

namespace {

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QListWidget* checks_list(QWidget* page, QVBoxLayout* column, const char* object_name, int width) {
    auto* block = new QWidget(page);
    block->setObjectName(QString(object_name) + "_block");
    auto* inner = new QVBoxLayout(block);
    // The space around the block is its own, so that the hidden block takes none;
    // like the page's other spaces it gives way in a window short of room.
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(5);
    add_space(inner, 10);
    inner->addWidget(block_heading(block, "Design checks"), 0, Qt::AlignLeft);
    auto* list = new QListWidget(block);
    list->setObjectName(object_name);
    list->setFixedWidth(width);
    list->setWordWrap(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    quiet_scroll_bars(list);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, RESULT_BACKGROUND);
    list->setPalette(palette);
    inner->addWidget(list);
    add_space(inner, 10);
    stack(column, block, 0, 0);
    // Shown with the first checks: until a calculation has run there is nothing
    // to say, and the page keeps to the window's designed size.
    block->hide();
    return list;
}

namespace {

constexpr int kRowPadding = 6;
constexpr int kMostRowsShown = 240;  // px; longer lists scroll within themselves

// Each row as tall as its wrapped text, and the list as tall as its rows. Returns
// the height of the first row.
int fit_rows(QListWidget* list) {
    const int text_width = list->width() - 2 * list->frameWidth() - 12;
    const QFontMetrics metrics(list->font());
    const int frame = 2 * list->frameWidth();
    int height = frame;
    int first_row = 0;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* row = list->item(i);
        const QRect wrapped =
            metrics.boundingRect(QRect(0, 0, text_width, 100000), Qt::TextWordWrap, row->text());
        row->setSizeHint(QSize(text_width, wrapped.height() + kRowPadding));
        height += wrapped.height() + kRowPadding;
        if (i == 0) first_row = wrapped.height() + kRowPadding;
    }
    list->setFixedHeight(std::min(height, kMostRowsShown));
    return frame + first_row;
}

QScrollArea* enclosing_scroll_area(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) return scroll;
    return nullptr;
}

// Where the window is short of room even with every space of the page closed, the
// list gives way, down to its first row, and scrolls within itself: the page keeps
// to the window without a scroll bar of its own.
void yield_to_window(QListWidget* list, int first_row) {
    QScrollArea* scroll = enclosing_scroll_area(list);
    if (scroll == nullptr || scroll->widget() == nullptr) return;
    const int shortfall =
        scroll->widget()->minimumSizeHint().height() - scroll->viewport()->height();
    if (shortfall > 0)
        list->setMinimumHeight(
            std::max(std::min(first_row, list->height()), list->height() - shortfall));
}

// Scrolled into view, so that a warning below the fold is not missed; the
// least scroll that shows the list keeps the summary above it in view too.
void reveal(QWidget* block) {
    if (QScrollArea* scroll = enclosing_scroll_area(block))
        scroll->ensureWidgetVisible(block, 0, 10);
}

}  // namespace

void show_checks(QListWidget* list, const DesignChecks& checks) {
    list->clear();
    std::string text;
    for (const DesignCheck& check : checks) {
        text.assign(level_word(check.level));
        text += ": ";
        check.append_text(text);
        auto* row = new QListWidgetItem(QString::fromStdString(text), list);
        row->setForeground(level_colour(check.level));
        row->setToolTip(row->text());
        row->setData(Qt::UserRole, from_utf8(level_name(check.level)));
        row->setData(Qt::UserRole + 1, from_utf8(check.code));
    }
    const int first_row = fit_rows(list);
    QWidget* block = list->parentWidget();
    block->show();
    yield_to_window(list, first_row);
    // After the page's layout has taken the new height.
    QTimer::singleShot(0, block, [block] { reveal(block); });
}

}  // namespace brisane
