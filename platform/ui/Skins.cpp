/*
 * Switches the whole application between widget styles and colour sets through QApplication. The
 * style name found on first use, the current skin and the current palette name live in
 * function-local statics, so every caller shares one state. apply() puts the style in place,
 * records the skin and then goes through applyPalette(), which refuses while the recorded skin is
 * NoSkin. Names are checked against names() and the palette table before anything changes.
 */
#include "platform/ui/Skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

QString &initialStyle() {
    static QString name;
    return name;
}

QString &currentSkin() {
    static QString name = Skins::NoSkin;
    return name;
}

QString &currentPaletteName() {
    static QString name;
    return name;
}

// Has to run before the first setStyle(), or the style to go back to for NoSkin would be lost;
// names() and apply() therefore both start with it. Once a name is stored, later calls change
// nothing.
void rememberInitialStyle() {
    if (initialStyle().isEmpty() && QApplication::style())
        initialStyle() = QApplication::style()->name();
}

struct Colours {
    QColor window, base, alternate, text, button, highlight, highlightText, placeholder;
};

// setColor() without a group writes the active, inactive and disabled colours alike, so the
// Disabled overrides have to come last or they would be overwritten.
QPalette paletteOf(const Colours &c) {
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternate);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightText);
    p.setColor(QPalette::ToolTipBase, c.base);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, c.placeholder);
    p.setColor(QPalette::Link, c.highlight);
    const QColor disabled = c.placeholder;
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// The palettes every styled skin offers, "Default" first.
const QList<QPair<QString, Colours>> &palettes() {
    static const QList<QPair<QString, Colours>> list = {
        {QStringLiteral("Default"),
         {QColor(0xf3, 0xf3, 0xf3), Qt::white, QColor(0xf7, 0xf9, 0xfc), QColor(0x20, 0x20, 0x20),
          QColor(0xfb, 0xfb, 0xfb), QColor(0x00, 0x67, 0xc0), Qt::white, QColor(0x80, 0x80, 0x80)}},
        {QStringLiteral("Dark"),
         {QColor(0x20, 0x20, 0x20), QColor(0x2b, 0x2b, 0x2b), QColor(0x33, 0x33, 0x33),
          QColor(0xf0, 0xf0, 0xf0), QColor(0x37, 0x37, 0x37), QColor(0x4c, 0xc2, 0xff), Qt::black,
          QColor(0x9a, 0x9a, 0x9a)}},
        {QStringLiteral("Blue"),
         {QColor(0xe6, 0xee, 0xf8), Qt::white, QColor(0xf0, 0xf5, 0xfc), QColor(0x10, 0x20, 0x40),
          QColor(0xf2, 0xf6, 0xfc), QColor(0x1f, 0x5f, 0xb0), Qt::white, QColor(0x70, 0x80, 0x98)}},
        {QStringLiteral("Green"),
         {QColor(0xe8, 0xf2, 0xea), Qt::white, QColor(0xf1, 0xf8, 0xf2), QColor(0x14, 0x2a, 0x18),
          QColor(0xf3, 0xf8, 0xf4), QColor(0x2e, 0x7d, 0x32), Qt::white, QColor(0x70, 0x88, 0x74)}},
        {QStringLiteral("Sand"),
         {QColor(0xf5, 0xf0, 0xe6), Qt::white, QColor(0xfa, 0xf6, 0xee), QColor(0x30, 0x28, 0x1c),
          QColor(0xfb, 0xf8, 0xf2), QColor(0x9c, 0x6b, 0x1e), Qt::white, QColor(0x8a, 0x80, 0x70)}},
    };
    return list;
}

}  // namespace

namespace Skins {

QStringList names() {
    rememberInitialStyle();
    QStringList list{DefaultSkin};
    // A style whose key equals "WXI" in any letter case is left out, so the default skin is listed
    // once.
    for (const QString &key : QStyleFactory::keys())
        if (!list.contains(key, Qt::CaseInsensitive))
            list.append(key);
    list.append(NoSkin);
    return list;
}

bool apply(const QString &skin) {
    rememberInitialStyle();
    // This comparison is case-sensitive: with "Fusion" in the list, "fusion" is refused.
    if (!names().contains(skin))
        return false;
    QString styleName = skin;
    if (skin == DefaultSkin)
        styleName = QStringLiteral("Fusion");
    else if (skin == NoSkin)
        styleName = initialStyle();
    // setStyle() takes ownership of the new style object, so nothing is deleted here.
    if (QStyle *style = QStyleFactory::create(styleName))
        QApplication::setStyle(style);
    // Recorded before the palette step because applyPalette() returns false while the current skin
    // is still NoSkin, as it is at the start.
    currentSkin() = skin;
    if (skin == NoSkin) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        currentPaletteName().clear();
    } else {
        // Each change to a styled skin starts over with "Default": after "Dark", applying another
        // skin leaves "Default" current.
        applyPalette(DefaultPalette);
    }
    return true;
}

QString current() {
    return currentSkin();
}

QStringList palettes(const QString &skin) {
    QStringList list;
    if (skin == NoSkin || !names().contains(skin))
        return list;
    // The leading :: reaches the colour table above; a plain palettes would find this function of
    // the same name instead.
    for (const auto &p : ::palettes()) list.append(p.first);
    return list;
}

bool applyPalette(const QString &palette) {
    if (currentSkin() == NoSkin)
        return false;
    for (const auto &p : ::palettes()) {
        if (p.first == palette) {
            QApplication::setPalette(paletteOf(p.second));
            currentPaletteName() = palette;
            return true;
        }
    }
    return false;
}

QString currentPalette() {
    return currentPaletteName();
}

QList<QColor> backgroundColours() {
    // The third to fifth colours repeat the window colours of the "Blue", "Green" and "Sand"
    // palettes, but as separate literals: changing one place does not change the other.
    return {QColor(0xf0, 0xf0, 0xf0), Qt::white,
            QColor(0xe6, 0xee, 0xf8), QColor(0xe8, 0xf2, 0xea),
            QColor(0xf5, 0xf0, 0xe6), QColor(0xf8, 0xe8, 0xe8),
            QColor(0xd8, 0xd8, 0xd8)};
}

}  // namespace Skins
