#pragma once

#include "CInstrumentConfigurationFile.h"
#include "MainWorkspace.h"
#include "QuorinResources.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QtTest/QTest>

#include <memory>

// The main window on the test environment: the window's own settings read
// the environment's sandboxed files, where the signed configuration's place
// is stored, and its policy is the environment's scriptable one.
class MainWindowFixture
{
public:
    MainWindowFixture()
    {
        initQuorinResources();
        if (m_environment.isValid())
            storeConfigurationLocation();
    }

    // The window's own settings read the configuration's place from the
    // system-scope file (again after a test changed it).
    void storeConfigurationLocation() { m_environment.storeConfigurationLocation(); }

    bool isValid() const { return m_environment.isValid(); }
    QString error() const { return m_environment.error(); }
    TestSupport::TestEnvironment &environment() { return m_environment; }
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy() const { return m_environment.policy(); }

    std::unique_ptr<MainWorkspace> makeWindow(const QString &file = QString())
    {
        return std::make_unique<MainWorkspace>(m_environment.policy(), file);
    }

    // A window of the given size, shown and active, with url opened in it;
    // null when any of that failed.
    std::unique_ptr<MainWorkspace> openInWindow(const QUrl &url, QSize size)
    {
        auto window = makeWindow();
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get()) || !window->openFile(url))
            return nullptr;
        return window;
    }

private:
    TestSupport::TestEnvironment m_environment;
};

template<typename T>
T *child(const MainWorkspace &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

inline QAction *action(const MainWorkspace &window, const char *name)
{
    return child<QAction>(window, name);
}

inline QMenu *menu(const MainWorkspace &window, const char *name)
{
    return child<QMenu>(window, name);
}

// The menu's entries as texts, "-" for a separator.
inline QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}
