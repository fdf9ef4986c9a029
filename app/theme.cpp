#include "app/theme.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <memory>

namespace brisane {

namespace {

// A standard icon of the style, asked of it when the icon is first used. Fusion reads its
// icons through Qt's image reader, which loads every image format plugin, the JPEG library
// among them, before it reads one PNG; the menu bar asks for its overflow button's icon as
// it is built, though that button shows only when the menus do not fit.
class DeferredStyleIcon : public QIconEngine {
  public:
    DeferredStyleIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(widget) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStyleIcon(style_, which_, widget_);
        copy->resolved_ = resolved_;
        copy->icon_ = icon_;
        return copy;
    }

  private:
    const QIcon& icon() {
        if (!resolved_ && style_) icon_ = style_->standardIcon(which_, nullptr, widget_);
        resolved_ = true;
        return icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<const QWidget> widget_;
    bool resolved_ = false;
    QIcon icon_;
};

// Fusion with a focus frame that can be seen on the dark theme: Fusion's own marks
// the focus in the accent blue, on controls filled with that same blue, and only
// after a key has moved it. This frame is drawn on every control with the focus,
// inside its edge, in FOCUS_FRAME, whatever moved the focus there.
class FocusFrameStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (!framed(element) || !has_focus(option)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, without_focus(option).get(), painter, widget);
        draw_focus_frame(painter, option->rect);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if ((control != CC_ComboBox && control != CC_ToolButton) || !has_focus(option)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        auto plain = std::unique_ptr<QStyleOptionComplex>(
            static_cast<QStyleOptionComplex*>(without_focus(option).release()));
        QProxyStyle::drawComplexControl(control, plain.get(), painter, widget);
        draw_focus_frame(painter, option->rect);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The controls above draw their own frame; item views mark their current
        // cell with this one, in the same colour.
        if (element == PE_FrameFocusRect) {
            if (widget == nullptr || qobject_cast<const QAbstractItemView*>(widget) != nullptr)
                draw_focus_frame(painter, option->rect, 1);
            return;
        }
        if ((element == PE_PanelLineEdit || element == PE_Frame) && has_focus(option)) {
            QProxyStyle::drawPrimitive(element, without_focus(option).get(), painter, widget);
            draw_focus_frame(painter, option->rect);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which != SP_ToolBarHorizontalExtensionButton || option != nullptr)
            return QProxyStyle::standardIcon(which, option, widget);
        return QIcon(new DeferredStyleIcon(baseStyle(), which, widget));
    }

  private:
    static bool framed(ControlElement element) {
        return element == CE_PushButton || element == CE_CheckBox || element == CE_RadioButton ||
               element == CE_ShapedFrame;
    }

    static bool has_focus(const QStyleOption* option) {
        return option != nullptr && (option->state & State_HasFocus) &&
               (option->state & State_Enabled);
    }

    // A copy of the option without the focus, so that Fusion draws no mark of its own.
    static std::unique_ptr<QStyleOption> without_focus(const QStyleOption* option) {
        std::unique_ptr<QStyleOption> copy = copy_of(option);
        copy->state &= ~State_HasFocus;
        return copy;
    }

    static std::unique_ptr<QStyleOption> copy_of(const QStyleOption* option) {
        if (const auto* o = qstyleoption_cast<const QStyleOptionButton*>(option))
            return std::make_unique<QStyleOptionButton>(*o);
        if (const auto* o = qstyleoption_cast<const QStyleOptionComboBox*>(option))
            return std::make_unique<QStyleOptionComboBox>(*o);
        if (const auto* o = qstyleoption_cast<const QStyleOptionToolButton*>(option))
            return std::make_unique<QStyleOptionToolButton>(*o);
        if (const auto* o = qstyleoption_cast<const QStyleOptionFrame*>(option))
            return std::make_unique<QStyleOptionFrame>(*o);
        if (const auto* o = qstyleoption_cast<const QStyleOptionComplex*>(option))
            return std::make_unique<QStyleOptionComplex>(*o);
        return std::make_unique<QStyleOption>(*option);
    }

    // A light ring, and a dark one inside it: the light one stands out from the dark
    // window, the dark one parts it from a light face of the control.
    static void draw_focus_frame(QPainter* painter, const QRect& rect, int width = 2) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        draw_ring(painter, rect, width, FOCUS_FRAME);
        draw_ring(painter, rect.adjusted(width, width, -width, -width), 1, FOCUS_FRAME_INNER);
        painter->restore();
    }

    static void draw_ring(QPainter* painter, const QRect& rect, int width, const QColor& colour) {
        painter->setBrush(colour);
        painter->drawRect(rect.left(), rect.top(), rect.width(), width);
        painter->drawRect(rect.left(), rect.bottom() - width + 1, rect.width(), width);
        painter->drawRect(rect.left(), rect.top(), width, rect.height());
        painter->drawRect(rect.right() - width + 1, rect.top(), width, rect.height());
    }
};

#ifdef Q_OS_WIN
// Whether `font` is drawn in the family it names.
bool is_installed(const QFont& font) {
    return QFontInfo(font).family() == font.family();
}

// The classes whose fonts Qt takes from Windows' own metrics (menu, message, status,
// caption and icon title faces) rather than from the default.
constexpr const char* kSystemMetricClasses[] = {
    "QMenu",      "QMenuBar",          "QMessageBox",           "QTipLabel",
    "QStatusBar", "QAbstractItemView", "QMdiSubWindowTitleBar", "QDockWidgetTitle",
};

// Windows names its fonts by faces that Wine, without fonts of its own, can only stand in
// for with the first family it has: a mathematical face whose lines are too short for an
// entry, which then clips its text away, and a serif one for the menus and item views.
// A face that is not installed is replaced by the program's UI face at that font's size;
// Segoe UI, the face of Windows itself, is installed there and stays. Setting the style
// fills the classes' fonts from Windows' metrics afresh, so this runs after it; a new
// default drops every class's own font, so that each class takes the mended default.
void use_installed_fonts(QApplication& app) {
    if (QFont font = QApplication::font(); !is_installed(font)) {
        font.setFamily(installed_family("Segoe UI"));
        app.setFont(font);
    }
    for (const char* widget_class : kSystemMetricClasses) {
        QFont font = QApplication::font(widget_class);
        if (is_installed(font)) continue;
        font.setFamily(installed_family("Segoe UI"));
        app.setFont(font, widget_class);
    }
}
#endif

}  // namespace

void apply_dark_theme(QApplication& app) {
    app.setStyle(new FocusFrameStyle(QStyleFactory::create("Fusion")));
#ifdef Q_OS_WIN
    use_installed_fonts(app);
#endif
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
    p.setColor(QPalette::Disabled, QPalette::Button, DISABLED_FILL);
    app.setPalette(p);
}

const char* window_class() {
    return BRISANE_WINDOW_CLASS;
}

void set_application_identity() {
    // The X11 window class is the application's name (the executable's would be
    // "Brisane.exe" when installed); Wayland matches the desktop file's name.
    QCoreApplication::setApplicationName(window_class());
    QGuiApplication::setDesktopFileName("brisane");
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
    palette.setColor(QPalette::Active, QPalette::Button, colour);
    palette.setColor(QPalette::Inactive, QPalette::Button, colour);
    // Disabled, a filled button takes the theme's grey, so that it does not look
    // as if it could be pressed.
    palette.setColor(QPalette::Disabled, QPalette::Button, DISABLED_FILL);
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

QFont ui_font(const QString& family, int pixels, bool bold) {
    QFont font(installed_family(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace brisane
