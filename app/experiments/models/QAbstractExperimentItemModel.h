#pragma once

#include "QTreeModel.h"

#include <QSharedPointer>

class CExperimentData;
class CTest;

// Base of the tree models that show one experiment of an open test. Holds
// the experiment's id and a share of the test, finds the experiment on
// demand and, while listening, asks the subclass to rebuild when that
// experiment changes. Owned by its Qt parent (the view or writer showing the
// experiment).
//
// A model can outlive its experiment (a removal runs before the page that
// owns the model is deleted), so experiment() may be null at any time; every
// user treats null as an experiment without curves.
class QAbstractExperimentItemModel : public QTreeModel
{
    Q_OBJECT

public:
    // Connects nothing: the subclass calls listenToTest() once it is ready.
    QAbstractExperimentItemModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~QAbstractExperimentItemModel() override;

    int experimentId() const;
    QSharedPointer<CTest> test() const;
    // Null when the test holds no experiment of that id (any more).
    CExperimentData *experiment() const;

    // onExperimentDataChanged as a plain member, for subclasses that connect
    // further signals of the experiments manager.
    void defaultUpdateCachedData(int experimentId);

public slots:
    virtual void listenToTest();
    // Drops every connection from the experiments manager to this model.
    virtual void unlistenToTest();
    virtual void updateCachedData() = 0;
    // Rebuilds for this model's experiment only.
    virtual void onExperimentDataChanged(int experimentId);

private:
    int m_experimentId;
    QSharedPointer<CTest> m_test;
};
