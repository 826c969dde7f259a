#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// Where the security policy's file choosers ask the user for a path. The
// policy lives in the widget-free core, so it cannot show a dialog itself:
// the dialog seam (UserPrompts) installs the chooser that asks through it,
// and so the tests' scripted prompts answer the policy's choosers too.
class FileChooser
{
public:
    virtual ~FileChooser();

    // An empty URL when the user cancels.
    virtual QUrl openFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                             const QString &filter) = 0;
    virtual QUrl saveFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                             const QString &filter) = 0;

    // The installed chooser; null while none is (a program without the
    // dialog seam cannot ask, and its choosers answer Cancel).
    static FileChooser *instance();
    // Makes chooser the process-wide one (not owned); returns the previous.
    static FileChooser *install(FileChooser *chooser);
};
