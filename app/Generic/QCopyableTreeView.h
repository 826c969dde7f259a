#pragma once

#include <QLocale>
#include <QTreeView>

// A tree view whose Copy key puts the selection on the clipboard as
// tab-separated text and whose Paste key, when pasting is enabled, writes the
// clipboard into the model. Reports QTreeView's class name.
class QCopyableTreeView : public QTreeView
{
public:
    explicit QCopyableTreeView(bool pasteEnabled, QWidget *parent = nullptr);
    ~QCopyableTreeView() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    void copyToClipboard();
    // Pastes whatever the paste flag says.
    void paste();
    QString copy(bool includeHidden, bool copyAll, const QString &separator, const QLocale &locale) const;

private:
    const bool m_pasteEnabled;
};
