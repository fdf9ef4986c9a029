#include "app/page_widgets.hpp"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <memory>

#include "app/numeric_field.hpp"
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

void caption_field(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    QString name = label->text().trimmed();
    if (name.endsWith(':')) name.chop(1);
    field->setAccessibleName(name.trimmed());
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

void keep_whole_text(QLineEdit* entry) {
    entry->setMaxLength(std::numeric_limits<int>::max());
}

QLineEdit* space_tag_row(QWidget* block, QGridLayout* grid, const char* object_name) {
    auto* label = padded_label(block, "Space Tag:", 15, 5);
    grid->addWidget(label, 1, 0, Qt::AlignLeft);
    auto* entry = new QLineEdit(block);
    entry->setObjectName(object_name);
    caption_field(label, entry);
    entry->setFixedWidth(160);
    entry->setMinimumHeight(CONTROL_HEIGHT);
    keep_whole_text(entry);
    grid->addWidget(entry, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    return entry;
}

NumericEntry* labelled_field(QWidget* parent, const QString& label, const QString& default_text,
                             NumericRule* rule) {
    auto* row = qobject_cast<QHBoxLayout*>(parent->layout());
    if (row == nullptr) {
        row = new QHBoxLayout(parent);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
    }
    auto* field = new QWidget(parent);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(10, 5, 10, 5);
    column->setSpacing(2);
    auto* caption = new QLabel(label, field);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    auto* entry = new NumericEntry(rule, field);
    entry->setFixedWidth(100);
    caption_field(caption, entry);
    column->addWidget(entry, 0, Qt::AlignHCenter);
    row->insertWidget(row->count() - 1, field);  // before the trailing stretch
    entry->insert_text(0, default_text);
    return entry;
}

namespace {

// The result box: Ctrl+C with nothing selected copies the whole summary, and its
// context menu offers "Copy All" beside the editor's own entries.
class ResultBox : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy) && !textCursor().hasSelection()) {
            copy_all();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
        menu->setObjectName("result_box_menu");
        auto* copy_all_action = new QAction("Copy &All", menu.get());
        copy_all_action->setObjectName("copy_all_summary");
        copy_all_action->setEnabled(!document()->isEmpty());
        connect(copy_all_action, &QAction::triggered, this, [this] { copy_all(); });
        const QList<QAction*> entries = menu->actions();
        // Just after the editor's own "Copy", where one looks for it.
        const auto copy = std::find_if(entries.begin(), entries.end(), [](const QAction* a) {
            return a->objectName() == "edit-copy";
        });
        QAction* before =
            copy != entries.end() && copy + 1 != entries.end() ? *(copy + 1) : nullptr;
        menu->insertAction(before, copy_all_action);
        menu->exec(event->globalPos());
    }

  private:
    void copy_all() const { QGuiApplication::clipboard()->setText(toPlainText()); }
};

}  // namespace

QPlainTextEdit* result_box(QWidget* parent, const char* object_name, int width, int height) {
    auto* box = new ResultBox(parent);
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

namespace {

// The rows of a checks list as text, one line each, in the list's order: the
// selected ones, or all of them when none is selected.
QString rows_text(const QListWidget* list) {
    QStringList lines;
    const bool any_selected = !list->selectedItems().isEmpty();
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* row = list->item(i);
        if (!any_selected || row->isSelected()) lines.append(row->text());
    }
    return lines.join('\n');
}

QString all_rows_text(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
    return lines.join('\n');
}

// Ctrl+C and the context menu's "Copy" take the selected rows (all when none is
// selected), "Copy All" every row.
void add_copy_actions(QListWidget* list) {
    auto* copy = new QAction("&Copy", list);
    copy->setObjectName("copy_checks");
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, list,
                     [list] { QGuiApplication::clipboard()->setText(rows_text(list)); });
    auto* copy_all = new QAction("Copy &All", list);
    copy_all->setObjectName("copy_all_checks");
    QObject::connect(copy_all, &QAction::triggered, list,
                     [list] { QGuiApplication::clipboard()->setText(all_rows_text(list)); });
    list->addAction(copy);
    list->addAction(copy_all);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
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
    auto* heading = block_heading(block, "Design checks");
    inner->addWidget(heading, 0, Qt::AlignLeft);
    auto* list = new QListWidget(block);
    list->setObjectName(object_name);
    list->setAccessibleName(heading->text());
    list->setFixedWidth(width);
    list->setWordWrap(true);
    // Rows can be selected and copied, but the list never scrolls: it is as tall as
    // its rows, and the page scrolls instead when it must.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setFocusPolicy(Qt::StrongFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    add_copy_actions(list);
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

// Each row as tall as its wrapped text, and the list as tall as all its rows.
void fit_rows(QListWidget* list) {
    const int text_width = list->width() - 2 * list->frameWidth() - 12;
    const QFontMetrics metrics(list->font());
    int height = 2 * list->frameWidth();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* row = list->item(i);
        const QRect wrapped =
            metrics.boundingRect(QRect(0, 0, text_width, 100000), Qt::TextWordWrap, row->text());
        row->setSizeHint(QSize(text_width, wrapped.height() + kRowPadding));
        height += wrapped.height() + kRowPadding;
    }
    list->setFixedHeight(height);
}

QScrollArea* enclosing_scroll_area(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) return scroll;
    return nullptr;
}

// Scrolled into view, so that a warning below the fold is not missed; the
// least scroll that shows the list keeps the summary above it in view too.
void reveal(QWidget* block) {
    QScrollArea* scroll = enclosing_scroll_area(block);
    if (scroll == nullptr) return;
    // The page must have taken the list's new height, level by level up to the scroll
    // area, or a longer list would be revealed only as far as the old one reached.
    for (int level = 0; level < 8; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll->ensureWidgetVisible(block, 0, 10);
}

}  // namespace

void show_checks(QListWidget* list, const DesignChecks& checks, UnitSystem units) {
    list->clear();
    std::string text;
    for (const DesignCheck& check : checks) {
        text.assign(level_word(check.level));
        text += ": ";
        check.append_text(text, units);
        auto* row = new QListWidgetItem(QString::fromStdString(text), list);
        row->setForeground(level_colour(check.level));
        row->setToolTip(row->text());
        row->setData(Qt::UserRole, from_utf8(level_name(check.level)));
        row->setData(Qt::UserRole + 1, from_utf8(check.code));
    }
    fit_rows(list);
    QWidget* block = list->parentWidget();
    block->show();
    // After the page's layout has taken the new height.
    QTimer::singleShot(0, block, [block] { reveal(block); });
}

}  // namespace brisane
