#include "QCopyableTreeView.h"

#include "CCopyPasteUtils.h"
#include "CopyableViewKeys.h"
#include "ViewCopier.h"

#include <QEvent>

using CopyableViewKeys::Key;

QCopyableTreeView::QCopyableTreeView(bool pasteEnabled, QWidget *parent)
    : QTreeView(parent)
    , m_pasteEnabled(pasteEnabled)
{
    installEventFilter(this);
}

QCopyableTreeView::~QCopyableTreeView() = default;

bool QCopyableTreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return false;
    const Key key = CopyableViewKeys::matchedKey(event);
    // Without the paste flag the Paste key goes on to QTreeView.
    if (key == Key::None || (key == Key::Paste && !m_pasteEnabled))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Window shortcuts on the same key would otherwise take the key
        // before the view sees it.
        event->accept();
        return true;
    }
    if (key == Key::Copy)
        copyToClipboard();
    else
        CCopyPasteUtils::pasteFromClipboard(this);
    return true;
}

void QCopyableTreeView::copyToClipboard()
{
    CopyableViewKeys::copyToClipboard(this);
}

void QCopyableTreeView::paste()
{
    CCopyPasteUtils::pasteFromClipboard(this);
}

QString QCopyableTreeView::copy(bool includeHidden, bool copyAll, const QString &separator,
                                const QLocale &locale) const
{
    return ViewCopier(this).copy(includeHidden, copyAll, separator, locale);
}
