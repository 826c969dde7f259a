/*
 * Gives a tree view a Copy key and, when enabled at construction, a Paste key, through an event
 * filter installed on itself. The flag is const, fixed for the view's life. Copied text comes from
 * ViewCopier and pasting goes through CCopyPasteUtils.
 */
#include "QCopyableTreeView.h"

#include "CCopyPasteUtils.h"
#include "CopyableViewKeys.h"
#include "ViewCopier.h"

QCopyableTreeView::QCopyableTreeView(bool pasteEnabled, QWidget *parent)
    : QTreeView(parent)
    , m_pasteEnabled(pasteEnabled)
{
    installEventFilter(this);
}

QCopyableTreeView::~QCopyableTreeView() = default;

bool QCopyableTreeView::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other object this filter is installed on pass on untouched.
    if (watched != this)
        return false;
    // Without the paste flag the Paste key goes on to QTreeView.
    return CopyableViewKeys::filterKeyEvent(
        event, m_pasteEnabled, [this] { copyToClipboard(); }, [this] { CCopyPasteUtils::pasteFromClipboard(this); });
}

void QCopyableTreeView::copyToClipboard()
{
    CopyableViewKeys::copyToClipboard(this);
}

void QCopyableTreeView::paste()
{
    // The flag is not checked here: only the key is gated, and a direct call always reaches the
    // paste.
    CCopyPasteUtils::pasteFromClipboard(this);
}

QString QCopyableTreeView::copy(bool includeHidden, bool copyAll, const QString &separator,
                                const QLocale &locale) const
{
    return ViewCopier(this).copy(includeHidden, copyAll, separator, locale);
}
