/*
 * Gives a table view Copy and Paste keys through an event filter installed on itself. The copied
 * text comes from ViewCopier and pasting goes through CCopyPasteUtils, but only while the view has
 * some edit trigger.
 */
#include "QCopyableTableView.h"

#include "CCopyPasteUtils.h"
#include "CopyableViewKeys.h"
#include "ViewCopier.h"

QCopyableTableView::QCopyableTableView(QWidget *parent)
    : QTableView(parent)
{
    // The view filters its own events, so the key handling runs before QTableView sees the keys.
    installEventFilter(this);
}

QCopyableTableView::~QCopyableTableView() = default;

bool QCopyableTableView::eventFilter(QObject *, QEvent *event)
{
    // The Paste key is consumed even when the view is read-only.
    return CopyableViewKeys::filterKeyEvent(
        event, true, [this] { copyToClipboard(); }, [this] { paste(); });
}

void QCopyableTableView::copyToClipboard()
{
    CopyableViewKeys::copyToClipboard(this);
}

void QCopyableTableView::paste()
{
    // Read-only means no edit triggers at all; any one trigger lets the paste through.
    if (editTriggers() != QAbstractItemView::NoEditTriggers)
        CCopyPasteUtils::pasteFromClipboard(this);
}

QString QCopyableTableView::copy(bool includeHidden, bool copyAll, const QString &separator,
                                 const QLocale &locale) const
{
    return ViewCopier(this).copy(includeHidden, copyAll, separator, locale);
}
