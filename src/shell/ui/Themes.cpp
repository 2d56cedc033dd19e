#include "shell/ui/Themes.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace tavernix::ui {
namespace {

struct ThemeColors {
    int number;
    const char* window;
    const char* base;
    const char* alternate;
    const char* button;
    const char* highlight;
    const char* text;
};

constexpr ThemeColors kThemes[] = {
    {13, "#dfe8f1", "#ffffff", "#eef3f8", "#d3dfeb", "#3a6ea5", "#1b1b1b"}, // Drumlin
    {5, "#efe4cf", "#fffaf0", "#f6eddc", "#e2d2b2", "#a0662a", "#2a1d0e"},  // Leopardo
    {9, "#d5e4f2", "#ffffff", "#e9f1f9", "#c3d7ec", "#4f81bd", "#10243e"},  // Office 2007 Azul
    {11, "#e5e9ee", "#ffffff", "#f1f3f6", "#d5dbe2", "#7b8a9a", "#1e2329"}, // Office 2007 Prata
    {10, "#4a4f55", "#2f3338", "#3a3f45", "#5a6067", "#e0a33a", "#f0f0f0"}, // Office 2007 Preto
    {8, "#dbe6f4", "#ffffff", "#edf2fa", "#c7d7ee", "#316ac5", "#0c1a33"},  // Office 2003
    {4, "#ece3cc", "#fffdf6", "#f5efe0", "#dfd2b3", "#b08d57", "#2b2414"},  // Areia
    {0, "#d4d6d9", "#ffffff", "#e9eaec", "#c4c7cb", "#5a6b7d", "#151515"},  // Aluminio
    {6, "#eeeeee", "#ffffff", "#f6f6f6", "#e0e0e0", "#808080", "#111111"},  // Cinzento Claro
    {1, "#e8eef3", "#ffffff", "#f2f6f9", "#d8e2ea", "#5b7c99", "#14202b"},  // Athen
    {2, "#ece6f5", "#ffffff", "#f5f1fa", "#ddd3ec", "#7a5aa6", "#221633"},  // Dream
    {3, "#e6f0e6", "#ffffff", "#f1f7f1", "#d3e4d3", "#4c8a4c", "#132313"},  // Eos
    {12, "#dce9f5", "#ffffff", "#ecf3fa", "#c9dcef", "#3c7fb1", "#0f2233"}, // Vista Blue
    {7, "#f0eee4", "#ffffff", "#f7f6f0", "#e3e0d2", "#6b85b5", "#1d1d1d"},  // Office XP
};

const ThemeColors* find(int theme) {
    for (const auto& t : kThemes)
        if (t.number == theme) return &t;
    return nullptr;
}

QString& systemStyleName() {
    static QString name;
    return name;
}

} // namespace

QColor ThemeWindowColor(int theme) {
    const ThemeColors* t = find(theme);
    return t ? QColor(t->window) : QApplication::style()->standardPalette().color(QPalette::Window);
}

void ApplyThemePalette(int theme) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (systemStyleName().isEmpty()) systemStyleName() = app->style()->name();
    const ThemeColors* t = find(theme);
    if (!t) {
        QApplication::setStyle(QStyleFactory::create(systemStyleName()));
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    if (app->style()->name().compare("fusion", Qt::CaseInsensitive) != 0) QApplication::setStyle("Fusion");
    QPalette p;
    const QColor text(t->text);
    p.setColor(QPalette::Window, QColor(t->window));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(t->base));
    p.setColor(QPalette::AlternateBase, QColor(t->alternate));
    p.setColor(QPalette::Button, QColor(t->button));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Highlight, QColor(t->highlight));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor("#ffffe1"));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    QApplication::setPalette(p);
}

} // namespace tavernix::ui
