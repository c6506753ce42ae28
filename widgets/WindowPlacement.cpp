/*
 * Carries a window's normal rectangle and maximised flag through a settings store as plain values.
 * Restoring rebuilds the rectangle, has onScreen() vet and trim it, and then applies the maximised
 * flag separately. The caller picks the settings group beforehand.
 */
#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace WindowPlacement {

namespace {

constexpr int kMinWidth = 200;
constexpr int kMinHeight = 150;
constexpr int kMaxSide = 20000;

} // namespace

void save(QSettings &store, const QWidget &window)
{
    // Still the unmaximised rectangle when the window is maximised, so un-maximising after a
    // restore has a size to return to.
    const QRect r = window.normalGeometry();
    store.setValue(QStringLiteral("Left"), r.left());
    store.setValue(QStringLiteral("Top"), r.top());
    // QRect::right() is left + width - 1: left 100, width 800 gives 899, stored as 900; restore()
    // subtracts the 1 again.
    store.setValue(QStringLiteral("Right"), r.right() + 1);
    store.setValue(QStringLiteral("Bottom"), r.bottom() + 1);
    store.setValue(QStringLiteral("Maximized"), window.isMaximized());
    store.setValue(QStringLiteral("Saved"), true);
}

void restore(const QSettings &store, QWidget &window)
{
    if (!store.value(QStringLiteral("Saved")).toBool())
        return;
    bool ok[4] = {};
    const int left = store.value(QStringLiteral("Left")).toInt(&ok[0]);
    const int top = store.value(QStringLiteral("Top")).toInt(&ok[1]);
    const int right = store.value(QStringLiteral("Right")).toInt(&ok[2]);
    const int bottom = store.value(QStringLiteral("Bottom")).toInt(&ok[3]);
    if (ok[0] && ok[1] && ok[2] && ok[3]) {
        if (const auto r = onScreen(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))))
            window.setGeometry(*r);
    }
    if (store.value(QStringLiteral("Maximized")).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

std::optional<QRect> onScreen(const QRect &saved)
{
    // Also rejects swapped edges: Left 500, Right 300 gives width -200.
    if (saved.width() < kMinWidth || saved.height() < kMinHeight || saved.width() > kMaxSide ||
        saved.height() > kMaxSide)
        return std::nullopt;
    const QScreen *screen = QGuiApplication::screenAt(saved.center());
    if (!screen)
        return std::nullopt;
    // Spans all screens of the virtual desktop, so a window straddling two monitors isn't cut at
    // their border.
    return saved.intersected(screen->availableVirtualGeometry());
}

} // namespace WindowPlacement
