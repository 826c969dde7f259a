#pragma once

#include <QDialog>

namespace Ui {
class OptimizeOptionsDialog;
}

// Asks how a standard curve is optimised for all analytes at once: fit and
// outliers, fit only, or outliers only. Its owner shows it and turns the
// answer into an undo command; one choice is always checked.
class OptimizeOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptimizeOptionsDialog(QWidget *parent = nullptr);
    ~OptimizeOptionsDialog() override;

    // Off for a curve whose standard lies on no plate of the test: only the
    // fit can then be optimised. Checks the widest choice still offered.
    void setOutlierRemovalEnabled(bool enabled);
    bool optimizeFit() const;
    bool removeOutliers() const;

private:
    Ui::OptimizeOptionsDialog *ui;
};
