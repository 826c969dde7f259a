#include "QCopyableTableView.h"

#include "CCopyPasteUtils.h"
#include "CopyableViewKeys.h"
#include "ViewCopier.h"

#include <QEvent>

using CopyableViewKeys::Key;

QCopyableTableView::QCopyableTableView(QWidget *parent)
    : QTableView(parent)
{
    installEventFilter(this);
}

QCopyableTableView::~QCopyableTableView() = default;

bool QCopyableTableView::eventFilter(QObject *, QEvent *event)
{
    const Key key = CopyableViewKeys::matchedKey(event);
    if (key == Key::None)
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
        paste();
    return true;
}

void QCopyableTableView::copyToClipboard()
{
    CopyableViewKeys::copyToClipboard(this);
}

void QCopyableTableView::paste()
{
    if (editTriggers() != QAbstractItemView::NoEditTriggers)
        CCopyPasteUtils::pasteFromClipboard(this);
}

QString QCopyableTableView::copy(bool includeHidden, bool copyAll, const QString &separator,
                                 const QLocale &locale) const
{
    return ViewCopier(this).copy(includeHidden, copyAll, separator, locale);
}
