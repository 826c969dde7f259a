#pragma once

#include <functional>

class QAbstractItemView;
class QEvent;

// What the copyable views do with Copy and Paste keys.
namespace CopyableViewKeys {

enum class Key { None, Copy, Paste };

// Copy or Paste when the event is a key press or shortcut override of one.
Key matchedKey(const QEvent *event);
// The views' key handling: a Copy key runs copy, a Paste key runs paste when
// the view takes the Paste key at all. A shortcut override of a key the view
// takes is accepted, so that window shortcuts on the same key do not take it
// before the view sees the key press. True when the event is consumed.
bool filterKeyEvent(QEvent *event, bool takesPaste, const std::function<void()> &copy,
                    const std::function<void()> &paste);
// The system's own copy: no hidden or unselected cells, tabs, the C locale.
void copyToClipboard(const QAbstractItemView *view);

} // namespace CopyableViewKeys
