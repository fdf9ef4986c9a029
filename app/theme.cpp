#include "app/theme.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QStyleFactory>
#include <QWidget>

namespace brisane {

void apply_dark_theme(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    const QColor window("#242424"), entry("#343638"), border("#565b5e"), text("#dce4ee"),
        accent = ACCENT, accent_dark = ACCENT_DARK, muted("#8a8f94");
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, entry);
    p.setColor(QPalette::AlternateBase, PANEL_COLOUR);
    p.setColor(QPalette::ToolTipBase, PANEL_COLOUR);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, accent);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Light, border.lighter(130));
    p.setColor(QPalette::Midlight, border);
    p.setColor(QPalette::Mid, border);
    p.setColor(QPalette::Dark, accent_dark);
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, accent.lighter(140));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Disabled, QPalette::Button, QColor("#3a3f44"));
    app.setPalette(p);
}

void fill_background(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void quiet_scroll_bars(QAbstractScrollArea* scroll_area) {
    for (QScrollBar* bar : {scroll_area->horizontalScrollBar(), scroll_area->verticalScrollBar()}) {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Button, QColor("#4a4d50"));
        bar->setPalette(palette);
    }
}

void fill_button(QWidget* button, const QColor& colour) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
}

void mark_when_checked(QAbstractButton* button) {
    button->setCheckable(true);
    const auto mark = [button](bool checked) {
        fill_button(button, checked ? ACCENT_DARK : ACCENT);
    };
    QObject::connect(button, &QAbstractButton::toggled, button, mark);
    mark(button->isChecked());
}

}  // namespace brisane
