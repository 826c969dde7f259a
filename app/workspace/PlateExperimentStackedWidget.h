#pragma once

#include "CWellLocation.h"

#include <QSharedPointer>
#include <QStackedWidget>

class CTest;

// The page stack of the analysis area: one plate editor page per plate or
// quadrant and one analysis page per experiment, each built on first demand
// and found again by its object name (the page key). A page stays until its
// plate or experiment goes; there is no other eviction. Owns its pages.
class PlateExperimentStackedWidget : public QStackedWidget
{
    Q_OBJECT

public:
    explicit PlateExperimentStackedWidget(QWidget *parent = nullptr);
    ~PlateExperimentStackedWidget() override;

    // Pages already in the stack are kept.
    void setTest(QSharedPointer<CTest> test);
    QSharedPointer<CTest> test() const;

    // Makes the first page whose object name equals the key current.
    bool checkWidgetExistsAndShow(const QString &key);
    void createAndShowPage(const QString &key, QWidget *page);
    // Deletes every page (later) and drops the test.
    void reset();

public slots:
    // A name its manager does not know asks for no page.
    void showEditPlateWindow(QString plateName,
                             CWellLocation::LocationType locationType = CWellLocation::WholePlate,
                             QString groupName = QString());
    void showExperimentResults(QString experimentName, QString standardName, QString groupName);
    // Reached by a page's dataNoLongerValid(): drops that page.
    void removeInvalidWidget();

private:
    void dropPage(QWidget *page);
    QWidget *buildPlatePage(int plateId, CWellLocation::LocationType locationType);
    QWidget *buildExperimentPage(int experimentId);

    QSharedPointer<CTest> m_test;
};
