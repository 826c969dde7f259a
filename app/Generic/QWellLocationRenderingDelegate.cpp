/*
 * Changes only the display text and editor setup of QStyledItemDelegate. Well locations are shown
 * through CWellLocation::toString with WholePlate. The editor the base class creates for the
 * value's type is adjusted after creation.
 */
#include "QWellLocationRenderingDelegate.h"

#include "CWellLocation.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

namespace {
const int MAX_TEXT_LENGTH = 100;
const int SPIN_BOX_DECIMALS = 3;
}

QWellLocationRenderingDelegate::QWellLocationRenderingDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWellLocationRenderingDelegate::~QWellLocationRenderingDelegate() = default;

QString QWellLocationRenderingDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.canConvert<CWellLocation>())
        return value.value<CWellLocation>().toString(CWellLocation::WholePlate);
    // Any value that does not convert gets the base's locale formatting.
    return QStyledItemDelegate::displayText(value, locale);
}

QWidget *QWellLocationRenderingDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                      const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Other editor types, such as the integer spin box, stay as the base class made them.
    if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
        lineEdit->setMaxLength(MAX_TEXT_LENGTH);
    else if (auto *spinBox = qobject_cast<QDoubleSpinBox *>(editor))
        spinBox->setDecimals(SPIN_BOX_DECIMALS);
    return editor;
}
