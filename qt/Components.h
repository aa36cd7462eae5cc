// Mirrors of the small platform components on Qt widgets, and the
// conversions they share (colours, keys, shortcut texts, file filters).
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QToolButton>
#include <string>
#include <vector>

#include "platform/Controls.h"

class QKeyEvent;

namespace pellmar::qt {

// A plain colour, or a system colour resolved from the palette.
QColor ToQColor(TColor colour, const QPalette& palette);
void SetTextColour(QWidget* widget, TColor colour);
void SetBackground(QWidget* widget, TColor colour);

// The key of a key press as a menu shortcut; Key None when it is none.
TShortCut ShortCutOf(const QKeyEvent& event);
// How a menu shows a shortcut: "F2", "Ctrl+S", "Ins", "Del", "Esc", "Ctrl+Up".
QString ShortCutText(TShortCut shortCut);
// "Wad files (*.wad)|*.WAD" -> "Wad files (*.wad *.WAD)"; pairs become
// filters separated by ";;".
QString FilterToQt(const std::string& filter);

// Texts are 8-bit ANSI in the platform objects.
inline QString FromAnsi(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// A flat 28 x 28 tool button mirroring a TSpeedButton; a click goes to
// TSpeedButton::Click and then to onDelivered.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    SpeedButton(TSpeedButton& button, const QIcon& icon, std::function<void()> onDelivered, QWidget* parent);
    void Sync();
    TSpeedButton& Button() { return button_; }

private:
    TSpeedButton& button_;
};

// A status bar: its panels side by side, or the simple text alone.
class StatusBarView : public QFrame {
    Q_OBJECT
public:
    StatusBarView(TStatusBar& bar, QWidget* parent);
    void Sync();
    // What is shown now: the simple text, or the panels' texts.
    QStringList ShownTexts() const;

private:
    TStatusBar& bar_;
    QLabel* simple_;
    std::vector<QLabel*> panels_;
};

}  // namespace pellmar::qt
