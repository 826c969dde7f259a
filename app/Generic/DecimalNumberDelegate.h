#pragma once

#include <QStyledItemDelegate>

class QLocale;

// Number cells: shows the display value's standard text (the format proxy has
// already formatted it), optionally followed by the cell's units, and edits
// numeric cells in a validated line edit written back as a double. What a cell
// is comes from the roles the format proxy adds, so the delegate works behind
// any proxy chain.
class DecimalNumberDelegate : public QStyledItemDelegate
{
public:
    explicit DecimalNumberDelegate(QObject *parent = nullptr);
    DecimalNumberDelegate(bool showUnits, QObject *parent);
    ~DecimalNumberDelegate() override;

    // Kept for the callers that set it; the shown text is the proxy's.
    void setDisplayFormatAndPrecision(char format, int precision);
    void setEditFormatAndPrecision(char format, int precision);
    bool showUnits() const;
    void setShowUnits(bool showUnits);

    // A cell with a format rule other than plain text.
    bool isNumericValue(const QModelIndex &index) const;
    // The value in the edit format; with trim, trailing zeros and then a
    // trailing decimal point are removed ('f' and a positive precision only).
    QString editString(double value, const QLocale &locale, int precision, bool trim) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Connected to a number editor's editingFinished: commits and closes it,
    // once; later signals of a closed editor are ignored.
    void commitAndCloseEditor();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int editPrecisionFor(const QModelIndex &index) const;

    char m_displayFormat = 'f';
    int m_displayPrecision = 3;
    char m_editFormat = 'f';
    int m_editPrecision = 6;
    const bool m_decorationOnRight = true;
    bool m_showUnits = false;
    const int m_maxTextLength = 100;
};
