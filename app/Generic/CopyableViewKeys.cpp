/*
 * Maps key events to Copy or Paste through the platform's standard key sequences. filterKeyEvent
 * either claims the shortcut override or runs the matching callback on the key press.
 * copyToClipboard writes a ViewCopier copy of the view to the clipboard as text.
 */
#include "CopyableViewKeys.h"

#include "ViewCopier.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace CopyableViewKeys {

Key matchedKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return Key::None;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->matches(QKeySequence::Copy))
        return Key::Copy;
    if (key->matches(QKeySequence::Paste))
        return Key::Paste;
    return Key::None;
}

bool filterKeyEvent(QEvent *event, bool takesPaste, const std::function<void()> &copy,
                    const std::function<void()> &paste)
{
    const Key key = matchedKey(event);
    if (key == Key::None || (key == Key::Paste && !takesPaste))
        return false;
    // The override is only claimed here. The callback runs on the key press that follows, so each
    // key acts once.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (key == Key::Copy)
        copy();
    else
        paste();
    return true;
}

void copyToClipboard(const QAbstractItemView *view)
{
    // The C locale writes a '.' decimal point whatever the user's locale.
    const QLocale cLocale(QLocale::C, QLocale::AnyScript, QLocale::AnyCountry);
    QGuiApplication::clipboard()->setText(ViewCopier(view).copy(false, false, QStringLiteral("\t"), cLocale),
                                          QClipboard::Clipboard);
}

} // namespace CopyableViewKeys
