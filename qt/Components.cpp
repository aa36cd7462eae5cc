/*
 * Converts platform colours, keys and file filters to their Qt forms, and keeps a tool button and
 * a status bar in step with the platform objects they mirror. Each Sync reads the platform object
 * and writes to the widget only what differs. Sync runs at construction, and the tool button also
 * runs it after each click it delivers.
 */
#include "qt/Components.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStringList>

namespace pellmar::qt {

// Each named system colour maps to a palette role. Other system colours fall back to Window. A
// plain colour unpacks as 0x00BBGGRR, so RGBColor(255, 128, 0), which is 0x000080FF, gives red
// 255, green 128 and blue 0.
QColor ToQColor(TColor colour, const QPalette& palette) {
    switch (colour) {
    case clWindow: return palette.color(QPalette::Base);
    case clWindowText: return palette.color(QPalette::WindowText);
    case clGrayText: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case clMenu: return palette.color(QPalette::Window);
    case clMenuText: return palette.color(QPalette::WindowText);
    case clActiveCaption: return palette.color(QPalette::Highlight);
    case clScrollBar: return palette.color(QPalette::Window).lighter(103);
    default: break;
    }
    if (colour & clSystemColor) return palette.color(QPalette::Window);
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

void SetTextColour(QWidget* widget, TColor colour) {
    QPalette palette = widget->palette();
    // The colour is resolved against the application palette rather than the widget's own, so an
    // earlier override on this widget never feeds back into the lookup.
    QColor wanted = ToQColor(colour, QApplication::palette());
    // WindowText serves labels and Text serves editors and views. Both are set, but only
    // WindowText is compared, so a repeated Sync with the same colour leaves the palette
    // untouched.
    if (palette.color(QPalette::WindowText) == wanted) return;
    palette.setColor(QPalette::WindowText, wanted);
    palette.setColor(QPalette::Text, wanted);
    widget->setPalette(palette);
}

void SetBackground(QWidget* widget, TColor colour) {
    QPalette palette = widget->palette();
    QColor wanted = ToQColor(colour, QApplication::palette());
    // Auto-fill is switched on before the early return, so the background is painted even when the
    // palette already holds the colour.
    widget->setAutoFillBackground(true);
    if (palette.color(QPalette::Window) == wanted) return;
    palette.setColor(QPalette::Window, wanted);
    widget->setPalette(palette);
}

TShortCut ShortCutOf(const QKeyEvent& event) {
    TShortCut shortCut;
    // Ctrl is the only modifier kept, so Shift+F2 becomes plain F2.
    shortCut.Ctrl = event.modifiers() & Qt::ControlModifier;
    int key = event.key();
    // This relies on contiguous ranges in both enums. For example, Qt::Key_F5 is four past Key_F1
    // and becomes TKey::F1 + 4, which is F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) shortCut.Key = TKey(int(TKey::F1) + (key - Qt::Key_F1));
    else if (key >= Qt::Key_A && key <= Qt::Key_Z) shortCut.Key = LetterKey(char('A' + (key - Qt::Key_A)));
    else switch (key) {
        case Qt::Key_Escape: shortCut.Key = TKey::Escape; break;
        case Qt::Key_Insert: shortCut.Key = TKey::Insert; break;
        case Qt::Key_Delete: shortCut.Key = TKey::Delete; break;
        case Qt::Key_Up: shortCut.Key = TKey::Up; break;
        case Qt::Key_Down: shortCut.Key = TKey::Down; break;
        // Both the main Return key and the keypad Enter key become TKey::Enter.
        case Qt::Key_Return:
        case Qt::Key_Enter: shortCut.Key = TKey::Enter; break;
        default: break;
        }
    return shortCut;
}

QString ShortCutText(TShortCut shortCut) {
    QString key;
    TKey k = shortCut.Key;
    if (k >= TKey::F1 && k <= TKey::F12) key = QString("F%1").arg(int(k) - int(TKey::F1) + 1);
    else if (int(k) >= 'A' && int(k) <= 'Z') key = QChar(char(int(k)));
    else switch (k) {
        case TKey::Escape: key = "Esc"; break;
        case TKey::Insert: key = "Ins"; break;
        case TKey::Delete: key = "Del"; break;
        case TKey::Up: key = "Up"; break;
        case TKey::Down: key = "Down"; break;
        case TKey::Enter: key = "Enter"; break;
        // A key with no text, None included, yields an empty string even when Ctrl is set, so the
        // menu shows no shortcut.
        default: return QString();
        }
    return shortCut.Ctrl ? "Ctrl+" + key : key;
}

QString FilterToQt(const std::string& filter) {
    QStringList parts = FromAnsi(filter).split('|');
    QStringList filters;
    static const QRegularExpression inParens(R"(\(([^)]*)\))");
    // Parts come in description and pattern pairs. A trailing description with no pattern part
    // still makes a filter.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns;
        QRegularExpressionMatch match = inParens.match(description);
        if (match.hasMatch()) {
            // Patterns in parentheses are lifted out of the description so they are not shown
            // twice. After de-duplication, "Text (*.txt)|*.txt" gives "Text (*.txt)".
            patterns += match.captured(1).split(QRegularExpression("[;\\s]+"), Qt::SkipEmptyParts);
            description = description.left(match.capturedStart()).trimmed();
        }
        if (i + 1 < parts.size()) patterns += parts[i + 1].split(QRegularExpression("[;\\s]+"), Qt::SkipEmptyParts);
        patterns.removeDuplicates();
        // A pair with no patterns at all accepts every file.
        if (patterns.isEmpty()) patterns << "*";
        filters << (description.isEmpty() ? patterns.join(' ') : description + " (" + patterns.join(' ') + ")");
    }
    return filters.join(";;");
}

SpeedButton::SpeedButton(TSpeedButton& button, const QIcon& icon, std::function<void()> onDelivered, QWidget* parent)
    : QToolButton(parent), button_(button) {
    setIcon(icon);
    setIconSize(QSize(20, 20));
    setFixedSize(28, 28);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this, onDelivered] {
        button_.Click();
        if (onDelivered) onDelivered();
        // Sync runs last, so the button shows whatever state Click and onDelivered left behind.
        Sync();
    });
    Sync();
}

