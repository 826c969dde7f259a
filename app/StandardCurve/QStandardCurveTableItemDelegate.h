#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>
#include <QStyledItemDelegate>

class CTest;
class QComboBox;

// Edits a curve table whose column 0 holds the standard group, column 1 the
// fit text and column 2 the colour (in the curve-colour role): each with a
// combo box (free standard groups, offered fits, the seven curve swatches)
// that commits on a pick. A Qt child of its view.
class QStandardCurveTableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    QStandardCurveTableItemDelegate(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~QStandardCurveTableItemDelegate() override;

    // The test's standard groups (in their order) that may stand in a row
    // of that group and fit: the group itself, and every other group that
    // offers the fit (any fit when the text is empty).
    QList<QString> availableStandardNames(const QString &currentName, const QString &fitText) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    void autoCommitOnSelectionChange(QComboBox *combo) const;

public slots:
    // For the editor that sent the signal: commitData, then closeEditor.
    void commitAndClose();

private:
    int m_experimentId;
    QSharedPointer<CTest> m_test;
    QList<QColor> m_colors;
    QList<QPixmap> m_swatches;
};
