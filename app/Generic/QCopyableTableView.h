#pragma once

#include <QLocale>
#include <QTableView>

// A table view whose Copy key puts the selection on the clipboard as
// tab-separated text and whose Paste key writes the clipboard into the model
// unless the view is read-only (no edit triggers). The Paste key is consumed
// either way.
class QCopyableTableView : public QTableView
{
    Q_OBJECT

public:
    explicit QCopyableTableView(QWidget *parent = nullptr);
    ~QCopyableTableView() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    void copyToClipboard();
    // Does nothing in a read-only view.
    void paste();
    QString copy(bool includeHidden, bool copyAll, const QString &separator, const QLocale &locale) const;
};