void SpeedButton::Sync() {
    setAutoRaise(button_.Flat);
    QString hint = FromAnsi(button_.Hint);
    if (toolTip() != hint) setToolTip(hint);
    // A grouped button toggles, and Down shows as checked. An ungrouped one shows Down only as a
    // pressed look.
    bool toggle = button_.GroupIndex != 0;
    setCheckable(toggle);
    if (toggle && isChecked() != button_.Down) setChecked(button_.Down);
    if (!toggle && isDown() != button_.Down) setDown(button_.Down);
    if (isEnabled() != button_.Enabled) setEnabled(button_.Enabled);
}

StatusBarView::StatusBarView(TStatusBar& bar, QWidget* parent) : QFrame(parent), bar_(bar) {
    setFixedHeight(21);
    // Busy mode disables the window; its busy text must stay readable.
    QPalette colours = palette();
    colours.setColor(QPalette::Disabled, QPalette::WindowText, colours.color(QPalette::Active, QPalette::WindowText));
    setPalette(colours);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    simple_ = new QLabel(this);
    layout->addWidget(simple_, 1);
    Sync();
}

void StatusBarView::Sync() {
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    // New labels are appended after the simple label, so panel order follows bar_.Panels.
    while (panels_.size() < bar_.Panels.size()) {
        auto* panel = new QLabel(this);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        layout->addWidget(panel);
        panels_.push_back(panel);
    }
    while (panels_.size() > bar_.Panels.size()) {
        delete panels_.back();
        panels_.pop_back();
    }
    for (size_t i = 0; i < panels_.size(); ++i) {
        QLabel* panel = panels_[i];
        const TStatusPanel& source = bar_.Panels[i];
        QString text = FromAnsi(source.Text);
        if (panel->text() != text) panel->setText(text);
        // The last panel takes the rest of the bar.
        bool last = i + 1 == panels_.size();
        if (last) {
            // Clearing the limits undoes a fixed width set while this panel was not yet the last.
            panel->setMinimumWidth(0);
            panel->setMaximumWidth(QWIDGETSIZE_MAX);
            layout->setStretchFactor(panel, 1);
        } else {
            panel->setFixedWidth(source.Width);
            layout->setStretchFactor(panel, 0);
        }
        // Panels and the simple label are never visible together; SimplePanel chooses one or the
        // other.
        panel->setVisible(!bar_.SimplePanel);
    }
    QString simple = FromAnsi(bar_.SimpleText);
    if (simple_->text() != simple) simple_->setText(simple);
    simple_->setVisible(bar_.SimplePanel);
    SetBackground(this, bar_.Color);
}

QStringList StatusBarView::ShownTexts() const {
    // The texts come from the labels, so they reflect the last Sync, while SimplePanel is read
    // live from the bar.
    if (bar_.SimplePanel) return {simple_->text()};
    QStringList texts;
    for (QLabel* panel : panels_) texts << panel->text();
    return texts;
}

}  // namespace pellmar::qt
