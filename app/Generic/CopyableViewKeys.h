#pragma once

class QAbstractItemView;
class QEvent;

// What the copyable views do with Copy and Paste keys.
namespace CopyableViewKeys {

enum class Key { None, Copy, Paste };

// Copy or Paste when the event is a key press or shortcut override of one.
Key matchedKey(const QEvent *event);
// The system's own copy: no hidden or unselected cells, tabs, the C locale.
void copyToClipboard(const QAbstractItemView *view);

} // namespace CopyableViewKeys
